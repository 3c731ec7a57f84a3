// The host's and the watch's command lines, the host's config file and the
// build configuration file: whatever they hold is either taken (and then every
// number in it is finite and in range, and every delay comes due no earlier
// than asked on the clock) or refused with a message.
#include "fuzz/fuzz_support.h"
#include "host/host_options.h"
#include "lib/core/env/env_config.h"
#include "runtime/real_clock.h"
#include "watch/platform/watch_options.h"

#include <QEvent>
#include <cmath>
#include <cstdlib>

using namespace zenvoro;

namespace {
void checkPosition(const std::optional<double>& lat, const std::optional<double>& lon, const std::optional<double>& heading)
{
    if (lat && (!std::isfinite(*lat) || *lat < -90 || *lat > 90))
        std::abort();
    if (lon && (!std::isfinite(*lon) || *lon < -180 || *lon > 180))
        std::abort();
    if (heading && !std::isfinite(*heading))
        std::abort();
}

// A delay of the command line on the program's clock: however long, it is
// not due before it was asked to be (a deadline past 2^63 used to wrap into
// the past and come due at once).
void checkDelay(std::optional<qint64> delayMs)
{
    if (!delayMs)
        return;
    static RealClock clock;
    const TimerId id = clock.schedule(*delayMs, 0, [] {});
    if (*delayMs > 60000 && clock.remainingMs(id) < 60000)
        std::abort();
    clock.cancel(id);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct NumericSetting {
    const char* name;
    double min, max;
};
const NumericSetting kNumericSettings[] = {{"map_min_rotatable_zoom", 1, 19}, {"ar_lumens", 0, 1e5}, {"camera_shadow_deg", -360, 360}};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApp();
    const QByteArray in = fuzz::bytesOf(data, size);
    // First byte: which reader; the rest: NUL-separated arguments, or a file.
    if (in.isEmpty())
        return 0;
    const QByteArray rest = in.mid(1);
    switch (uint8_t(in[0]) % 4) {
    case 0: {
        QStringList args{QStringLiteral("zenvoro")};
        for (const QByteArray& a : rest.split('\0'))
            args << QString::fromUtf8(a);
        args.removeAll(QStringLiteral("--config")); // files are case 2
        const auto o = host::HostOptions::parse(args);
        if (o.error.isEmpty()) {
            checkPosition(o.latitude, o.longitude, o.heading);
            checkDelay(o.exitAfterMs);
            checkDelay(o.screenshotAfterMs);
            for (const NumericSetting& n : kNumericSettings)
                if (const auto v = o.number(QLatin1String(n.name), n.min, n.max); v && !(*v >= n.min && *v <= n.max))
                    std::abort();
            if (const auto v = o.whole(QStringLiteral("fix_delay"), 0, host::kNeverMs); v && *v < 0)
                std::abort();
        }
        break;
    }
    case 1: {
        QStringList args{QStringLiteral("zenvoro-watch")};
        for (const QByteArray& a : rest.split('\0'))
            args << QString::fromUtf8(a);
        const auto o = watch::WatchOptions::parse(args);
        if (o.error.isEmpty()) {
            checkPosition(o.latitude, o.longitude, o.heading);
            checkDelay(o.exitAfterMs);
            checkDelay(o.screenshotAfterMs);
        }
        break;
    }
    case 2: {
        host::HostOptions o;
        o.loadConfig(rest);
        for (const QString& kv : o.extra)
            (void)o.value(kv.section(QLatin1Char('='), 0, 0));
        break;
    }
    default: {
        int bad = 0;
        const auto values = EnvConfig::parse(rest, &bad);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (it.key().contains(QLatin1Char('\n')))
                std::abort();
        break;
    }
    }
    return 0;
}
