#pragma once
// The simulated watch: one position, heading and magnetic field that every
// location manager reads, an authorisation that a simulated user answers, and
// keys to turn the watch. Start values come from the command line.
#include "runtime/clock.h"
#include "watch/platform/location_manager.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <optional>

namespace zenvoro::watch {

class SimulatedLocationManager;

class SimulatedWatchDevice : public QObject, public LocationService {
    Q_OBJECT
    Q_PROPERTY(double heading READ heading NOTIFY changed)
    Q_PROPERTY(bool disturbed READ disturbed NOTIFY changed)
public:
    // What the simulated user answers to the authorisation prompt.
    enum class PromptAnswer { Allow, Deny };
    static constexpr qint64 kPromptAnswerMs = 1000;
    static constexpr qint64 kFirstFixMs = 300;
    static constexpr qint64 kHeadingPeriodMs = 250;
    static constexpr double kEarthFieldMicroTesla = 45.0;
    static constexpr double kDisturbanceMicroTesla = 190.0;

    explicit SimulatedWatchDevice(QObject* parent = nullptr);
    ~SimulatedWatchDevice() override;

    // LocationService
    bool locationServicesEnabled() const override { return _servicesEnabled; }
    LocationManager* createLocationManager(QObject* parent) override;

    AuthorizationStatus authorization() const { return _authorization; }
    void setAuthorization(AuthorizationStatus s);
    void setServicesEnabled(bool on);
    void setPromptAnswer(PromptAnswer a) { _promptAnswer = a; }
    void requestAuthorization();

    std::optional<Coordinate> position() const { return _position; }
    void setPosition(Coordinate c);
    double heading() const { return _heading; }
    // Degrees; kept in 0..360.
    Q_INVOKABLE void setHeading(double degrees);
    Q_INVOKABLE void turn(double degrees) { setHeading(_heading + degrees); }
    bool disturbed() const { return _disturbed; }
    Q_INVOKABLE void setDisturbed(bool on);
    Q_INVOKABLE void toggleDisturbed() { setDisturbed(!_disturbed); }
    // Reports a location-service failure to every manager that is updating.
    Q_INVOKABLE void failLocation();
    // The keyboard: Left/Right turn 5 degrees, Up/Down 1 degree, M toggles a
    // strong magnetic field, F reports a location failure. Answers whether the
    // key was used.
    Q_INVOKABLE bool handleKey(int key);

    HeadingSample currentSample() const;

signals:
    void changed();

private:
    friend class SimulatedLocationManager;
    void managerStartedLocation(SimulatedLocationManager* m);
    void managerStartedHeading(SimulatedLocationManager* m);
    void emitHeading();
    void emitLocation(SimulatedLocationManager* only = nullptr);
    QList<QPointer<SimulatedLocationManager>> managers() const;

    QList<QPointer<SimulatedLocationManager>> _managers;
    AuthorizationStatus _authorization = AuthorizationStatus::NotDetermined;
    PromptAnswer _promptAnswer = PromptAnswer::Allow;
    bool _servicesEnabled = true;
    bool _promptOpen = false;
    std::optional<Coordinate> _position;
    double _heading = 0;
    bool _disturbed = false;
    Timer _headingTimer;
};

class SimulatedLocationManager : public LocationManager {
    Q_OBJECT
public:
    SimulatedLocationManager(SimulatedWatchDevice* device, QObject* parent);
    AuthorizationStatus authorizationStatus() const override;
    void requestWhenInUseAuthorization() override;
    void startUpdatingLocation() override;
    void startUpdatingHeading() override;
    bool updatingLocation() const { return _location; }
    bool updatingHeading() const { return _heading; }

private:
    friend class SimulatedWatchDevice;
    QPointer<SimulatedWatchDevice> _device;
    bool _location = false;
    bool _heading = false;
};

} // namespace zenvoro::watch
