// The simulated device's clock: `--set time=2026-07-16T12:27:00+03:00` starts
// the wall clock at that moment (it runs on from there); `--set timezone=` is
// the zone it shows, else the offset given. Monotonic time and timers are the
// real ones. Used to visit a given day and hour, such as the day the sun
// stands over the Kaaba.
#include "host/simulated_platform.h"
#include "runtime/log.h"
#include "runtime/real_clock.h"

#include <QTimeZone>

namespace zenvoro::host {

namespace {

class DeviceClock : public RealClock {
public:
    DeviceClock(const QDateTime& start, const QTimeZone& zone) : _start(start.toUTC()), _zone(zone) { _since.start(); }
    QDateTime now() const override { return _start.addMSecs(_since.elapsed()).toTimeZone(_zone); }
    QTimeZone timeZone() const override { return _zone; }

private:
    QDateTime _start;
    QTimeZone _zone;
    QElapsedTimer _since;
};

// Installed before the other simulations (names sort after it), so every
// timer runs on this clock.
const bool registered = SimulatedPlatform::registerInstaller("0_device_time", [](SimulatedPlatform& platform, Host&) {
    const QString value = platform.options().value(QStringLiteral("time"));
    if (value.isEmpty())
        return;
    const QDateTime start = QDateTime::fromString(value, Qt::ISODate);
    if (!start.isValid()) {
        log::console(QStringLiteral("[Host] --set time takes an ISO 8601 date-time such as 2026-07-16T12:27:00+03:00, not %1").arg(value));
        return;
    }
    const QString zoneName = platform.options().value(QStringLiteral("timezone"));
    QTimeZone zone = zoneName.isEmpty() ? start.timeZone() : QTimeZone(zoneName.toUtf8());
    if (!zone.isValid())
        zone = start.timeZone();
    static DeviceClock* clock = nullptr; // lives until the process ends
    if (!clock) {
        clock = new DeviceClock(start, zone);
        Clock::install(clock);
    }
});

} // namespace
} // namespace zenvoro::host
