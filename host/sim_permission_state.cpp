/*
 * Holds one platform's simulated location, location-service, notification and tracking values, and
 * changes them as a person using the phone would. The constructor reads the start options, lets
 * stored decisions override them, then schedules the scripted steps. Scripted steps and changes
 * made on a visit to the system settings both pass through _apply, which parses the text and calls
 * a setter. The setters write an event only for a real change. Location and service changes are
 * then signalled, while notification and tracking changes are saved to the data directory.
 */
#include "host/sim_permission_state.h"
#include "host/events_log.h"
#include "host/script_time.h"
#include "host/simulated_platform.h"
#include "lib/platform/host.h"
#include "runtime/log.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace zenvoro::host {

namespace {

QString locationName(LocationPermission p) { return locationPermissionName(p); }

// Matching is exact and case-sensitive. "ask" is not accepted here because it also needs the
// prompt flag, which the constructor sets itself. A later "location:ask" step is therefore
// reported as unreadable.
std::optional<LocationPermission> parseLocation(const QString& v)
{
    if (v == QLatin1String("granted") || v == QLatin1String("while_in_use"))
        return LocationPermission::whileInUse;
    if (v == QLatin1String("always"))
        return LocationPermission::always;
    if (v == QLatin1String("denied"))
        return LocationPermission::denied;
    if (v == QLatin1String("denied_forever"))
        return LocationPermission::deniedForever;
    return std::nullopt;
}

std::optional<NotificationPermissionStatus> parseNotifications(const QString& v)
{
    if (v == QLatin1String("granted") || v == QLatin1String("authorized"))
        return NotificationPermissionStatus::authorized;
    if (v == QLatin1String("provisional"))
        return NotificationPermissionStatus::provisional;
    if (v == QLatin1String("denied"))
        return NotificationPermissionStatus::denied;
    if (v == QLatin1String("ask"))
        return NotificationPermissionStatus::notDetermined;
    return std::nullopt;
}

// Adds the push spelling "not_determined" to the words parseNotifications knows, so "granted" and
// "ask" work for the push option too.
std::optional<NotificationPermissionStatus> parsePushAuthorization(const QString& v)
{
    if (v == QLatin1String("not_determined"))
        return NotificationPermissionStatus::notDetermined;
    return parseNotifications(v);
}

std::optional<TrackingStatus> parseTracking(const QString& v)
{
    if (v == QLatin1String("authorized") || v == QLatin1String("granted"))
        return TrackingStatus::authorized;
    if (v == QLatin1String("denied"))
        return TrackingStatus::denied;
    if (v == QLatin1String("restricted"))
        return TrackingStatus::restricted;
    if (v == QLatin1String("not_supported"))
        return TrackingStatus::notSupported;
    if (v == QLatin1String("ask"))
        return TrackingStatus::notDetermined;
    return std::nullopt;
}

void writeChange(const QString& kind, const QString& state, const QString& cause)
{
    EventsLog::instance().write(QStringLiteral("permission"),
                                {{QStringLiteral("kind"), kind}, {QStringLiteral("state"), state}, {QStringLiteral("cause"), cause}});
}

} // namespace

// The state is a direct child of the platform, so the child list serves both as the lookup and as
// the owner. The host passed by the first caller is the one kept; later calls return the existing
// object and ignore theirs.
SimPermissionState& SimPermissionState::of(SimulatedPlatform& platform, Host& host)
{
    if (auto* s = platform.findChild<SimPermissionState*>(QString(), Qt::FindDirectChildrenOnly))
        return *s;
    auto* s = new SimPermissionState(platform, host);
    s->setParent(&platform);
    return *s;
}

SimPermissionState::SimPermissionState(SimulatedPlatform& platform, Host& host) : _host(&host)
{
    const HostOptions& o = platform.options();
    const QString perm = o.value(QStringLiteral("location_permission"));
    // "ask" has no enum value of its own: it is stored as denied with the prompt flag set. A plain
    // "denied" start gives the same pair, while "denied_forever" leaves the flag off, so requests
    // are refused without a prompt. An empty option keeps the whileInUse default.
    if (perm == QLatin1String("ask")) {
        _location = LocationPermission::denied;
        _locationMayPrompt = true;
    } else if (auto p = parseLocation(perm)) {
        _location = *p;
        _locationMayPrompt = *p == LocationPermission::denied;
    } else if (!perm.isEmpty()) {
        log::console(QStringLiteral("[Host] location_permission: cannot read \"%1\"").arg(perm));
    }
    // Only the exact word "off" turns the service off; a missing or different value leaves it on.
    _serviceOn = o.value(QStringLiteral("location_service")) != QLatin1String("off");
    // A readable notification_permission wins. push_authorization is looked at only when the first
    // is missing or unreadable, and it alone is trimmed and lower-cased before parsing.
    if (auto n = parseNotifications(o.value(QStringLiteral("notification_permission"))))
        _notifications = *n;
    else if (auto a = parsePushAuthorization(o.value(QStringLiteral("push_authorization")).trimmed().toLower()))
        _notifications = *a;
    if (auto t = parseTracking(o.value(QStringLiteral("tracking"))))
        _tracking = *t;
    // Must follow the start values, because a stored decision replaces them. Only notifications
    // and tracking are restored, so the location and service options take effect on every start.
    _loadDecisions();
    _afterSettings = o.value(QStringLiteral("after_settings")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    _settingsReturnMs = o.whole(QStringLiteral("settings_return_ms")).value_or(_settingsReturnMs);
    _scheduleScript(o.value(QStringLiteral("permission_script")));
}

void SimPermissionState::_scheduleScript(const QString& script)
{
    for (const QString& step : script.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // For "location:denied_forever@3000" the item is "location:denied_forever" and the time
        // text is "3000".
        const QString item = step.section(QLatin1Char('@'), 0, 0);
        const bool scheduled = runAtScriptTime(this, step.section(QLatin1Char('@'), 1), [this, item] {
            // The driver is looked up when the step runs, so it need not have been provided yet
            // when this object is constructed. Without one the change is still applied, just with
            // no trip to the background.
            auto* life = _host ? _host->get<SimLifecycleDriver>() : nullptr;
            if (life) {
                life->driveLifecycle(AppLifecycleState::Inactive);
                life->driveLifecycle(AppLifecycleState::Paused);
            }
            // Applied between Paused and Resumed, so code that rereads permissions on resume finds
            // the new value.
            _apply(item, QStringLiteral("script"));
            if (life)
                life->driveLifecycle(AppLifecycleState::Resumed);
        });
        // An unreadable time skips this step alone; the other steps are still scheduled.
        if (!scheduled)
            log::console(QStringLiteral("[Host] permission_script: cannot read \"%1\"; %2").arg(step, scriptTimeForm()));
    }
}

void SimPermissionState::setLocation(LocationPermission p, bool mayPromptAgain, const QString& cause)
{
    // Stored before the equality test because the flag can change while the permission does not.
    // After an "ask" start, the change "location:denied" keeps the value denied but turns further
    // prompts off, without an event or a signal.
    _locationMayPrompt = mayPromptAgain;
    if (_location == p)
        return;
    // The new value is in place before the signal, so a slot that calls location() reads the
    // changed permission.
    _location = p;
    writeChange(QStringLiteral("location"), locationName(p), cause);
    emit locationChanged();
}

void SimPermissionState::setServiceOn(bool on, const QString& cause)
{
    if (_serviceOn == on)
        return;
    _serviceOn = on;
    writeChange(QStringLiteral("location_service"), on ? QStringLiteral("on") : QStringLiteral("off"), cause);
    emit serviceChanged(on);
}

void SimPermissionState::setNotifications(NotificationPermissionStatus s, const QString& cause)
{
    // An unchanged value is neither logged nor saved. If the app started with "granted" from the
    // options, a later "notifications:granted" change writes no decision, and the option still
    // counts on the next start.
    if (_notifications == s)
        return;
    _notifications = s;
    writeChange(QStringLiteral("notifications"), notificationStatusName(s), cause);
    // Saved under the name that notificationsFromName compares against when loading. Renaming a
    // status makes older files unreadable for that entry.
    _decided.insert(QStringLiteral("notifications"), notificationStatusName(s));
    _storeDecisions();
}

void SimPermissionState::setTracking(TrackingStatus s, const QString& cause)
{
    if (_tracking == s)
        return;
    _tracking = s;
    writeChange(QStringLiteral("tracking"), trackingStatusName(s), cause);
    _decided.insert(QStringLiteral("tracking"), trackingStatusName(s));
    _storeDecisions();
}

namespace {
// An empty path means there is no data directory. Loading and storing both test for it and then do
// nothing, so decisions last only for the run.
QString decisionsPath(const Host* host)
{
    return host && !host->dataDir.isEmpty() ? QDir(host->dataDir).filePath(QStringLiteral("sim_permissions.json")) : QString();
}

std::optional<NotificationPermissionStatus> notificationsFromName(const QString& name)
{
    // Finds the status by comparing the name of each candidate, so no second table of names is
    // needed. A status left out of this list could be saved but not restored.
    for (auto s : {NotificationPermissionStatus::notDetermined, NotificationPermissionStatus::denied,
                   NotificationPermissionStatus::authorized, NotificationPermissionStatus::provisional})
        if (notificationStatusName(s) == name)
            return s;
    return std::nullopt;
}

std::optional<TrackingStatus> trackingFromName(const QString& name)
{
    for (auto s : {TrackingStatus::notDetermined, TrackingStatus::restricted, TrackingStatus::denied, TrackingStatus::authorized,
                   TrackingStatus::notSupported})
        if (trackingStatusName(s) == name)
            return s;
    return std::nullopt;
}
} // namespace

void SimPermissionState::_loadDecisions()
{
    QFile f(decisionsPath(_host));
    if (f.fileName().isEmpty() || !f.open(QIODevice::ReadOnly))
        return;
    // Malformed JSON gives an empty object, and the start values then stay as they are.
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    // The whole object is kept because _storeDecisions rewrites the complete file. Without this,
    // saving a new notification decision would lose a stored tracking decision.
    _decided = o;
    if (auto n = notificationsFromName(o.value(QStringLiteral("notifications")).toString()))
        _notifications = *n;
    if (auto t = trackingFromName(o.value(QStringLiteral("tracking")).toString()))
        _tracking = *t;
}

void SimPermissionState::_storeDecisions() const
{
    QFile f(decisionsPath(_host));
    if (f.fileName().isEmpty() || !f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    f.write(QJsonDocument(_decided).toJson(QJsonDocument::Compact));
}

void SimPermissionState::settingsOpened(SettingsPage)
{
    // With no scripted changes the app stays in the foreground. A second call during a visit is
    // ignored, since it would start another timer and resume the app twice.
    if (_afterSettings.isEmpty() || _away)
        return;
    // The person is in the system settings: the app is in the background
    // until they come back with their change.
    _away = true;
    auto* life = _host ? _host->get<SimLifecycleDriver>() : nullptr;
    if (life) {
        life->driveLifecycle(AppLifecycleState::Inactive);
        life->driveLifecycle(AppLifecycleState::Paused);
    }
    Clock::instance().singleShot(this, _settingsReturnMs, [this] {
        _away = false;
        // The changes come before Resumed, for the same reason as in a scripted step. The list is
        // not used up, so every visit applies it again.
        _applyAfterSettings();
        if (auto* l = _host ? _host->get<SimLifecycleDriver>() : nullptr)
            l->driveLifecycle(AppLifecycleState::Resumed);
    });
}

void SimPermissionState::_applyAfterSettings()
{
    for (const QString& item : _afterSettings)
        _apply(item, QStringLiteral("settings"));
}

void SimPermissionState::_apply(const QString& item, const QString& cause)
{
    const QString what = item.section(QLatin1Char(':'), 0, 0).trimmed();
    const QString value = item.section(QLatin1Char(':'), 1).trimmed();
    if (what == QLatin1String("location")) {
        if (auto p = parseLocation(value)) {
            // A change from the settings or the script counts as final: even "location:denied"
            // leaves no further prompt, unlike a denial given in the prompt itself.
            setLocation(*p, false, cause);
            return;
        }
    } else if (what == QLatin1String("service")) {
        // Any value other than "on" switches the service off, so a service item never reaches the
        // message at the end.
        setServiceOn(value == QLatin1String("on"), cause);
        return;
    } else if (what == QLatin1String("notifications")) {
        // "notifications:ask" is valid here: it returns the status to undecided, and the next
        // request can prompt again.
        if (auto n = parseNotifications(value)) {
            setNotifications(*n, cause);
            return;
        }
    } else if (what == QLatin1String("tracking")) {
        if (auto t = parseTracking(value)) {
            setTracking(*t, cause);
            return;
        }
    }
    log::console(QStringLiteral("[Host] cannot read the permission change \"%1\"").arg(item));
}

} // namespace zenvoro::host
