/*
 * Holds one simulated position, heading and authorisation and feeds them to the managers it
 * creates. A manager's start call sets its own flag and notifies the device, which replies with
 * signals on the managers: from timers for the prompt's answer, the first fix and the regular
 * heading samples, or directly when a value is set. Positions and headings go only to managers
 * that have started them, while services are on and access is authorised. Device and managers
 * refer to each other through QPointer, so either may be destroyed first.
 */
#include "watch/platform/simulated_watch_device.h"

#include <QtMath>
#include <cmath>

namespace zenvoro::watch {

SimulatedWatchDevice::SimulatedWatchDevice(QObject* parent) : QObject(parent)
{
    // Lets these types travel through queued signal connections.
    qRegisterMetaType<Coordinate>();
    qRegisterMetaType<HeadingSample>();
    qRegisterMetaType<LocationError>();
}

SimulatedWatchDevice::~SimulatedWatchDevice() = default;

LocationManager* SimulatedWatchDevice::createLocationManager(QObject* parent)
{
    auto* m = new SimulatedLocationManager(this, parent);
    // The list does not own the manager; the entry turns null when its parent deletes it.
    _managers.append(m);
    return m;
}

// Answers a copy of the live entries, so a handler may create a manager while a caller is looping.
// It may also destroy one, which is why the callers test each pointer again.
QList<QPointer<SimulatedLocationManager>> SimulatedWatchDevice::managers() const
{
    QList<QPointer<SimulatedLocationManager>> out;
    for (const auto& m : _managers)
        if (m)
            out.append(m);
    return out;
}

void SimulatedWatchDevice::setAuthorization(AuthorizationStatus s)
{
    const bool changedValue = s != _authorization;
    _authorization = s;
    if (!changedValue)
        return;
    for (const auto& m : managers())
        if (m)
            emit m->didChangeAuthorization();
}

void SimulatedWatchDevice::setServicesEnabled(bool on)
{
    if (on == _servicesEnabled)
        return;
    _servicesEnabled = on;
    // The switch has no signal of its own; a listener to this one has to read the services state
    // as well as the authorisation.
    for (const auto& m : managers())
        if (m)
            emit m->didChangeAuthorization();
}

void SimulatedWatchDevice::requestAuthorization()
{
    // Only an undecided authorisation prompts, and requests made while the prompt is open share
    // its single answer.
    if (_authorization != AuthorizationStatus::NotDetermined || _promptOpen)
        return;
    _promptOpen = true;
    Clock::instance().singleShot(this, kPromptAnswerMs, [this] {
        _promptOpen = false;
        // The answer is read when the timer fires, so setPromptAnswer still counts while the
        // prompt is open.
        setAuthorization(_promptAnswer == PromptAnswer::Allow ? AuthorizationStatus::AuthorizedWhenInUse
                                                              : AuthorizationStatus::Denied);
    });
}

void SimulatedWatchDevice::setPosition(Coordinate c)
{
    _position = c;
    emitLocation();
}

void SimulatedWatchDevice::setHeading(double degrees)
{
    // A NaN or infinity would leave NaN in the heading, and every later turn would keep it.
    if (!std::isfinite(degrees))
        return;
    // fmod keeps the sign of its first operand: turning by -5 from 2 gives -3, which becomes 357,
    // while 365 becomes 5.
    double h = std::fmod(degrees, 360.0);
    if (h < 0)
        h += 360.0;
    _heading = h;
    emit changed();
    emitHeading();
}

void SimulatedWatchDevice::setDisturbed(bool on)
{
    _disturbed = on;
    emit changed();
    emitHeading();
}

void SimulatedWatchDevice::failLocation()
{
    // Either kind of updating is enough, and authorisation is not consulted here.
    for (const auto& m : managers())
        if (m && (m->_location || m->_heading))
            emit m->didFailWithError({kCLErrorDomain, 0, QStringLiteral("The operation couldn't be completed. (kCLErrorDomain error 0.)")});
}

bool SimulatedWatchDevice::handleKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
        turn(-5);
        return true;
    case Qt::Key_Right:
        turn(5);
        return true;
    case Qt::Key_Down:
        turn(-1);
        return true;
    case Qt::Key_Up:
        turn(1);
        return true;
    case Qt::Key_M:
        toggleDisturbed();
        return true;
    case Qt::Key_F:
        failLocation();
        return true;
    default:
        return false;
    }
}

HeadingSample SimulatedWatchDevice::currentSample() const
{
    // The horizontal part of the earth's field points to magnetic north, which
    // the simulation puts at true north; a nearby magnet adds a fixed vector.
    const double r = qDegreesToRadians(_heading);
    HeadingSample s;
    s.trueHeading = _heading;
    s.x = 20.0 * std::cos(r);
    s.y = -20.0 * std::sin(r);
    // The horizontal part is 20 long, so z supplies the rest of 45: the root of 2025 - 400, about
    // 40.3. The undisturbed strength is thus the same at every heading.
    s.z = -std::sqrt(kEarthFieldMicroTesla * kEarthFieldMicroTesla - 400.0);
    if (_disturbed) {
        // 0.6 and 0.8 make a vector of length one, so this adds 114 and 152, a field of 190. At
        // heading 0 the total rises from 45 to about 207.
        s.x += kDisturbanceMicroTesla * 0.6;
        s.y += kDisturbanceMicroTesla * 0.8;
    }
    return s;
}

void SimulatedWatchDevice::managerStartedLocation(SimulatedLocationManager* m)
{
    QPointer<SimulatedLocationManager> guard(m);
    Clock::instance().singleShot(this, kFirstFixMs, [this, guard] {
        // The manager may be gone by now. The test matters twice over, since a null argument to
        // emitLocation means all managers.
        if (guard)
            emitLocation(guard);
    });
}

void SimulatedWatchDevice::managerStartedHeading(SimulatedLocationManager*)
{
    // One timer serves every manager; later starts find it running.
    if (!_headingTimer.isActive())
        _headingTimer.startPeriodic(kHeadingPeriodMs, [this] { emitHeading(); });
}

void SimulatedWatchDevice::emitHeading()
{
    const HeadingSample s = currentSample();
    for (const auto& m : managers())
        if (m && m->_heading && isAuthorized(_authorization) && _servicesEnabled)
            emit m->didUpdateHeading(s);
}

void SimulatedWatchDevice::emitLocation(SimulatedLocationManager* only)
{
    // With no position set, the first fix sends nothing; setPosition delivers one later to all
    // managers updating their location.
    if (!_position || !isAuthorized(_authorization) || !_servicesEnabled)
        return;
    for (const auto& m : managers())
        if (m && m->_location && (!only || m == only))
            emit m->didUpdateLocations({*_position});
}

SimulatedLocationManager::SimulatedLocationManager(SimulatedWatchDevice* device, QObject* parent)
    : LocationManager(parent), _device(device)
{
}

AuthorizationStatus SimulatedLocationManager::authorizationStatus() const
{
    return _device ? _device->authorization() : AuthorizationStatus::NotDetermined;
}

void SimulatedLocationManager::requestWhenInUseAuthorization()
{
    if (_device)
        _device->requestAuthorization();
}

void SimulatedLocationManager::startUpdatingLocation()
{
    _location = true;
    if (_device)
        _device->managerStartedLocation(this);
}

void SimulatedLocationManager::startUpdatingHeading()
{
    _heading = true;
    if (_device)
        _device->managerStartedHeading(this);
}

} // namespace zenvoro::watch
