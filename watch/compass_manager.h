#pragma once
// The watch's one model object: turns location fixes and heading samples into
// the qibla bearing, the alignment state with its success haptic and the
// magnetic-field warning; holds the dial design with its sync to the phone
// over the watch session; and owns the usage-event log.
#include "runtime/clock.h"
#include "runtime/repeated_line.h"
#include "watch/platform/haptics.h"
#include "watch/platform/location_manager.h"
#include "watch/platform/watch_session.h"
#include "watch/watch_event_log.h"

#include <QObject>
#include <QPointer>
#include <optional>

namespace zenvoro::watch {

class CompassManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(double heading READ heading NOTIFY changed)
    Q_PROPERTY(double kaabaInitDegree READ kaabaInitDegree NOTIFY changed)
    Q_PROPERTY(bool isKaabaDirectionFound READ isKaabaDirectionFound NOTIFY changed)
    Q_PROPERTY(bool isMagneticFieldDisturbed READ isMagneticFieldDisturbed NOTIFY changed)
    Q_PROPERTY(bool isLoadingPhoneCompass READ isLoadingPhoneCompass NOTIFY changed)
    Q_PROPERTY(int selectedCompass READ selectedCompass WRITE setSelectedCompass NOTIFY changed)
    Q_PROPERTY(QString locationError READ locationError NOTIFY changed)
    // The dial's state overlay: the same tolerance as the alignment, decided
    // from the two published angles alone (no test for a fix). Neutral while
    // the platform reports no valid true heading.
    Q_PROPERTY(bool overlayActive READ overlayActive NOTIFY changed)
    // False from a sample without a valid true heading until the next valid
    // one; the dial then stays at the last valid heading.
    Q_PROPERTY(bool headingValid READ headingValid NOTIFY changed)
public:
    static constexpr qint64 maxRequestCount = 3;
    static constexpr double magneticFieldThreshold = 150.0;
    static constexpr qint64 kLoadingWaitMs = 5000;
    static constexpr qint64 kRetryMs = 2000;
    static constexpr qint64 kLocationRestartMs = 1000;

    // session: nullptr when the device supports no watch session.
    CompassManager(LocationService& locations, Haptics* haptics, WatchSession* session, QObject* parent = nullptr);
    ~CompassManager() override;

    double heading() const { return _heading; }
    double kaabaInitDegree() const { return _kaabaInitDegree; }
    bool isKaabaDirectionFound() const { return _isKaabaDirectionFound; }
    bool isMagneticFieldDisturbed() const { return _isMagneticFieldDisturbed; }
    bool isLoadingPhoneCompass() const { return _isLoadingPhoneCompass; }
    int selectedCompass() const { return _selectedCompass; }
    // Any assignment runs the change rule; an index outside 0..8 is refused.
    void setSelectedCompass(int index);
    QString locationError() const { return _locationError.value_or(QString()); }
    bool overlayActive() const;
    bool headingValid() const { return _headingValid; }
    bool hasLocationError() const { return _locationError.has_value(); }
    std::optional<Coordinate> userCoordinate() const { return _userCoordinate; }
    qint64 requests() const { return requestCount; }
    bool retryPending() const { return requestTimer.isActive(); }
    WatchSession* session() const { return _session; }
    LocationManager* locationManager() const { return _locationManager; }

    WatchEventLog& eventLog() { return _eventLog; }
    Q_INVOKABLE void logEvent(const QString& name) { _eventLog.logEvent(name); }
    Q_INVOKABLE void sendAllEvents() { _eventLog.sendAllEvents(); }
    Q_INVOKABLE void trackAppOpen() { _eventLog.trackAppOpen(); }

    Q_INVOKABLE void requestCurrentCompass();
    void startRequestTimer();
    // The compass pages appeared: ask the phone at most once per activation,
    // and not at all once the phone has answered in this activation, so the
    // pages and the wait spinner cannot keep taking turns.
    void requestCurrentCompassOnAppear();
    // The app became active (also at start): the next page appearance may ask
    // again and counts a new app open.
    void appDidBecomeActive();

signals:
    void changed();

private:
    void setupLocationManager();
    void handleAuthorizationChange(LocationManager* manager);
    void didUpdateLocations(const QList<Coordinate>& locations);
    void didUpdateHeading(const HeadingSample& sample);
    void didFailWithError(const LocationError& error);

    void setupSession();
    void activationDidComplete(ActivationState state, const QString& error);
    void sessionReachabilityDidChange();
    void didReceiveMessage(const QCborMap& message, const WatchSession::ReplyHandler& reply);
    void applyDesignAnswer(qint64 value);
    void setLoading(bool on);
    void setLocationError(std::optional<QString> text);

    // Fields of the design, in declared order.
    LocationManager* _locationManager = nullptr;
    QPointer<WatchSession> _session;
    Timer requestTimer;
    qint64 requestCount = 0;
    bool qiblaSuccessEventSent = false;
    double _heading = 0.0;
    bool _headingValid = true;
    double _kaabaInitDegree = 0.0;
    bool _isKaabaDirectionFound = false;
    bool _isMagneticFieldDisturbed = false;
    bool _isLoadingPhoneCompass = false;
    int _selectedCompass = 0;
    Coordinate kaabaCoordinate{21.4225, 39.8262};
    std::optional<Coordinate> _userCoordinate;
    std::optional<QString> _locationError;

    Haptics* _haptics = nullptr;
    WatchEventLog _eventLog;
    bool _requestInFlight = false;
    // The phone announced a change of design while a question was out: its
    // answer may be older than the change.
    bool _changedWhileAsking = false;
    bool _askedOnAppear = false;
    bool _answeredThisActivation = false;
    // Each "compassChanged" from the phone asks for its design again: the
    // lines its answers cause come at its pace, at most once a minute each.
    log::RepeatedLine _notADesignLog{log::Level::Console};
    log::RepeatedLine _lateAnswerLog{log::Level::Developer};
    // Samples come several times a second for as long as the app runs.
    log::RepeatedLine _fieldStrengthLog{log::Level::Developer};
};

} // namespace zenvoro::watch
