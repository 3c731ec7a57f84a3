// Simulated compass and magnetometer.
//   --heading DEG                 where the device points at start (true north)
//   Left/Right arrow or A/D       turn the device by 5 degrees
//   --set heading_script="0@0,90@2000,..."
//                                 a path for tours: heading@milliseconds after
//                                 start, interpolated the short way round
//   --set compass=none            a device without a compass (K toggles it)
//   --set magnet=quiet|magnet|drift
//                                 the magnetic field: steady ~48 uT; a magnet
//                                 brought close after 8 s; a slow upward drift
#include "host/simulated_platform.h"
#include "lib/platform/compass_platform.h"
#include "lib/utils/sensor_extension.h"
#include "runtime/clock.h"
#include "runtime/log.h"
#include "runtime/numbers.h"

#include <QEvent>
#include <QKeyEvent>
#include <QQuickWindow>
#include <cmath>
#include <vector>

namespace zenvoro::host {

namespace {

constexpr qint64 kCompassPeriodMs = 50;
constexpr double kTurnStepDeg = 5;
constexpr double kQuietFieldUt = 48;

struct ScriptPoint {
    qint64 atMs;
    double heading;
};

std::vector<ScriptPoint> parseScript(const QString& text)
{
    std::vector<ScriptPoint> points;
    for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList hm = item.trimmed().split(QLatin1Char('@'));
        bool ok2 = false;
        const auto h = hm.size() == 2 ? numbers::parseFinite(hm[0]) : std::nullopt;
        const qint64 t = hm.size() == 2 ? hm[1].toLongLong(&ok2) : -1;
        if (h && ok2 && t >= 0)
            points.push_back({t, *h});
        else
            log::console(QStringLiteral("heading_script: \"%1\" skipped: each step is DEG@MS, a finite heading "
                                        "and a time of at least 0 ms").arg(item.trimmed().left(40)));
    }
    std::sort(points.begin(), points.end(), [](const ScriptPoint& a, const ScriptPoint& b) { return a.atMs < b.atMs; });
    return points;
}

class SimCompass : public QObject, public CompassPlatform {
public:
    explicit SimCompass(const HostOptions& o)
    {
        _heading = positiveModulo(o.heading.value_or(0), 360);
        _script = parseScript(o.value(QStringLiteral("heading_script")));
        _present = o.value(QStringLiteral("compass")) != QLatin1String("none");
        _profile = o.value(QStringLiteral("magnet"));
        if (_profile.isEmpty())
            _profile = QStringLiteral("quiet");
        _startedAt = Clock::instance().monotonicMs();

        _compass.setOnListen([this] {
            _compassTimer.startPeriodic(kCompassPeriodMs, [this] {
                if (_present)
                    _compass.add(_reading());
            });
        });
        _compass.setOnCancel([this] { _compassTimer.cancel(); });
        _field.setOnCancel([this] { _fieldTimer.cancel(); });
    }

    bool hasCompass() const override { return _present; }
    Stream<CompassEvent> compassEvents() override { return _compass.stream(); }

    Stream<MagnetometerEvent> magnetometerEvents(qint64 samplingPeriodUs) override
    {
        const qint64 periodMs = std::max<qint64>(10, samplingPeriodUs / 1000);
        _field.setOnListen([this, periodMs] {
            _fieldTimer.startPeriodic(periodMs, [this] { _field.add(_sample()); });
        });
        return _field.stream();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Left || key == Qt::Key_A) {
                turn(-kTurnStepDeg);
                return true;
            }
            if (key == Qt::Key_Right || key == Qt::Key_D) {
                turn(kTurnStepDeg);
                return true;
            }
            if (key == Qt::Key_K) {
                _present = !_present;
                log::console(_present ? QStringLiteral("[Host] compass present") : QStringLiteral("[Host] no compass"));
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

    void turn(double deg)
    {
        _heading = positiveModulo(_currentHeading() + deg, 360);
        _script.clear(); // a person took over from the script
    }

private:
    qint64 _elapsed() const { return Clock::instance().monotonicMs() - _startedAt; }

    double _currentHeading() const
    {
        if (_script.empty())
            return _heading;
        const qint64 t = _elapsed();
        if (t <= _script.front().atMs)
            return positiveModulo(_script.front().heading, 360);
        for (size_t i = 1; i < _script.size(); ++i) {
            const ScriptPoint& a = _script[i - 1];
            const ScriptPoint& b = _script[i];
            if (t <= b.atMs) {
                const double f = b.atMs == a.atMs ? 1.0 : double(t - a.atMs) / double(b.atMs - a.atMs);
                return positiveModulo(a.heading + signedAngleDifference(a.heading, b.heading) * f, 360);
            }
        }
        return positiveModulo(_script.back().heading, 360);
    }

    CompassEvent _reading()
    {
        CompassEvent e;
        const double h = _currentHeading();
        e.heading = h;
        e.headingForCameraMode = h;
        // A strong nearby magnet also spoils the heading's accuracy.
        e.accuracy = _fieldStrength() > kQuietFieldUt + 70 ? 45.0 : 10.0;
        return e;
    }

    double _fieldStrength() const
    {
        const double s = _elapsed() / 1000.0;
        const double wobble = 0.6 * std::sin(s * 3.1);
        if (_profile == QLatin1String("magnet"))
            return kQuietFieldUt + wobble + (s >= 8 ? 180 : 0);
        if (_profile == QLatin1String("drift"))
            return kQuietFieldUt + wobble + s * 0.5;
        return kQuietFieldUt + wobble;
    }

    MagnetometerEvent _sample() const
    {
        // Field split over the axes as a phone lying flat would see it.
        const double m = _fieldStrength();
        return MagnetometerEvent{m * 0.36, m * 0.48, -m * 0.8};
    }

    double _heading = 0;
    bool _present = true;
    std::vector<ScriptPoint> _script;
    QString _profile;
    qint64 _startedAt = 0;
    StreamController<CompassEvent> _compass;
    StreamController<MagnetometerEvent> _field;
    Timer _compassTimer;
    Timer _fieldTimer;
};

const bool registered = SimulatedPlatform::registerInstaller("compass", [](SimulatedPlatform& p, Host& host) {
    auto* sim = p.keep(std::make_unique<SimCompass>(p.options()));
    host.provide<CompassPlatform>(sim);
    if (host.window)
        host.window->installEventFilter(sim);
});

} // namespace

} // namespace zenvoro::host
