#pragma once
// The simulated phone's permission and location-service switches, shared by
// the simulations that read them (position, permissions, system settings).
//
//   --set location_permission=granted|always|denied|denied_forever|ask
//         "ask": never decided; the first request shows the system prompt
//   --set location_service=on|off
//   --set notification_permission=granted|denied|ask      (default ask;
//         also push_authorization=not_determined|denied|authorized|provisional)
//   --set tracking=authorized|denied|restricted|not_supported|ask (default ask)
//         Like a phone, the simulation remembers the notification and tracking
//         decisions (a prompt's answer, a change in the settings) in the data
//         dir: on a later start they hold, whatever these start values say.
//   --set permission_script=location:denied_forever@3000,service:off@5000
//         changes made outside the app while it runs (the app is sent to the
//         background for the change and comes back); a time is MS after start
//         or EVENT[#N][+MS] (script_time.h)
//   --set after_settings=location:granted,service:on,notifications:granted
//         what the person changes in the system settings each time the app
//         opens them; the app goes to the background and comes back with
//         the change after settings_return_ms (default 1500)
#include "lib/platform/device_platform.h"
#include "lib/platform/links_platform.h"
#include "lib/platform/location_platform.h"
#include "lib/platform/permissions_platform.h"
#include "runtime/clock.h"

#include <QJsonObject>
#include <QObject>
#include <QStringList>

namespace zenvoro {
class Host;

} // namespace zenvoro

namespace zenvoro::host {

class SimulatedPlatform;

// Lets a simulation move the app between foreground and background, as a
// person leaving for the system settings would (sim_device implements it).
class SimLifecycleDriver {
public:
    virtual ~SimLifecycleDriver() = default;
    virtual void driveLifecycle(AppLifecycleState state) = 0;
};

class SimPermissionState : public QObject {
    Q_OBJECT
public:
    // The platform's one state, made from its options on first use.
    static SimPermissionState& of(SimulatedPlatform& platform, Host& host);

    LocationPermission location() const { return _location; }
    // The system still shows its prompt on a request (never decided, or
    // denied without "don't ask again").
    bool locationMayPrompt() const { return _locationMayPrompt; }
    void setLocation(LocationPermission p, bool mayPromptAgain, const QString& cause);

    bool serviceOn() const { return _serviceOn; }
    void setServiceOn(bool on, const QString& cause);

    NotificationPermissionStatus notifications() const { return _notifications; }
    void setNotifications(NotificationPermissionStatus s, const QString& cause);
    TrackingStatus tracking() const { return _tracking; }
    void setTracking(TrackingStatus s, const QString& cause);

    // The app opened a system settings page: logged by the link simulation;
    // the scripted change (if any) follows.
    void settingsOpened(SettingsPage page);
    qint64 settingsReturnMs() const { return _settingsReturnMs; }

signals:
    void locationChanged();
    void serviceChanged(bool on);

private:
    SimPermissionState(SimulatedPlatform& platform, Host& host);
    void _applyAfterSettings();
    void _apply(const QString& item, const QString& cause);
    void _scheduleScript(const QString& script);
    void _loadDecisions();
    void _storeDecisions() const;

    Host* _host;
    LocationPermission _location = LocationPermission::whileInUse;
    bool _locationMayPrompt = false;
    bool _serviceOn = true;
    NotificationPermissionStatus _notifications = NotificationPermissionStatus::notDetermined;
    TrackingStatus _tracking = TrackingStatus::notDetermined;
    // What the person decided on this simulated phone, kept in the data dir.
    QJsonObject _decided;
    QStringList _afterSettings;
    qint64 _settingsReturnMs = 1500;
    bool _away = false;
};

} // namespace zenvoro::host
