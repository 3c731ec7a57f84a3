/*
 * Turns the argument list into one WatchOptions value and reports failure through its error text,
 * without printing or exiting. Options are read from left to right, a shared lambda fetches their
 * values, and the first error ends the loop. A request for help ends it the same way, so a caller
 * has to look at error before using the other fields, which keep whatever was read up to that
 * point.
 */
#include "watch/platform/watch_options.h"
#include "runtime/program_setup.h"
#include "runtime/watch_session/socket_location.h"

namespace zenvoro::watch {

// The 3000 in this text repeats the initial value of screenshotAfterMs, so the two change
// together.
QString WatchOptions::usage()
{
    return QStringLiteral(
        "usage: zenvoro-watch [options]\n"
        "  --offscreen             no window; use with --screenshot\n"
        "  --data-dir DIR          where the app-group suite lives (fresh dir = fresh install)\n"
        "  --events FILE           write haptics, logged events and screens as JSON lines\n"
        "  --screenshot FILE       save a screenshot after --after MS (default 3000)\n"
        "  --after MS\n"
        "  --exit-after MS         quit after MS\n"
        "  --location LAT,LON      simulated position\n"
        "  --heading DEG           simulated true heading\n"
        "  --permission MODE       ask (simulated user allows), ask-deny, granted, denied, restricted, off\n"
        "  --disturbed             start inside a strong magnetic field\n"
        "  --socket NAME           watch session socket name (default zenvoro-watch-session)\n"
        "  --no-session            a watch without a session to the phone\n"
        "keys: Left/Right turn 5 degrees, Up/Down 1 degree, M magnet, F location failure\n");
}

WatchOptions WatchOptions::parse(const QStringList& args)
{
    WatchOptions o;
    // Takes i by reference and moves it onto the value, so the loop's own ++i then lands on the
    // next option. With "--after 500" at 1 and 2, i becomes 2 here and 3 after the loop step. As
    // the last argument, an option leaves i alone, sets error and yields an empty string.
    auto need = [&](int& i) -> QString {
        if (i + 1 >= args.size()) {
            o.error = QStringLiteral("%1 needs a value").arg(args[i]);
            return {};
        }
        return args[++i];
    };
    static const QStringList permissions{QStringLiteral("ask"), QStringLiteral("ask-deny"), QStringLiteral("granted"),
                                         QStringLiteral("denied"), QStringLiteral("restricted"), QStringLiteral("off")};
    // Starts at 1 because args[0] is the program name. A repeated option overwrites its earlier
    // value.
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
        else if (a == QLatin1String("--after")) {
            // The field is assigned only when a number came back, so the default stays otherwise.
            if (const auto ms = parseMs(a, need(i), o.error))
                o.screenshotAfterMs = *ms;
        } else if (a == QLatin1String("--exit-after")) {
            if (const auto ms = parseMs(a, need(i), o.error))
                o.exitAfterMs = *ms;
        }
        else if (a == QLatin1String("--location")) {
            // Latitude and longitude are set together or not at all, so later code never meets one
            // without the other.
            const auto latLon = parseLatLon(need(i));
            if (latLon) {
                o.latitude = latLon->first;
                o.longitude = latLon->second;
            } else if (o.error.isEmpty()) {
                // Written only when error is still empty, so that "needs a value" from the lambda
                // is not replaced by a complaint about the format.
                o.error = kLatLonError.arg(a);
            }
        } else if (a == QLatin1String("--heading")) {
            o.heading = parseHeading(need(i));
            if (!o.heading && o.error.isEmpty())
                o.error = kHeadingError.arg(a);
        } else if (a == QLatin1String("--permission")) {
            o.permission = need(i);
            ok = permissions.contains(o.permission);
        } else if (a == QLatin1String("--disturbed"))
            o.disturbed = true;
        else if (a == QLatin1String("--socket")) {
            o.socketName = need(i);
            // A name in the private runtime directory, never a path to a
            // file elsewhere that the session would take over.
            if (o.error.isEmpty() && !watchsession::isSocketName(o.socketName))
                o.error = QStringLiteral("bad value for %1: %2 is not %3").arg(a, o.socketName, watchsession::socketNameRule());
        } else if (a == QLatin1String("--no-session"))
            o.noSession = true;
        else if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            o.error = QStringLiteral("help");
        else
            o.error = QStringLiteral("unknown option %1").arg(a);
        // A missing --permission value arrives here as an empty string that is not in the list;
        // the check on error keeps the more exact "needs a value" message.
        if (!ok && o.error.isEmpty())
            o.error = QStringLiteral("bad value for %1").arg(a);
    }
    return o;
}

} // namespace zenvoro::watch
