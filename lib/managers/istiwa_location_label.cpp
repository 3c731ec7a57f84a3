/*
 * Builds the two short texts for a capture: a place label and a date label. The place comes from
 * the platform's geocoder, whose first placemark is reduced to a town and country code. The date
 * combines a pattern pair chosen by language with month names from QLocale. Neither part keeps
 * changing state, and both fall back instead of failing: the place to an empty string, the date to
 * English.
 */
#include "lib/managers/istiwa_location_label.h"

#include "lib/platform/host.h"
#include "runtime/log.h"

#include <QHash>
#include <QLocale>

namespace zenvoro {

// An empty string covers a missing geocoder, no placemarks and a failed lookup alike, so the
// caller cannot tell them apart.
Task<QString> IstiwaLocationLabel::resolve(double latitude, double longitude)
{
    auto* geocoder = platform<GeocodingPlatform>();
    if (!geocoder)
        co_return QString();
    try {
        const QList<Placemark> marks = co_await geocoder->placemarksFor(latitude, longitude);
        if (marks.isEmpty())
            co_return QString();
        co_return format(marks.first());
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        log::d(QStringLiteral("[Istiwa] reverse geocoding failed: ") + describeException(std::current_exception()));
        co_return QString();
    }
}

// Locality "Konya" with code "TR" gives "Konya, TR". A blank locality is replaced by the
// subadministrative area; if one half is still blank, the other stands alone without a comma.
QString IstiwaLocationLabel::format(const Placemark& p)
{
    const QString place = p.locality.trimmed().isEmpty() ? p.subAdministrativeArea.trimmed() : p.locality.trimmed();
    const QString code = p.isoCountryCode.trimmed();
    if (place.isEmpty())
        return code;
    if (code.isEmpty())
        return place;
    return place + QStringLiteral(", ") + code;
}

QPair<QString, QString> IstiwaDateLabel::patterns(const QString& languageCode)
{
    // Month name and day, and the language's usual hour and minute, for the
    // app's 16 languages.
    static const QHash<QString, QPair<QString, QString>> table{
        {QStringLiteral("en"), {QStringLiteral("MMMM d"), QStringLiteral("h:mm AP")}},
        {QStringLiteral("ar"), {QStringLiteral("d MMMM"), QStringLiteral("h:mm AP")}},
        {QStringLiteral("az"), {QStringLiteral("d MMMM"), QStringLiteral("HH:mm")}},
        {QStringLiteral("bg"), {QStringLiteral("d MMMM"), QStringLiteral("H:mm")}},
        {QStringLiteral("bn"), {QStringLiteral("d MMMM"), QStringLiteral("h:mm AP")}},
        {QStringLiteral("de"), {QStringLiteral("d. MMMM"), QStringLiteral("HH:mm")}},
        {QStringLiteral("es"), {QStringLiteral("d 'de' MMMM"), QStringLiteral("H:mm")}},
        {QStringLiteral("fa"), {QStringLiteral("d MMMM"), QStringLiteral("H:mm")}},
        {QStringLiteral("fr"), {QStringLiteral("d MMMM"), QStringLiteral("HH:mm")}},
        {QStringLiteral("hi"), {QStringLiteral("d MMMM"), QStringLiteral("h:mm AP")}},
        {QStringLiteral("id"), {QStringLiteral("d MMMM"), QStringLiteral("HH.mm")}},
        {QStringLiteral("ms"), {QStringLiteral("d MMMM"), QStringLiteral("h:mm AP")}},
        {QStringLiteral("nl"), {QStringLiteral("d MMMM"), QStringLiteral("HH:mm")}},
        {QStringLiteral("pt"), {QStringLiteral("d 'de' MMMM"), QStringLiteral("HH:mm")}},
        {QStringLiteral("ru"), {QStringLiteral("d MMMM"), QStringLiteral("HH:mm")}},
        {QStringLiteral("tr"), {QStringLiteral("d MMMM"), QStringLiteral("HH:mm")}},
    };
    // Only the language counts: "pt_BR" and "PT-br" both become "pt".
    const QString code = languageCode.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0).toLower();
    return table.value(code, table.value(QStringLiteral("en")));
}

// For 16 July, 14:05, "de" gives "16. Juli - 14:05" and "id" gives "16 Juli - 14.05".
QString IstiwaDateLabel::format(const QDateTime& local, const QString& languageCode)
{
    const auto [day, time] = patterns(languageCode);
    QLocale locale(languageCode.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0));
    // QLocale turns a name it does not know into the C locale; English then matches the fallback
    // in patterns. A language that QLocale knows but the table lacks keeps its own month names in
    // the English pattern.
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English);
    return locale.toString(local, day) + QStringLiteral(" - ") + locale.toString(local, time);
}

} // namespace zenvoro
