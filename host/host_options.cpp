/*
 * Turns the command line and an optional JSON config file into one set of options, with every
 * simulation setting held as "name=value" text in extra. parse() reads the arguments first and the
 * file last, and stops at the first error, which it leaves in error for the caller to check. The
 * getters look names up through index(), where the first entry of a name wins, and convert the
 * text on each call. checkSettings() reports unknown or unacceptable settings and takes them out
 * of extra.
 */
#include "host/host_options.h"
#include "host/host_settings.h"
#include "runtime/log.h"
#include "runtime/numbers.h"
#include "runtime/program_setup.h"

#include <QFile>
#include <QSet>
#include <cmath>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

namespace zenvoro::host {

QString HostOptions::usage()
{
    // The text ends by promising a list of the settings, so hostSettingsUsage() has to come last.
    return QStringLiteral(
        "usage: zenvoro [options]\n"
        "  --offscreen             no window; use with --screenshot / --tour\n"
        "  --data-dir DIR          where all stored state lives (fresh dir = fresh install)\n"
        "  --events FILE           write analytics events, properties, traces, crashes as JSON lines\n"
        "  --screenshot FILE       save a screenshot after --after MS (default 3000)\n"
        "  --after MS\n"
        "  --exit-after MS         quit after MS\n"
        "  --screenshot-on COND    save the screenshot after the frame that follows the first\n"
        "                          events line matching COND (key=value[,key=value]; a dotted\n"
        "                          key such as params.type looks inside), not at --after\n"
        "  --screenshot-linger MS  with --screenshot-on: save it MS after that line, once what\n"
        "                          the line set going (a sheet sliding in) has settled\n"
        "  --exit-on COND          quit after the frame that follows such a line; given more\n"
        "                          than once, such a line of each (--exit-after stays the\n"
        "                          latest end); both need --events\n"
        "  --exit-linger MS        with --exit-on: quit MS after those lines, not at the next\n"
        "                          frame, so that what they set going (a position that\n"
        "                          follows a permission) has come\n"
        "  --dump-state FILE       on exit, write the app's observable state as JSON\n"
        "  --tour DIR              walk the pages and save a screenshot of each\n"
        "  --config FILE           simulation settings as a JSON object (names as --set)\n"
        "  --location LAT,LON      simulated position\n"
        "  --heading DEG           simulated compass heading\n"
        "  --set NAME=VALUE        simulation setting (repeatable; listed below)\n") +
           hostSettingsUsage();
}

HostOptions HostOptions::parse(const QStringList& args)
{
    HostOptions o;
    // Stores the time only when it parses, so a refused text leaves the default in place.
    // parseMs() is handed o.error; if that is still empty after a failure, the end of the loop
    // fills in a general message.
    auto readMs = [&](const QString& option, const QString& text, qint64& into) {
        const auto ms = parseMs(option, text, o.error);
        if (ms)
            into = *ms;
        return ms.has_value();
    };
    // Takes the next argument and moves i past it, so that the loop does not read the value as an
    // option. Whatever follows is taken as it stands: "--data-dir --offscreen" makes "--offscreen"
    // the directory. At the end of the arguments it sets the error and returns an empty text,
    // which the calling branch still processes.
    auto need = [&](int& i) -> QString {
        if (i + 1 >= args.size()) {
            o.error = QStringLiteral("%1 needs a value").arg(args[i]);
            return {};
        }
        return args[++i];
    };
    for (int i = 1; i < args.size() && o.error.isEmpty(); ++i) {
        const QString a = args[i];
        bool ok = true;
        if (a == QLatin1String("--offscreen"))
            o.offscreen = true;
        else if (a == QLatin1String("--data-dir"))
            o.dataDir = need(i);
        else if (a == QLatin1String("--events"))
            o.eventsFile = need(i);
        else if (a == QLatin1String("--screenshot"))
            o.screenshotFile = need(i);
        else if (a == QLatin1String("--after"))
            ok = readMs(a, need(i), o.screenshotAfterMs);
        else if (a == QLatin1String("--exit-after")) {
            // Goes through a local so that exitAfterMs is set only by a time that parsed.
            qint64 ms = 0;
            if ((ok = readMs(a, need(i), ms)))
                o.exitAfterMs = ms;
        }
        else if (a == QLatin1String("--screenshot-on"))
            ok = !(o.screenshotOn = need(i)).isEmpty() && o.screenshotOn.contains(QLatin1Char('='));
        else if (a == QLatin1String("--exit-on")) {
            // Each --exit-on adds a condition, while a repeated --screenshot-on replaces the one
            // before.
            o.exitOn << need(i);
            ok = o.exitOn.last().contains(QLatin1Char('='));
        }
        else if (a == QLatin1String("--screenshot-linger"))
            ok = readMs(a, need(i), o.screenshotLingerMs);
        else if (a == QLatin1String("--exit-linger"))
            ok = readMs(a, need(i), o.exitLingerMs);
        else if (a == QLatin1String("--dump-state"))
            o.dumpStateFile = need(i);
        else if (a == QLatin1String("--tour"))
            o.tourDir = need(i);
        else if (a == QLatin1String("--config"))
            o.configFile = need(i);
        else if (a == QLatin1String("--location")) {
            const auto latLon = parseLatLon(need(i));
            // Both coordinates are set together or not at all. The error is written only if need()
            // has not already reported a missing value, which is the more exact message.
            if (latLon) {
                o.latitude = latLon->first;
                o.longitude = latLon->second;
            } else if (o.error.isEmpty()) {
                o.error = kLatLonError.arg(a);
            }
        } else if (a == QLatin1String("--heading")) {
            o.heading = parseHeading(need(i));
            if (!o.heading && o.error.isEmpty())
                o.error = kHeadingError.arg(a);
        } else if (a == QLatin1String("--set")) {
            const QString kv = need(i);
            ok = kv.contains(QLatin1Char('='));
            if (ok)
                o.extra << kv;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            // Help travels as the error text "help", which ends the loop and also keeps the config
            // file from being read.
            o.error = QStringLiteral("help");
        } else {
            o.error = QStringLiteral("unknown option %1").arg(a);
        }
        // The general message must not overwrite one that already says what is wrong.
        if (!ok && o.error.isEmpty())
            o.error = QStringLiteral("bad value for %1").arg(a);
    }
    // The file is read after all arguments, so --set wins wherever it stands on the line, even
    // before or after --config.
    if (o.error.isEmpty() && !o.configFile.isEmpty())
        o.loadConfigFile();
    return o;
}

// The host config file: a JSON object of simulation settings, the same names
// and values as --set ({"consent": "error", "backend": "delay:2000"}). Settings
// given with --set win over the file.
void HostOptions::loadConfigFile()
{
    QFile f(configFile);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read config file %1").arg(configFile);
        return;
    }
    loadConfig(f.readAll());
}

// Adds each member of the object to extra as text, in the form --set would give it. A refused
// member sets error and ends the loop with the earlier members already added, so error has to be
// checked before the settings are used.
void HostOptions::loadConfig(const QByteArray& json)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError) {
        // A number too large for a double (1e400) is refused here too.
        error = QStringLiteral("config file %1: %2 at byte %3").arg(configFile, err.errorString()).arg(err.offset);
        return;
    }
    if (!doc.isObject()) {
        error = QStringLiteral("config file %1 is not a JSON object").arg(configFile);
        return;
    }
    const QJsonObject obj = doc.object();
    // Holds the names as they were before the loop, which itself appends to extra.
    const QHash<QString, QString> given = index(); // --set wins over the file
    extra.reserve(extra.size() + obj.size());
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (!given.value(it.key()).isEmpty())
            continue;
        // Bools become "1" or "0", the form flag() understands, and an object becomes compact JSON
        // text; arrays and null are refused.
        const QJsonValue v = it.value();
        QString text;
        if (v.isString())
            text = v.toString();
        else if (v.isBool())
            text = v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        else if (v.isDouble()) {
            // A number too large for a double reads as infinity: no setting means that.
            if (!std::isfinite(v.toDouble())) {
                error = QStringLiteral("config file %1: %2 must be a finite number").arg(configFile, it.key());
                return;
            }
            // A whole number is kept as it was written: a delay of 2^63 - 1
            // ms does not survive a double.
            const QVariant n = v.toVariant();
            text = n.typeId() == QMetaType::LongLong ? QString::number(n.toLongLong()) : QString::number(v.toDouble(), 'g', 15);
        } else if (v.isObject())
            text = QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
        else {
            error = QStringLiteral("config file %1: %2 must be a text, number, bool or object").arg(configFile, it.key());
            return;
        }
        extra << it.key() + QLatin1Char('=') + text;
    }
}

// Builds the lookup table when first needed and again whenever the number of entries in extra has
// changed. Only the size is compared, so extra may grow or shrink, but an entry edited in place
// would go unnoticed. The reference returned sees its contents replaced by a later rebuild.
const QHash<QString, QString>& HostOptions::index() const
{
    if (_indexed != extra.size()) {
        _index.clear();
        _index.reserve(extra.size());
        for (const QString& kv : extra) {
            const qsizetype eq = kv.indexOf(QLatin1Char('='));
            const QString name = eq < 0 ? kv : kv.left(eq);
            // Only the first entry of a name is kept, which puts --set before the file. An entry
            // without "=" is stored with an empty value and so reads as not given.
            if (!_index.contains(name))
                _index.insert(name, eq < 0 ? QString() : kv.mid(eq + 1));
        }
        _indexed = extra.size();
    }
    return _index;
}

QString HostOptions::value(const QString& name) const { return index().value(name); }

void HostOptions::ignored(const QString& name, const QString& text, const QString& range)
{
    // The three texts are filled in by one arg() call, so a "%1" inside a user's value is not
    // taken for a placeholder.
    log::console(QStringLiteral("[Host] %1=%2 is not %3; ignored").arg(name, text, range));
}

// Gives nullopt both for a setting not given and for one refused, and only the second is logged:
// camera_shadow_deg=400 with the bounds -360 and 360 is reported and then treated as absent.
std::optional<double> HostOptions::number(const QString& name, double min, double max) const
{
    const QString text = value(name);
    if (text.isEmpty())
        return std::nullopt;
    const auto v = numbers::parseInRange(text, min, max);
    if (!v)
        ignored(name, text, numberRange(min, max));
    return v;
}

// Works like number(), but parses whole numbers directly as 64-bit integers, so large delays keep
// their exact value.
std::optional<qint64> HostOptions::whole(const QString& name, qint64 min, qint64 max) const
{
    const QString text = value(name);
    if (text.isEmpty())
        return std::nullopt;
    const auto v = numbers::parseWhole(text, min, max);
    if (!v)
        ignored(name, text, wholeRange(min, max));
    return v;
}

std::optional<double> HostOptions::number(const QString& name) const
{
    // Takes the bounds from the table of settings. The assertion stops a debug build on a name
    // that is missing or of another kind; where assertions are compiled out, a missing name gives
    // nullopt.
    const HostSetting* s = hostSetting(name);
    Q_ASSERT(s && s->kind == HostSetting::Kind::Number);
    return s ? number(name, s->min, s->max) : std::nullopt;
}

std::optional<qint64> HostOptions::whole(const QString& name) const
{
    const HostSetting* s = hostSetting(name);
    Q_ASSERT(s && s->kind == HostSetting::Kind::Whole);
    return s ? whole(name, s->lowest, s->highest) : std::nullopt;
}

// Checks the first entry of each name, the one index() would use, and logs those it refuses. Names
// are collected during the loop and removed afterwards, because removing entries from extra while
// iterating over it would invalidate the loop.
void HostOptions::checkSettings()
{
    QSet<QString> refused;
    QSet<QString> seen;
    for (const QString& kv : std::as_const(extra)) {
        const qsizetype eq = kv.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? kv : kv.left(eq);
        if (seen.contains(name))
            continue; // the first of a name is the one that counts
        seen.insert(name);
        const QString text = eq < 0 ? QString() : kv.mid(eq + 1);
        const HostSetting* s = hostSetting(name);
        if (!s) {
            // The message lists the known names in sorted order, to help with a misspelt one.
            QStringList names;
            for (const HostSetting& known : hostSettings())
                names << known.name;
            names.sort();
            log::console(QStringLiteral("[Host] %1 is no setting; ignored (the settings: %2)").arg(name, names.join(QStringLiteral(", "))));
            refused.insert(name);
            continue;
        }
        // An empty value reads as not given, except for a name, which has none.
        if (text.isEmpty() && s->kind != HostSetting::Kind::SocketName)
            continue;
        if (!s->accepts(text)) {
            // A number's line says its range as the simulations' own check does.
            ignored(name, text, s->kind == HostSetting::Kind::Number ? numberRange(s->min, s->max) : s->accepted());
            refused.insert(name);
        }
    }
    if (refused.isEmpty())
        return;
    // Removes every entry of a refused name, not just the one checked. With fix_delay=abc followed
    // by fix_delay=5, dropping only the first would let the unchecked second take its place. The
    // smaller size also makes index() rebuild.
    extra.removeIf([&refused](const QString& kv) { return refused.contains(kv.section(QLatin1Char('='), 0, 0)); });
}

bool HostOptions::flag(const QString& name) const
{
    // The comparison is exact, so "TRUE" and "yes" count as off, as does a setting not given.
    const QString v = value(name);
    return v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("on");
}

} // namespace zenvoro::host
