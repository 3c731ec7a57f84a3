#pragma once
// The app-wide "qibla found" state, fed by the compass page's and the map's
// found gates. Acts once per change: haptic pulse, the qibla_found event, an
// anomaly report when the compass is not to be trusted, the review-prompt
// trigger after 1.5 s of continuous found, and a deferred pause or restart of
// the magnetometer.
//
// When the compass sensor fails, found ends here for every page at once:
// the state and every gate attached to it forget the direction, whichever
// pages were built, and the next reading has to enter found afresh.
#include "runtime/clock.h"
#include "runtime/stream.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

namespace zenvoro {

class LocationManager;
class QiblaFoundGate;

class MaccaFound : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool found READ found NOTIFY changed)

public:
    static constexpr qint64 kRatingDelayMs = 1500;
    static constexpr qint64 kMagnetismDelayMs = 600;
    static constexpr qint64 kVibrationSpacingMs = 400;
    static constexpr double kVibrationPeakDeg = 10;
    static constexpr qint64 kEventSpacingMs = 5000;

    // locationManager may be null (its readings are then left out of reports,
    // and no sensor error reaches this state but through headingLost).
    explicit MaccaFound(LocationManager* locationManager = nullptr, QObject* parent = nullptr);
    ~MaccaFound() override;

    // Called after 1.5 s of continuous found instead of the review prompt's
    // RatingManager::onQiblaFound (tests).
    void setOnRatingTrigger(std::function<void()> f) { _onRatingTrigger = std::move(f); }
    void setLocationManager(LocationManager* lm);

    bool found() const { return _found; }

    // Applies a change of the found decision; true only when this call
    // vibrated (the caller then calls noteVibrated on its gate).
    bool isFound(bool found, double peakDelta);
    bool onMaccaFound(double peakDelta);
    // A gate that feeds this state: it forgets with it when the heading is
    // lost. Attached until the subscription ends.
    Subscription attachGate(QiblaFoundGate& gate);
    // The heading sensor failed (the location manager's compassFailed):
    // every attached gate forgets the direction and found ends, without a
    // pulse or an event. The next reading then enters found only inside the
    // gates' entry margin.
    void headingLost();
    int attachedGateCount() const { return int(_gates.size()); }
    Q_INVOKABLE void dispose();

    bool ratingTimerActive() const { return _ratingTimer.isActive(); }
    bool magnetismTimerActive() const { return _magnetismTimer.isActive(); }
    std::optional<bool> appliedMagnetismFound() const { return _appliedMagnetismFound; }

signals:
    void changed();

private:
    LocationManager* _locationManager() const;
    void _reportFoundWhileUnreliable();
    void _scheduleMagnetismForFound(bool found);

    QPointer<LocationManager> _locationManagerRef;
    QMetaObject::Connection _compassFailed;
    std::vector<QiblaFoundGate*> _gates;
    std::function<void()> _onRatingTrigger;
    bool _found = false;
    std::optional<qint64> _lastQiblaFoundEventAt;
    Timer _ratingTimer;
    Timer _magnetismTimer;
    std::optional<bool> _appliedMagnetismFound;
    std::optional<qint64> _lastVibrationAt;
};

} // namespace zenvoro
