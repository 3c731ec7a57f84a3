#pragma once
// The app-wide "qibla found" state, fed by the compass page's and the map's
// found gates. Acts once per change: haptic pulse, the qibla_found event, an
// anomaly report when the compass is not to be trusted, the review-prompt
// trigger after 1.5 s of continuous found, and a deferred pause or restart of
// the magnetometer.
#include "runtime/clock.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

namespace zenvoro {

class LocationManager;

class MaccaFound : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool found READ found NOTIFY changed)

public:
    static constexpr qint64 kRatingDelayMs = 1500;
    static constexpr qint64 kMagnetismDelayMs = 600;
    static constexpr qint64 kVibrationSpacingMs = 400;
    static constexpr double kVibrationPeakDeg = 10;
    static constexpr qint64 kEventSpacingMs = 5000;

    // locationManager may be null (its readings are then left out of reports).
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
    std::function<void()> _onRatingTrigger;
    bool _found = false;
    std::optional<qint64> _lastQiblaFoundEventAt;
    Timer _ratingTimer;
    Timer _magnetismTimer;
    std::optional<bool> _appliedMagnetismFound;
    std::optional<qint64> _lastVibrationAt;
};

} // namespace zenvoro
