/*
 * Turns two remote JSON texts, one with an event's rules and one with its wording, into a model,
 * and works out from the schedule which state applies at a given time. Parsing is lenient: a field
 * of the wrong type falls back by itself, and only unreadable rules mark the whole model as
 * failed. The built-in event is written as the same two texts and read by the same parser, so it
 * obeys the same rules. The state then selects the wording and, with id and revision, forms the
 * names for frequency keys.
 */
#include "lib/models/in_app_event_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUrl>
#include <cmath>

namespace zenvoro {

namespace {

// The built-in event's picture (the holy mosque at Mecca) on the content host.
const char* kBuiltInImage = "https://content.zenvoro.app/events/qibla_day_kaaba.jpg";

// A value of another type becomes an empty object, so lookups inside it find nothing and each
// field takes its own fallback.
QJsonObject objectOr(const QJsonValue& v) { return v.isObject() ? v.toObject() : QJsonObject(); }

// A JSON value in its text form: texts as they are, numbers in decimal,
// booleans "true"/"false"; absent or null gives the fallback.
QString textOf(const QJsonValue& v, const QString& fallback = {})
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Doubles hold whole numbers exactly up to 2^53, about 9.007e15; below the limit here 20.0
        // becomes "20" without an exponent. Other numbers get 17 significant digits, enough to
        // read the same double back.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    default:
        return fallback;
    }
}

// Codes are upper-cased, and entries without text are dropped: "my", null, "ID" gives MY and ID.
// Duplicates and order stay. Anything but an array gives an empty list.
QStringList countriesOf(const QJsonValue& v)
{
    QStringList out;
    if (!v.isArray())
        return out;
    for (const QJsonValue& e : v.toArray()) {
        const QString c = textOf(e).toUpper();
        if (!c.isEmpty())
            out << c;
    }
    return out;
}

} // namespace

// QUrl lower-cases scheme and host, so the comparisons need no case handling. Plain http passes
// for the two named loopback hosts only; the IPv6 form "::1" is refused.
bool isSafePictureUrl(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    // A local double on this machine (tours serve their pictures on loopback).
    return url.scheme() == QLatin1String("http") && (url.host() == QLatin1String("127.0.0.1") || url.host() == QLatin1String("localhost"));
}

namespace {

// Remote pictures load only over https.
QString safeImage(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    // A refused picture becomes an empty text and leaves the rest of the state's content in place.
    return isSafePictureUrl(url) ? text.trimmed() : QString();
}

// The keys must match those InAppEventStateContent::fromMap reads. No "target" is written, so
// ctaTarget comes out empty and the type alone tells the button's action.
QJsonObject stateJson(const QString& title, const QString& body, const QString& cta, const QString& type)
{
    return {{QStringLiteral("title"), title},
            {QStringLiteral("body"), body},
            {QStringLiteral("image"), QString::fromLatin1(kBuiltInImage)},
            {QStringLiteral("cta"), QJsonObject{{QStringLiteral("text"), cta}, {QStringLiteral("type"), type}}}};
}

} // namespace

// These names end up in the keys of freqNamespaceFor; renaming one changes the keys of that state.
// The last return covers a value outside the enum.
QString inAppEventStateName(InAppEventState state)
{
    switch (state) {
    case InAppEventState::off:
        return QStringLiteral("off");
    case InAppEventState::teaser:
        return QStringLiteral("teaser");
    case InAppEventState::countdown:
        return QStringLiteral("countdown");
    case InAppEventState::live:
        return QStringLiteral("live");
    case InAppEventState::ended:
        return QStringLiteral("ended");
    }
    return QStringLiteral("off");
}

InAppEventStateContent InAppEventStateContent::fromMap(const std::optional<QJsonObject>& map)
{
    InAppEventStateContent c;
    if (!map)
        return c;
    c.title = textOf(map->value(QStringLiteral("title")));
    c.body = textOf(map->value(QStringLiteral("body")));
    c.image = safeImage(textOf(map->value(QStringLiteral("image"))));
    const QJsonObject cta = objectOr(map->value(QStringLiteral("cta")));
    c.ctaText = textOf(cta.value(QStringLiteral("text")));
    c.ctaTarget = textOf(cta.value(QStringLiteral("target")));
    // "url" stands in only for an absent or null type; an empty text stays empty.
    c.ctaType = textOf(cta.value(QStringLiteral("type")), QStringLiteral("url"));
    return c;
}

std::optional<QDateTime> InAppEventModel::parseUtc(const QJsonValue& value)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const QString text = textOf(value).trimmed();
    // Takes a date alone or with hours and minutes, then optional seconds and a fraction of up to
    // nine digits. The zone is optional too, even after a bare date: "2026-07-10+08:00" is
    // midnight there, 16:00 UTC on 9 July.
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})(?:[Tt ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,9}))?)?)?"
        "(?:([Zz])|([+-])(\\d{2}):?(\\d{2}))?$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    int ms = 0;
    // Padding and cutting make the fraction milliseconds: "5" becomes "500", "07" becomes "070" or
    // 70 ms, and "123456" is cut to 123.
    if (!m.captured(7).isEmpty())
        ms = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
    const QTime time = m.captured(4).isEmpty() ? QTime(0, 0)
                                               : QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    // The pattern checks digits only; a date such as 2026-02-30 passes it and is refused here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offset = 0;
    if (!m.captured(9).isEmpty()) {
        const int h = m.captured(10).toInt();
        const int min = m.captured(11).toInt();
        if (h > 23 || min > 59)
            return std::nullopt;
        // The offset is how far the zone is ahead of UTC, so it is subtracted below: 17:27 at
        // +08:00 gives 28800 s and becomes 09:27 UTC.
        offset = (h * 3600 + min * 60) * (m.captured(9) == QLatin1String("-") ? -1 : 1);
    }
    // No zone: the fields are UTC; with a zone, the instant is converted.
    return QDateTime(date, time, Qt::UTC).addSecs(-offset);
}

// Fractions are cut towards zero, 2.9 to 2 and -2.9 to -2. The range is tested first because
// converting a double that does not fit an int is undefined. Texts must be whole decimal numbers:
// "12" gives 12, while "1.5" and a boolean give the fallback.
int InAppEventModel::asInt(const QJsonValue& v, int fallback)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (!std::isfinite(d) || std::fabs(d) > 2147483647.0)
            return fallback;
        return int(std::trunc(d));
    }
    if (v.isUndefined() || v.isNull())
        return fallback;
    bool ok = false;
    const int n = textOf(v).toInt(&ok, 10);
    return ok ? n : fallback;
}

bool InAppEventModel::isSafeEventId(const QString& id)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return re.match(id).hasMatch();
}

InAppEventModel InAppEventModel::fromRemote(const QString& metaText, const QString& contentText)
{
    QJsonObject meta;
    // Blank rules are no failure: meta stays empty, enabled ends up false and the state is off.
    // Text that does not parse to an object sets parseFailed, which lets a caller tell unreadable
    // rules from an event switched off.
    if (!metaText.trimmed().isEmpty()) {
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(metaText.toUtf8(), &err);
        if (err.error != QJsonParseError::NoError || !doc.isObject()) {
            InAppEventModel failed;
            failed.parseFailed = true;
            return failed;
        }
        meta = doc.object();
    }
    // A missing or non-numeric version counts as 1. A higher one is not read further, since its
    // fields may mean something else.
    if (asInt(meta.value(QStringLiteral("schema_version")), 1) > 1)
        return disabled();

    const QJsonObject schedule = objectOr(meta.value(QStringLiteral("schedule")));
    const QJsonObject targeting = objectOr(meta.value(QStringLiteral("targeting")));
    const QJsonObject frequency = objectOr(meta.value(QStringLiteral("frequency")));
    const QJsonObject analytics = objectOr(meta.value(QStringLiteral("analytics")));

    QJsonObject content;
    // Unlike the rules, unreadable wording is tolerated: content stays empty and the schedule
    // still applies, with empty texts and default labels.
    if (!contentText.trimmed().isEmpty()) {
        const QJsonDocument doc = QJsonDocument::fromJson(contentText.toUtf8());
        if (doc.isObject())
            content = doc.object();
    }
    // The wording may come bare or wrapped in an outer "content" object; both end up in the same
    // form.
    if (content.value(QStringLiteral("content")).isObject())
        content = content.value(QStringLiteral("content")).toObject();

    InAppEventModel m;
    m.eventId = textOf(meta.value(QStringLiteral("event_id")));
    // An id that is not a short safe name never becomes part of stored keys:
    // the event reads as having no id.
    if (!m.eventId.isEmpty() && !isSafeEventId(m.eventId))
        m.eventId.clear();
    m.revision = asInt(meta.value(QStringLiteral("revision")), 0);
    // Only a JSON true switches the event on; the text "true" or the number 1 does not.
    m.enabled = meta.value(QStringLiteral("enabled")).isBool() && meta.value(QStringLiteral("enabled")).toBool();
    // A date that cannot be read leaves its boundary unset, and computeState then passes over that
    // stage.
    m.teaserStart = parseUtc(schedule.value(QStringLiteral("teaser_start")));
    m.countdownStart = parseUtc(schedule.value(QStringLiteral("countdown_start")));
    m.liveStart = parseUtc(schedule.value(QStringLiteral("live_start")));
    m.eventEnd = parseUtc(schedule.value(QStringLiteral("end")));
    m.countries = countriesOf(targeting.value(QStringLiteral("countries")));
    m.excludedCountries = countriesOf(targeting.value(QStringLiteral("excluded_countries")));
    m.maxImpressions = asInt(frequency.value(QStringLiteral("max_impressions")), 0);
    m.minIntervalHours = asInt(frequency.value(QStringLiteral("min_interval_hours")), 0);
    const QJsonValue cp = frequency.value(QStringLiteral("close_permanent"));
    // Permanent closing is the default; only an explicit JSON false turns it off.
    m.closePermanent = !(cp.isBool() && !cp.toBool());
    const QJsonValue key = meta.value(QStringLiteral("event_key"));
    // The analytics prefix steps in only when event_key is absent. A key that is present but null
    // gives an empty text, not the prefix.
    m.eventKey = key.isUndefined() ? textOf(analytics.value(QStringLiteral("event_prefix"))) : textOf(key);

    // A state that is missing, not an object or an empty object counts as absent, and fromMap then
    // answers a default content.
    auto state = [&content](const char* name) -> std::optional<QJsonObject> {
        const QJsonValue v = content.value(QLatin1String(name));
        if (!v.isObject() || v.toObject().isEmpty())
            return std::nullopt;
        return v.toObject();
    };
    m.teaser = InAppEventStateContent::fromMap(state("teaser"));
    m.countdown = InAppEventStateContent::fromMap(state("countdown"));
    m.live = InAppEventStateContent::fromMap(state("live"));
    const QJsonObject labels = objectOr(objectOr(content.value(QStringLiteral("countdown"))).value(QStringLiteral("labels")));
    // The member's initial value is its own fallback, so an absent label keeps the default while
    // an empty text replaces it.
    m.daysLabel = textOf(labels.value(QStringLiteral("days")), m.daysLabel);
    m.hoursLabel = textOf(labels.value(QStringLiteral("hours")), m.hoursLabel);
    m.minsLabel = textOf(labels.value(QStringLiteral("mins")), m.minsLabel);
    m.secsLabel = textOf(labels.value(QStringLiteral("secs")), m.secsLabel);
    m.closeText = textOf(content.value(QStringLiteral("close_text")), m.closeText);
    return m;
}

// fromRemote reads this text like a remote one, so the id must pass isSafeEventId, and the four
// times must ascend for each stage to get its turn.
QString InAppEventModel::builtInMetaText()
{
    const QJsonObject meta{
        {QStringLiteral("schema_version"), 1},
        {QStringLiteral("event_id"), QStringLiteral("qibla_day_2026")},
        {QStringLiteral("revision"), 1},
        {QStringLiteral("enabled"), true},
        {QStringLiteral("event_key"), QStringLiteral("qibla_day")},
        {QStringLiteral("targeting"), QJsonObject{{QStringLiteral("countries"), QJsonArray{QStringLiteral("MY")}}}},
        {QStringLiteral("frequency"), QJsonObject{{QStringLiteral("dismissible"), true}, {QStringLiteral("close_permanent"), false}}},
        {QStringLiteral("schedule"), QJsonObject{{QStringLiteral("teaser_start"), QStringLiteral("2026-07-10T00:00:00Z")},
                                                 {QStringLiteral("countdown_start"), QStringLiteral("2026-07-15T00:00:00Z")},
                                                 {QStringLiteral("live_start"), QStringLiteral("2026-07-16T09:27:00Z")},
                                                 {QStringLiteral("end"), QStringLiteral("2026-07-16T21:00:00Z")}}},
    };
    return QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
}

QString InAppEventModel::builtInContentText()
{
    const QString find = QStringLiteral("Cara Mencari");
    QJsonObject countdown = stateJson(
        QStringLiteral("Hari Kiblat hampir tiba"),
        QStringLiteral("Matahari akan berada tepat di atas Kaabah sebentar lagi. Bersedia untuk menghadap kiblat dengan yakin dalam solat anda, insya-Allah."),
        find, QStringLiteral("shadow_guide"));
    // Labels belong to the countdown state alone because that is where fromRemote looks for them.
    countdown.insert(QStringLiteral("labels"), QJsonObject{{QStringLiteral("days"), QStringLiteral("Hari")},
                                                           {QStringLiteral("hours"), QStringLiteral("Jam")},
                                                           {QStringLiteral("mins"), QStringLiteral("Minit")},
                                                           {QStringLiteral("secs"), QStringLiteral("Saat")}});
    const QJsonObject content{
        {QStringLiteral("teaser"),
         stateJson(QStringLiteral("16 Julai: Hari Kiblat \U0001F54B"),
                   QStringLiteral("Setahun sekali, matahari berada tepat di atas Kaabah. Pada 16 Julai, sahkan arah kiblat anda hanya dengan bayang, insya-Allah."),
                   find, QStringLiteral("shadow_guide"))},
        {QStringLiteral("countdown"), countdown},
        {QStringLiteral("live"),
         stateJson(QStringLiteral("Hari ini Hari Kiblat \U0001F54B"),
                   QStringLiteral("Alhamdulillah, matahari berada tepat di atas Kaabah sekarang. Keluar dan sahkan arah kiblat anda dengan bayangnya."),
                   QStringLiteral("Cari kiblat sekarang"), QStringLiteral("open_ar"))},
        {QStringLiteral("close_text"), QStringLiteral("Tutup")},
    };
    return QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact));
}

InAppEventModel InAppEventModel::builtIn() { return fromRemote(builtInMetaText(), builtInContentText()); }

// Checks the latest stage first, so the last boundary reached decides. Each boundary belongs to
// the stage it opens: the built-in event is live at exactly 09:27:00 UTC on 16 July and ended at
// exactly 21:00:00. An unset boundary is skipped: without a teaser start the event stays off until
// the countdown, and without an end it stays live.
InAppEventState InAppEventModel::computeState(const QDateTime& at) const
{
    if (!enabled || eventId.isEmpty())
        return InAppEventState::off;
    const QDateTime now = at.toUTC();
    if (eventEnd && now >= *eventEnd)
        return InAppEventState::ended;
    if (liveStart && now >= *liveStart)
        return InAppEventState::live;
    if (countdownStart && now >= *countdownStart)
        return InAppEventState::countdown;
    if (teaserStart && now >= *teaserStart)
        return InAppEventState::teaser;
    return InAppEventState::off;
}

const InAppEventStateContent& InAppEventModel::contentFor(InAppEventState state) const
{
    // Static, so that the reference returned for off and ended stays valid. The other references
    // point into this model and must not outlive it.
    static const InAppEventStateContent empty;
    switch (state) {
    case InAppEventState::teaser:
        return teaser;
    case InAppEventState::countdown:
        return countdown;
    case InAppEventState::live:
        return live;
    default:
        return empty;
    }
}

// The built-in event gives "iae_qibla_day_2026_v1". Raising the revision to 2 changes the ending
// to "_v2", so what was kept under the old name no longer applies.
QString InAppEventModel::freqNamespace() const
{
    return QStringLiteral("iae_") + eventId + QStringLiteral("_v") + QString::number(revision);
}

// Adds the state, as in "iae_qibla_day_2026_v1_live", which keeps the keys of teaser, countdown
// and live apart.
QString InAppEventModel::freqNamespaceFor(InAppEventState state) const
{
    return freqNamespace() + QLatin1Char('_') + inAppEventStateName(state);
}

} // namespace zenvoro
