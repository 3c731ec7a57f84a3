// The host's and the watch's command lines, the host's config file and the
// build configuration file: whatever they hold is either taken (and then every
// number in it is finite and in range) or refused with a message.
#include "fuzz/fuzz_support.h"
#include "host/host_options.h"
#include "lib/core/env/env_config.h"
#include "watch/platform/watch_options.h"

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
        if (o.error.isEmpty())
            checkPosition(o.latitude, o.longitude, o.heading);
        break;
    }
    case 1: {
        QStringList args{QStringLiteral("zenvoro-watch")};
        for (const QByteArray& a : rest.split('\0'))
            args << QString::fromUtf8(a);
        const auto o = watch::WatchOptions::parse(args);
        if (o.error.isEmpty())
            checkPosition(o.latitude, o.longitude, o.heading);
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
