#pragma once
// The app's position, location permission and service state, the one compass
// event stream that every heading consumer listens to, the compass page's
// heading filter, the qibla bearing and the compass sensor's health.
#include "lib/collaborators/location_permission_helper.h"
#include "lib/collaborators/navigator.h"
#include "lib/collaborators/quick_actions.h"
#include "lib/managers/full_screen_ads.h"
#include "lib/models/position.h"
#include "lib/platform/compass_platform.h"
#include "lib/platform/location_platform.h"
#include "runtime/clock.h"
#include "runtime/stream.h"
#include "runtime/task.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

namespace zenvoro {

// The Kaaba in Mecca: the one constant behind the qibla bearing and the map's
// Kaaba marker.
inline constexpr Position kKaabaPosition{21.422522, 39.826181};

enum class SensorQuality { good, poor, none };
QString sensorQualityName(SensorQuality q);

class LocationManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(double latitude READ latitude NOTIFY changed)
    Q_PROPERTY(double longitude READ longitude NOTIFY changed)
    Q_PROPERTY(double degreeOfQibla READ degreeOfQibla NOTIFY changed)
    Q_PROPERTY(bool hasFix READ hasFix NOTIFY changed)
    Q_PROPERTY(bool hasPosition READ hasPosition NOTIFY changed)
    Q_PROPERTY(bool isFetching READ isFetching NOTIFY changed)
    Q_PROPERTY(bool permissionGranted READ permissionGranted NOTIFY changed)
    Q_PROPERTY(QString permission READ permissionName NOTIFY changed)
    Q_PROPERTY(bool serviceEnabled READ serviceEnabled NOTIFY changed)
    Q_PROPERTY(bool locateMeEnabled READ locateMeEnabled NOTIFY changed)
    Q_PROPERTY(bool isAccuracyUnreliable READ isAccuracyUnreliable NOTIFY changed)
    Q_PROPERTY(double declination READ declination NOTIFY changed)

public:
    static constexpr double kMinMoveMetres = 10;
    static constexpr double kHeadingFilterWeight = 0.5;
    static constexpr qint64 kLocateMeCooldownMs = 7000;
    static constexpr qint64 kOnboardingNavigationDelayMs = 200;

    using PermissionCallback = LocationPermissionHelper::Callback;
    static LocationPermissionHelper* defaultPermissionHelper();

    // What the manager needs of the rest of the app, handed over by the app
    // root: the permission helper, the navigator and the ads of the
    // onboarding steps, and whether a quick action launched the app.
    struct Collaborators {
        // Asks the platform directly until the root hands over another.
        LocationPermissionHelper* permissionHelper = defaultPermissionHelper();
        Navigator* navigator = nullptr;
        FullScreenAds* fullScreenAds = nullptr;
        QuickActions* quickActions = nullptr;
        // Names of the unset ones.
        QStringList missing() const;
    };

    explicit LocationManager(QObject* parent = nullptr);
    ~LocationManager() override;

    void setCollaborators(const Collaborators& c) { _c = c; }
    const Collaborators& collaborators() const { return _c; }

    // --- position, permission, service -------------------------------------
    void listenLocationService();
    Task<void> checkServiceStatus();
    Task<bool> checkPermission();
    Task<bool> requestLocationPermission(bool kullaniciJesti = false);
    Task<void> updateLocation();
    static LocationSettings buildLocationSettings(int distanceFilter);
    Task<void> getLocation(std::optional<Position> given = std::nullopt);
    Task<void> getQuickLocation();
    Task<void> ensureLocationForAr();
    Task<void> refreshOnMapEntry();
    Q_INVOKABLE void dispose();

    double degreeOfQibla() const;
    Position position() const { return _position; }
    double latitude() const { return _position.latitude; }
    double longitude() const { return _position.longitude; }
    bool hasFix() const { return _hasFix; }
    // A position given by the platform in this run (not a stored one).
    bool hasFixFromThisRun() const { return _fixFromThisRun; }
    // The position is the user's: a fix of this run or the stored position.
    // Until then it is the Kaaba, whose bearing (0) means nothing.
    bool hasPosition() const { return _hasFix || _positionFromStore; }
    bool isFetching() const { return _isFetching; }
    bool permissionGranted() const { return _permissionGranted; }
    LocationPermission permission() const { return _permission; }
    QString permissionName() const { return locationPermissionName(_permission); }
    bool serviceEnabled() const { return _serviceEnabled; }
    bool locateMeEnabled() const { return _locateMeEnabled; }
    double declination() const { return _declination; }
    bool hasPositionSubscription() const { return _positionSubscription.isActive(); }
    bool isPositionSubscriptionPaused() const { return _positionPaused; }
    int firstOpenSplashInterstitialStatus() const { return _firstOpenSplashInterstitialStatus; }

    // --- compass --------------------------------------------------------------
    // The one compass stream, shared by the compass page, the map and the AR
    // view; the sensor runs while anyone listens.
    Stream<CompassEvent> compassEvents() const { return _compassController.stream(); }
    double filterHeading(double heading);
    Q_INVOKABLE void resetHeadingFilter() { _filteredHeading.reset(); }
    std::optional<double> filteredHeading() const { return _filteredHeading; }
    // The compass sensor's error when no reading has come since it: a page
    // that starts listening after the error still shows it.
    std::optional<StreamError> compassError() const { return _compassError; }

    // --- compass health -------------------------------------------------------
    void trackCompassAnomalies(const CompassEvent& event);
    // Starts the no-event watchdog: no tracked event within 20 s marks the
    // sensor quality as none.
    Task<void> isCompassAvailable();
    bool isAccuracyUnreliable() const { return _isAccuracyUnreliable; }
    bool isSeverelyUnreliable() const { return _isSeverelyUnreliable; }
    SensorQuality sensorQuality() const { return _sensorQuality; }
    bool sensorQualitySet() const { return _sensorQualitySet; }
    std::optional<CompassEvent> lastCompassEvent() const { return _lastCompassEvent; }
    bool compassWatchdogActive() const { return _compassCheckTimer.isActive(); }

    // --- onboarding steps -------------------------------------------------------
    // `page` is the calling page; navigation is skipped once it is destroyed.
    Task<void> locateMeButton(QObject* page);
    void locateMeButtonStatus();
    void continueAfterNotificationPermission(QObject* page);
    Task<void> navigateAfterLocateMe();
    Task<void> navigateHomeFromRationale();

    void notifyListeners() { emit changed(); }

signals:
    void changed();
    // The compass sensor reported an error: until its next reading nothing
    // points anywhere, and what was judged from the readings before it
    // (found, aligned, the turn to make) no longer holds. Emitted before the
    // error goes out on the compass stream.
    void compassFailed();

private:
    Task<void> _onServiceStatus(LocationServiceStatus status);
    Task<bool> _checkPermissionWithUtil();
    Task<void> _rereadPermission();
    void _onPermissionResult(LocationPermission permission, bool granted);
    void _onFix(const Position& fix);
    void _onPositionError(const StreamError& error);
    void _takePosition(const Position& p);
    Task<void> _refreshDeclination();
    void _relayCompassEvent(const CompassEvent& event);
    QString _onboardingRoute() const;

    void _updateCompassReliability(const CompassEvent& event);
    void _updateSevereUnreliability(double accuracy);
    void _updateSensorQuality(const CompassEvent& event);
    void _setSensorQuality(SensorQuality quality);
    void _detectRawHeadingAnomalies(std::optional<double> accuracy, double heading);
    void _clearRawAnomalyState();
    bool _appResumed() const;
    void _compassWatchdogTick();

    Collaborators _c;

    LocationPermission _permission = LocationPermission::unableToDetermine;
    bool _hasFix = false;
    bool _fixFromThisRun = false;
    bool _positionFromStore = false;
    bool _locateMeEnabled = true;
    bool _isFetching = false;
    bool _permissionGranted = false;
    bool _serviceEnabled = false;
    Position _position = kKaabaPosition;
    Subscription _positionSubscription;
    bool _positionPaused = false;
    Subscription _serviceStatusSubscription;
    int _firstOpenSplashInterstitialStatus = 0;
    std::optional<double> _filteredHeading;
    double _declination = 0;

    StreamController<CompassEvent> _compassController;
    Subscription _platformCompassSubscription;
    std::optional<StreamError> _compassError;
    quint64 _nextCompassSerial = 1;

    std::optional<CompassEvent> _lastCompassEvent;
    int _unreliableCount = 0;
    bool _isAccuracyUnreliable = false;
    std::optional<qint64> _reliabilityEpisodeStart;
    int _severeCount = 0;
    bool _isSeverelyUnreliable = false;
    SensorQuality _sensorQuality = SensorQuality::good;
    bool _sensorQualitySet = false;
    int _okCount = 0;
    int _badCount = 0;
    std::optional<qint64> _qualityStartedAt;
    Timer _compassCheckTimer;
    qint64 _compassCheckStartedAt = 0;
    std::optional<double> _lastRawHeading;
    std::optional<qint64> _lastRawHeadingAt;
    std::optional<double> _stuckReference;
    std::optional<qint64> _stuckReferenceAt;
    int _stuckCount = 0;
    bool _stuckReported = false;
    std::optional<qint64> _nullHeadingSince;
    bool _nullHeadingReported = false;
};

} // namespace zenvoro
