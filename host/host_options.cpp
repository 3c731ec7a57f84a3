#include "host/host_options.h"
#include "runtime/program_setup.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace zenvoro::host {

QString HostOptions::usage()
{
    return QStringLiteral(
        "usage: zenvoro [options]\n"
        "  --offscreen             no window; use with --screenshot / --tour\n"
        "  --data-dir DIR          where all stored state lives (fresh dir = fresh install)\n"
        "  --events FILE           write analytics events, properties, traces, crashes as JSON lines\n"
        "  --screenshot FILE       save a screenshot after --after MS (default 3000)\n"
        "  --after MS\n"
        "  --exit-after MS         quit after MS\n"
        "  --dump-state FILE       on exit, write the app's observable state as JSON\n"
        "  --tour DIR              walk the pages and save a screenshot of each\n"
        "  --config FILE           simulation settings as a JSON object (names as --set)\n"
        "  --location LAT,LON      simulated position\n"
        "  --heading DEG           simulated compass heading\n"
        "  --set NAME=VALUE        simulation option (repeatable)\n");
}

HostOptions HostOptions::parse(const QStringList& args)
{
    HostOptions o;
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
            o.screenshotAfterMs = need(i).toLongLong(&ok);
        else if (a == QLatin1String("--exit-after"))
            o.exitAfterMs = need(i).toLongLong(&ok);
        else if (a == QLatin1String("--dump-state"))
            o.dumpStateFile = need(i);
        else if (a == QLatin1String("--tour"))
            o.tourDir = need(i);
        else if (a == QLatin1String("--config"))
            o.configFile = need(i);
        else if (a == QLatin1String("--location")) {
            const auto latLon = parseLatLon(need(i));
            ok = latLon.has_value();
            if (ok) {
                o.latitude = latLon->first;
                o.longitude = latLon->second;
            }
        } else if (a == QLatin1String("--heading")) {
            o.heading = need(i).toDouble(&ok);
            if (!ok)
                o.heading.reset();
        } else if (a == QLatin1String("--set")) {
            const QString kv = need(i);
            ok = kv.contains(QLatin1Char('='));
            if (ok)
                o.extra << kv;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            o.error = QStringLiteral("help");
        } else {
            o.error = QStringLiteral("unknown option %1").arg(a);
        }
        if (!ok && o.error.isEmpty())
            o.error = QStringLiteral("bad value for %1").arg(a);
    }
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
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        error = QStringLiteral("config file %1 is not a JSON object").arg(configFile);
        return;
    }
    const QJsonObject obj = doc.object();
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (!value(it.key()).isEmpty())
            continue;
        const QJsonValue v = it.value();
        QString text;
        if (v.isString())
            text = v.toString();
        else if (v.isBool())
            text = v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        else if (v.isDouble())
            text = QString::number(v.toDouble(), 'g', 15);
        else if (v.isObject())
            text = QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
        else {
            error = QStringLiteral("config file %1: %2 must be a text, number, bool or object").arg(configFile, it.key());
            return;
        }
        extra << it.key() + QLatin1Char('=') + text;
    }
}

QString HostOptions::value(const QString& name) const
{
    for (const QString& kv : extra)
        if (kv.section(QLatin1Char('='), 0, 0) == name)
            return kv.section(QLatin1Char('='), 1);
    return {};
}

bool HostOptions::flag(const QString& name) const
{
    const QString v = value(name);
    return v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("on");
}

} // namespace zenvoro::host
