// Simulated compass and magnetometer.
//   --heading DEG                 where the device points at start (true north)
//   Left/Right arrow or A/D       turn the device by 5 degrees
//   --set heading_script="0@0,90@2000,..."
//                                 a path for tours: heading@milliseconds after
//                                 start, interpolated the short way round
//   --set compass=none            a device without a compass (K toggles it)
//   --set compass_error=MS        the heading sensor fails MS after start (or at
//                                 EVENT[#N][+MS], script_time.h): one error on
//                                 the stream, then 3 s without readings; events
//                                 file: {"type":"sensor_error","sensor":"compass"}
//   --set magnet=quiet|magnet|strong_magnet|drift
//                                 the magnetic field, timed from when the app
//                                 last started listening to it: steady ~48 uT; a magnet
//                                 (+85 uT) brought close once the app has learnt
//                                 the quiet field (15 s), which it flags as
//                                 interference; a strong magnet (+180 uT) at the
//                                 same time, which it takes for a magnetic anomaly
//                                 (the calibration page); a slow upward drift,
//                                 which it follows without a warning
//   M                             a magnet (+85 uT) brought close to the phone
//                                 now, or taken away again
//   --set compass_hz=N            events per second (default 50, a phone's rate)
//   --set compass_accuracy=none   a phone whose compass never reports its accuracy
//   --set heading_marks=1         measurements: for each frame drawn after a
//                                 compass event, an events line
//                                 {"type":"heading_frame","latency_us":...}
//                                 from the oldest event that moved the
//                                 heading and was not drawn yet, and a
//                                 {"type":"frame"} line for every frame
#include "host/sim_compass.h"
#include "host/events_log.h"
#include "host/script_time.h"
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
#include <optional>
#include <vector>

namespace zenvoro::host {

namespace {

// A phone's compass reports about 50 times a second.
constexpr int kCompassHz = 50;
constexpr double kTurnStepDeg = 5;
constexpr double kQuietFieldUt = 48;
// The app learns the quiet field from four medians, one per 3 s check: a
// magnet brought close before then would be learnt as the quiet field.
constexpr double kMagnetAfterS = 15;
constexpr double kMagnetUt = 85;        // above the 70 uT of interference, below the 98 of an anomaly
constexpr double kStrongMagnetUt = 180; // an anomaly
constexpr qint64 kSensorSilentAfterErrorMs = 3000;

struct ScriptPoint {
    qint64 atMs;
    double heading;
};

std::vector<ScriptPoint> parseScript(const QString& text)
{
    std::vector<ScriptPoint> points;
    for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList hm = item.trimmed().split(QLatin1Char('@'));
        const auto h = hm.size() == 2 ? numbers::parseFinite(hm[0]) : std::nullopt;
        const auto t = hm.size() == 2 ? numbers::parseWhole(hm[1], 0, kNeverMs) : std::nullopt;
        if (h && t)
            points.push_back({*t, *h});
        else
            log::console(QStringLiteral("heading_script: \"%1\" skipped: each step is DEG@MS, DEG a finite number "
                                        "and MS %2").arg(item.trimmed().left(40), wholeRange(0, kNeverMs)));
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
        _reportsAccuracy = o.value(QStringLiteral("compass_accuracy")) != QLatin1String("none");
        _profile = o.value(QStringLiteral("magnet"));
        if (_profile.isEmpty())
            _profile = QStringLiteral("quiet");
        _startedAt = Clock::instance().monotonicMs();
        _periodMs = 1000 / o.whole(QStringLiteral("compass_hz")).value_or(kCompassHz);

        const QString errorAt = o.value(QStringLiteral("compass_error"));
        if (!errorAt.isEmpty() && !runAtScriptTime(this, errorAt, [this] { _errorAtMs = _elapsed(); }))
            log::console(QStringLiteral("compass_error: cannot read \"%1\"; %2").arg(errorAt, scriptTimeForm()));
        _compass.setOnListen([this] {
            _compassTimer.startPeriodic(_periodMs, [this] {
                if (!_present)
                    return;
                const qint64 t = _elapsed();
                if (_errorAtMs && t >= *_errorAtMs) {
                    if (t < *_errorAtMs + kSensorSilentAfterErrorMs) {
                        if (!_errorSent) {
                            _errorSent = true;
                            _compass.addError(StreamError{QStringLiteral("sensor_failure"),
                                                          QStringLiteral("the heading sensor stopped answering")});
                            EventsLog::instance().write(QStringLiteral("sensor_error"), {{QStringLiteral("sensor"), QStringLiteral("compass")}});
                        }
                        return;
                    }
                }
                const CompassEvent e = _reading();
                if (_markFrames && _eventWaitingNs == 0 && e.heading != _lastHeading)
                    _eventWaitingNs = EventsLog::monotonicNs();
                _lastHeading = e.heading;
                _compass.add(e);
            });
        });
        _compass.setOnCancel([this] { _compassTimer.cancel(); });
        _field.setOnCancel([this] { _fieldTimer.cancel(); });
    }

    // Measurements: the time from a compass event to the next frame drawn.
    void markFramesOf(QQuickWindow* window)
    {
        _markFrames = true;
        connect(window, &QQuickWindow::frameSwapped, this, [this] {
            EventsLog::instance().write(QStringLiteral("frame"));
            if (_eventWaitingNs == 0)
                return;
            const qint64 latencyNs = EventsLog::monotonicNs() - _eventWaitingNs;
            _eventWaitingNs = 0;
            EventsLog::instance().write(QStringLiteral("heading_frame"), {{QStringLiteral("latency_us"), double(latencyNs / 1000)}});
        }, Qt::DirectConnection);
    }

    bool hasCompass() const override { return _present; }
    Stream<CompassEvent> compassEvents() override { return _compass.stream(); }

    Stream<MagnetometerEvent> magnetometerEvents(qint64 samplingPeriodUs) override
    {
        const qint64 periodMs = std::max<qint64>(10, samplingPeriodUs / 1000);
        _field.setOnListen([this, periodMs] {
            // The app forgets the learnt field when it stops listening: the
            // magnet is timed from the latest start.
            _fieldListenedAt = Clock::instance().monotonicMs();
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
            if (key == Qt::Key_M) {
                holdMagnet(!_magnetHeld);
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

    void holdMagnet(bool held)
    {
        if (held == _magnetHeld)
            return;
        _magnetHeld = held;
        log::console(held ? QStringLiteral("[Host] a magnet beside the phone") : QStringLiteral("[Host] the magnet taken away"));
    }

    double heading() const { return _currentHeading(); }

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
        if (_reportsAccuracy)
            e.accuracy = _fieldStrength() > kQuietFieldUt + 70 ? 45.0 : 10.0;
        return e;
    }

    double _fieldStrength() const
    {
        // Seconds since the app last started listening to the field.
        const double s = _fieldListenedAt ? (Clock::instance().monotonicMs() - *_fieldListenedAt) / 1000.0 : 0.0;
        const double wobble = 0.6 * std::sin(s * 3.1);
        // A magnet held beside the phone (the M key) adds to any field.
        const double base = kQuietFieldUt + wobble + (_magnetHeld ? kMagnetUt : 0);
        if (_profile == QLatin1String("magnet"))
            return base + (s >= kMagnetAfterS ? kMagnetUt : 0);
        if (_profile == QLatin1String("strong_magnet"))
            return base + (s >= kMagnetAfterS ? kStrongMagnetUt : 0);
        if (_profile == QLatin1String("drift"))
            return base + s * 0.5;
        return base;
    }

    MagnetometerEvent _sample() const
    {
        // Field split over the axes as a phone lying flat would see it.
        const double m = _fieldStrength();
        return MagnetometerEvent{m * 0.36, m * 0.48, -m * 0.8};
    }

    double _heading = 0;
    bool _present = true;
    bool _reportsAccuracy = true;
    bool _magnetHeld = false;
    std::vector<ScriptPoint> _script;
    QString _profile;
    qint64 _startedAt = 0;
    qint64 _periodMs = 1000 / kCompassHz;
    std::optional<qint64> _fieldListenedAt;
    std::optional<qint64> _errorAtMs;
    bool _errorSent = false;
    StreamController<CompassEvent> _compass;
    StreamController<MagnetometerEvent> _field;
    Timer _compassTimer;
    Timer _fieldTimer;
    bool _markFrames = false;
    qint64 _eventWaitingNs = 0; // the oldest moving compass event no frame followed yet
    std::optional<double> _lastHeading;
};

const bool registered = SimulatedPlatform::registerInstaller("compass", [](SimulatedPlatform& p, Host& host) {
    auto* sim = p.keep(std::make_unique<SimCompass>(p.options()));
    host.provide<CompassPlatform>(sim);
    if (host.window)
        host.window->installEventFilter(sim);
    if (host.window && p.options().flag(QStringLiteral("heading_marks")))
        sim->markFramesOf(host.window);
});

} // namespace

void holdMagnet(Host& host, bool held)
{
    if (auto* compass = dynamic_cast<SimCompass*>(host.get<CompassPlatform>()))
        compass->holdMagnet(held);
}

std::optional<double> phoneHeading(Host& host)
{
    if (auto* compass = dynamic_cast<SimCompass*>(host.get<CompassPlatform>()))
        return compass->heading();
    return std::nullopt;
}

} // namespace zenvoro::host
