/*
 * Connects the location and session signals to state that views read back after changed(). A fix
 * sets the bearing and later heading samples are compared with it, so the found state needs a fix
 * first. Questions to the phone share requestCount, _requestInFlight and requestTimer: a valid
 * answer clears the count, a failure starts the retry timer, and a new activation or announcement
 * counts afresh. Once kWatchCompassSelectedKey is set in the app group's defaults, the design
 * counts as the watch's own and the phone is no longer asked.
 */
#include "watch/compass_manager.h"
#include "runtime/log.h"
#include "watch/platform/user_defaults.h"
#include "watch/qibla_math.h"
#include "watch/watch_keys.h"

#include <QCborValue>
#include <cmath>
#include <utility>

namespace zenvoro::watch {

CompassManager::CompassManager(LocationService& locations, Haptics* haptics, WatchSession* session, QObject* parent)
    : QObject(parent), _session(session), _haptics(haptics)
{
    _locationManager = locations.createLocationManager(this);
    setupLocationManager();
    // Must come before setupSession(): that call activates the session, and its completion handler
    // uses _eventLog.
    _eventLog.setSession(session);
    setupSession();
}

CompassManager::~CompassManager() = default;

// --- location -------------------------------------------------------------

void CompassManager::setupLocationManager()
{
    LocationManager* m = _locationManager;
    // Handlers are connected before permission is asked or updates start, so a signal sent during
    // those calls is not lost.
    connect(m, &LocationManager::didChangeAuthorization, this, [this, m] { handleAuthorizationChange(m); });
    connect(m, &LocationManager::didUpdateLocations, this, &CompassManager::didUpdateLocations);
    connect(m, &LocationManager::didUpdateHeading, this, &CompassManager::didUpdateHeading);
    connect(m, &LocationManager::didFailWithError, this, &CompassManager::didFailWithError);
    m->setDesiredAccuracyBest();
    m->setDistanceFilterNone();
    const AuthorizationStatus status = m->authorizationStatus();
    if (isAuthorized(status)) {
        m->startUpdatingLocation();
        m->startUpdatingHeading();
    } else if (status == AuthorizationStatus::NotDetermined) {
        // Updates are not started here; handleAuthorizationChange() starts them once the user has
        // agreed.
        m->requestWhenInUseAuthorization();
    } else {
        setLocationError(QStringLiteral("Location access is required for the compass to work."));
    }
}

// NotDetermined matches neither branch and leaves everything as it was. The authorized branch is
// the one place that clears _locationError.
void CompassManager::handleAuthorizationChange(LocationManager* manager)
{
    const AuthorizationStatus status = manager->authorizationStatus();
    if (status == AuthorizationStatus::Denied || status == AuthorizationStatus::Restricted) {
        setLocationError(QStringLiteral("Location access denied. Please enable location services in Settings."));
    } else if (isAuthorized(status)) {
        _locationManager->startUpdatingLocation();
        _locationManager->startUpdatingHeading();
        setLocationError(std::nullopt);
    }
}

void CompassManager::didUpdateLocations(const QList<Coordinate>& locations)
{
    // An empty batch keeps the previous fix and bearing.
    if (locations.isEmpty())
        return;
    _userCoordinate = locations.last();
    // The found state is not re-tested here; it waits for the next heading sample, while
    // overlayActive() uses the new bearing at its next read.
    _kaabaInitDegree = QiblaMath::bearing(*_userCoordinate, kaabaCoordinate);
    emit changed();
}

void CompassManager::didUpdateHeading(const HeadingSample& sample)
{
    // A negative true heading is the platform's "no valid heading": it must
    // not turn the dial nor count as pointing at the qibla.
    const bool validHeading = QiblaMath::isValidHeading(sample.trueHeading);
    if (validHeading)
        _heading = sample.trueHeading;
    _headingValid = validHeading;

    // Length of the field vector, independent of how the watch is held. For x=100, y=100, z=50 it
    // is sqrt(22500) = 150, which is not above the threshold and so counts as undisturbed.
    const double strength = std::sqrt(sample.x * sample.x + sample.y * sample.y + sample.z * sample.z);
    _fieldStrengthLog.write(QStringLiteral("Magnetic Field Strength: ") + QString::number(strength));
    if (strength > magneticFieldThreshold) {
        // Logged only on the step from undisturbed to disturbed. Further strong samples add no
        // event until one at or below the threshold has reset the flag.
        if (!_isMagneticFieldDisturbed) {
            _eventLog.logEvent(kEventPermissionIssue);
            log::d(QStringLiteral("Watch: Manyetik alan bozulması nedeniyle watch_permission_issue eventi gönderildi"));
        }
        _isMagneticFieldDisturbed = true;
    } else {
        _isMagneticFieldDisturbed = false;
    }
    if (!validHeading) {
        // Without a heading nothing says the watch still points at the qibla:
        // the found state ends (no haptic) and returns with the next valid
        // sample that points there.
        _isKaabaDirectionFound = false;
        emit changed();
        return;
    }
    // Sent before the qibla test, so the dial turns even while there is no fix.
    emit changed();

    // Until the first fix _kaabaInitDegree is still 0.0, and the test below would take north for
    // the qibla.
    if (!_userCoordinate)
        return;
    if (!QiblaMath::isPointing(_heading, _kaabaInitDegree)) {
        if (_isKaabaDirectionFound) {
            _isKaabaDirectionFound = false;
            emit changed();
        }
        return;
    }
    // Already found: holding the watch in place must not repeat the haptic with each sample.
    if (_isKaabaDirectionFound)
        return;
    _isKaabaDirectionFound = true;
    emit changed();
    // The event goes out once in this object's life, since the flag is not reset; the haptic plays
    // each time the direction is found again.
    if (!qiblaSuccessEventSent) {
        _eventLog.logEvent(kEventQiblaSuccess);
        qiblaSuccessEventSent = true;
        log::d(QStringLiteral("Watch: Kıble başarı eventi ilk kez gönderildi"));
    }
    if (_haptics)
        _haptics->play(HapticType::Success);
}

void CompassManager::didFailWithError(const LocationError& error)
{
    // Errors from other domains trigger no restart.
    if (error.domain != kCLErrorDomain)
        return;
    Clock::instance().singleShot(this, kLocationRestartMs, [this] {
        _locationManager->startUpdatingLocation();
        _locationManager->startUpdatingHeading();
    });
}

void CompassManager::setLocationError(std::optional<QString> text)
{
    _locationError = std::move(text);
    emit changed();
}

bool CompassManager::overlayActive() const { return _headingValid && QiblaMath::isPointing(_heading, _kaabaInitDegree); }

// --- dial design ----------------------------------------------------------

void CompassManager::setupSession()
{
    if (_session) {
        connect(_session, &WatchSession::activationDidComplete, this, &CompassManager::activationDidComplete);
        connect(_session, &WatchSession::reachabilityDidChange, this, &CompassManager::sessionReachabilityDidChange);
        connect(_session, &WatchSession::didReceiveMessage, this, &CompassManager::didReceiveMessage);
        // Activated only after the connections above, so its completion reaches
        // activationDidComplete(), which sends the first question.
        _session->activate();
    }
    UserDefaults defaults(kAppGroupSuite);
    // Without the flag a stored index is ignored and the dial starts at design 0, until the phone
    // answers.
    if (defaults.boolean(kWatchCompassSelectedKey)) {
        const qint64 stored = defaults.integer(kWatchCompassKey);
        if (isValidDesign(stored))
            setSelectedCompass(int(stored));
        else
            log::console(QStringLiteral("Watch: stored dial design %1 is not a design; keeping %2").arg(stored).arg(_selectedCompass));
    }
}

// Also runs for the phone's answers. Going from 2 to 5 stores 5 and sets the selected flag, which
// ends the questions to the phone; assigning 5 again only emits changed() and stores nothing.
void CompassManager::setSelectedCompass(int index)
{
    if (!isValidDesign(index)) {
        log::console(QStringLiteral("Watch: dial design %1 refused").arg(index));
        emit changed(); // views bound to the old value snap back
        return;
    }
    const int previous = _selectedCompass;
    _selectedCompass = index;
    emit changed();
    if (index == previous)
        return;
    UserDefaults defaults(kAppGroupSuite);
    defaults.setInteger(kWatchCompassKey, index);
    defaults.setBoolean(kWatchCompassSelectedKey, true);
}

void CompassManager::setLoading(bool on)
{
    _isLoadingPhoneCompass = on;
    emit changed();
}

void CompassManager::requestCurrentCompass()
{
    const bool ownDesign = UserDefaults(kAppGroupSuite).boolean(kWatchCompassSelectedKey);
    // Three questions may go out without a valid answer. If each fails, the third failure still
    // starts the timer, and the fourth call finds requestCount at 3 and only ends the loading
    // state.
    if (ownDesign || requestCount >= maxRequestCount || !_session || !_session->isReachable()) {
        setLoading(false);
        return;
    }
    if (_requestInFlight)
        return; // one question at a time: its answer (or failure) says what comes next
    setLoading(true);
    ++requestCount;
    // Set before sending: a handler that ran during sendMessage() would clear it, and setting it
    // afterwards would block later questions.
    _requestInFlight = true;
    // A handler may run after this object is gone; the QPointer then reads null and the handler
    // returns.
    QPointer<CompassManager> self(this);
    QCborMap message;
    message.insert(kMsgRequest, kMsgGetCurrentCompass);
    _session->sendMessage(
        message,
        [self](const QCborMap& reply) {
            if (!self)
                return;
            // Cleared before anything else, because the repeated question below would otherwise
            // stop at the in-flight check.
            self->_requestInFlight = false;
            if (std::exchange(self->_changedWhileAsking, false)) {
                // The phone may have answered with the design it had before
                // the change it announced since: that one would be taken
                // (and kept as the watch's own) in place of the newer one.
                // Asked again, it answers with the design it has now.
                self->requestCurrentCompass();
                return;
            }
            const QCborValue v = reply.value(kMsgSelectedCompass);
            // A reply without an integer design starts no retry; the loading state then ends by
            // the timer below.
            if (!reply.isEmpty() && v.isInteger())
                self->applyDesignAnswer(v.toInteger());
        },
        [self](const QString&) {
            if (!self)
                return;
            self->_requestInFlight = false;
            self->_changedWhileAsking = false; // the retry asks for the design the phone has then
            self->startRequestTimer();
        });
    // Ends only the loading state. _requestInFlight stays set until a handler runs, so no second
    // question overlaps the first.
    Clock::instance().singleShot(this, kLoadingWaitMs, [this] { setLoading(false); });
}

void CompassManager::applyDesignAnswer(qint64 value)
{
    if (!isValidDesign(value)) {
        // Never shown nor stored; the wait ends by its own time-out.
        _notADesignLog.write(QStringLiteral("Watch: the phone answered dial design %1, which is not a design").arg(value));
        return;
    }
    // Set for a late answer too, so that pages appearing later in this activation do not ask
    // again.
    _answeredThisActivation = true;
    UserDefaults defaults(kAppGroupSuite);
    if (defaults.boolean(kWatchCompassSelectedKey)) {
        // The watch chose its own design while this answer was on its way.
        _lateAnswerLog.write(QStringLiteral("Watch: late dial design answer ignored"));
    } else {
        // If the dial shows 0 and the answer is 4, this call already stores 4 and the check below
        // writes nothing. If 4 is shown already, it stores nothing, and the check writes the key
        // when it is missing or different.
        setSelectedCompass(int(value));
        // The answer is kept as the phone's design; one that repeats what is
        // kept writes nothing (the phone may answer as often as it asks).
        if (!defaults.contains(kWatchCompassKey) || defaults.integer(kWatchCompassKey) != value)
            defaults.setInteger(kWatchCompassKey, value);
    }
    setLoading(false);
    requestCount = 0;
    requestTimer.cancel();
}

void CompassManager::startRequestTimer()
{
    // Keeps at most one retry pending, counted from the latest failure.
    requestTimer.cancel();
    requestTimer.start(kRetryMs, [this] { requestCurrentCompass(); });
}

void CompassManager::requestCurrentCompassOnAppear()
{
    if (_askedOnAppear || _answeredThisActivation)
        return;
    // Set before asking, since the request emits changed() and a listener could call back in.
    _askedOnAppear = true;
    requestCurrentCompass();
}

void CompassManager::appDidBecomeActive()
{
    _askedOnAppear = false;
    _answeredThisActivation = false;
    _eventLog.beginActivation();
}

void CompassManager::activationDidComplete(ActivationState state, const QString& error)
{
    if (!error.isEmpty() || state != ActivationState::Activated)
        return;
    _eventLog.sessionActivated();
    // A fresh activation gets its full three tries, whatever earlier failures used up.
    requestCount = 0;
    requestCurrentCompass();
}

void CompassManager::sessionReachabilityDidChange()
{
    // requestCount is not reset here, so a connection that comes and goes draws on the same three
    // tries.
    if (_session && _session->isReachable())
        requestCurrentCompass();
}

void CompassManager::didReceiveMessage(const QCborMap& message, const WatchSession::ReplyHandler& reply)
{
    if (!message.isEmpty() && message.contains(kMsgCompassChanged)) {
        const bool following = !UserDefaults(kAppGroupSuite).boolean(kWatchCompassSelectedKey);
        // Acknowledged at once with an empty map; the new design travels in the answer to a
        // separate question.
        if (reply)
            reply(QCborMap());
        if (following) {
            if (_requestInFlight)
                _changedWhileAsking = true;
            // Reset even while a question is out: with the count at 3, the repeat sent from the
            // reply handler would otherwise be refused.
            requestCount = 0;
            requestCurrentCompass();
        }
        return;
    }
    const QCborValue request = message.value(kMsgRequest);
    if (!message.isEmpty() && request.isString() && request.toString() == kMsgGetAllEvents) {
        _eventLog.answerGetAllEvents(reply);
        return;
    }
    // Unknown messages also get an empty reply, so the sender is not left waiting.
    if (reply)
        reply(QCborMap());
}

} // namespace zenvoro::watch
