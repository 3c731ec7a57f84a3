#pragma once
// The AR views' heading controller: turns the compass stream into readings
// (smoothed true heading, signed angle to the qibla, aligned flag, accuracy).
// It waits for the first position fix, resolves the distance to the Kaaba and
// the declination once, keeps its own alignment state with a hysteresis
// (enter at 3 degrees, hold up to 5), arms the review prompt when alignment
// lasts 1.5 s, and publishes at most about 30 readings a second.
//
// Each AR view owns one, starts it, and disposes of it with itself; after
// dispose nothing is published, replayed or armed any more.
#include "lib/platform/compass_platform.h"
#include "runtime/clock.h"
#include "runtime/stream.h"
#include "runtime/task.h"

#include <QObject>
#include <functional>
#include <optional>

namespace zenvoro {

class LocationManager;

struct ArReading {
    double heading = 0;  // smoothed true heading, [0, 360)
    double relDeg = 0;   // from the heading to the qibla, (-180, 180], clockwise positive
    bool aligned = false;
    double accuracy = -1; // degrees; -1 when the event had none

    bool operator==(const ArReading&) const = default;
};

// What the controller needs besides the location manager: the review prompt
// to arm when alignment is held. The app root hands the real one over.
class QiblaHeldSink {
public:
    virtual ~QiblaHeldSink() = default;
    virtual void onQiblaFound() = 0;
};

class ArQiblaController : public QObject {
    Q_OBJECT
public:
    static constexpr double kAlignEnterDeg = 3;
    static constexpr double kAlignExitDeg = 5;
    static constexpr double kSmoothingAlpha = 0.2;
    static constexpr qint64 kSustainMs = 1500;
    // Readings closer than this are not published (about 30 a second).
    static constexpr qint64 kMinPublishIntervalMs = 34;

    // `held` may be null (nothing is armed then).
    ArQiblaController(LocationManager& location, QiblaHeldSink* held, QObject* parent = nullptr);
    ~ArQiblaController() override;

    // Called once on each entry into alignment.
    std::function<void()> onAligned;

    // Asks for a fix when there is none and subscribes to the compass. A
    // second call does nothing.
    void start();
    void dispose();
    bool isStarted() const { return _started; }
    bool isDisposed() const { return _disposed; }

    const std::optional<ArReading>& reading() const { return _reading; }
    double qiblaBearing() const;
    std::optional<double> distanceKm() const { return _distanceKm; }
    double declinationDeg() const { return _declinationDeg; }
    bool gateCleared() const { return _gateCleared; }
    bool sustainTimerActive() const { return _sustainTimer.isActive(); }
    // The minimum heading change for a throttled publication, in degrees.
    double headingPublishDeg();

    // One compass event (public for tests).
    void handleEvent(const CompassEvent& event);

    // (qibla - heading) folded into (-180, 180].
    static double signedDelta(double heading, double qibla);
    // The alignment after an event: enter at |relDeg| <= 3, hold up to 5.
    static bool nextAligned(bool wasAligned, double relDeg);

signals:
    // A new reading was published.
    void readingChanged();
    // The distance to the Kaaba was resolved.
    void distanceChanged();

private:
    Task<void> _resolveLocationDerived();
    void _onHeadingLost();

    LocationManager& _location;
    QiblaHeldSink* _held;
    bool _started = false;
    bool _disposed = false;
    Subscription _subscription;
    std::optional<ArReading> _reading;
    std::optional<double> _distanceKm;
    double _declinationDeg = 0;
    std::optional<double> _smoothed;
    bool _aligned = false;
    std::optional<qint64> _lastPublishedAtMs; // monotonic
    std::optional<double> _headingPublishDeg;
    Timer _sustainTimer;
    bool _gateCleared = false;
    bool _resolving = false;
    std::optional<CompassEvent> _pending;
};

} // namespace zenvoro
