/*
 * Answers permission checks from plain fields and plays out a prompt without any user. A request
 * first notes its name in `prompts`, then either fails or stores the scripted answer as the
 * current status and returns it, so a later check sees what the prompt decided. Location takes its
 * answers from a list, while notifications and tracking each have one fixed answer.
 */
#pragma once
// A permissions platform whose answers a test sets, counting the prompts.
#include "lib/platform/permissions_platform.h"

#include <QStringList>
#include <stdexcept>

namespace zenvoro::testing {

class FakePermissions : public PermissionsPlatform {
public:
    LocationPermission location = LocationPermission::denied;
    // The answer of the next location prompts (the last one repeats).
    QList<LocationPermission> locationAnswers{LocationPermission::whileInUse};
    // While set, a location request fails and leaves both `location` and `locationAnswers` as they
    // were, so the scripted answers are still there once it is cleared.
    bool locationRequestFails = false;
    NotificationPermissionStatus notifications = NotificationPermissionStatus::notDetermined;
    NotificationPermissionStatus notificationAnswer = NotificationPermissionStatus::authorized;
    bool notificationRequestFails = false;
    TrackingStatus tracking = TrackingStatus::notDetermined;
    TrackingStatus trackingAnswer = TrackingStatus::authorized;
    QStringList prompts;

    Task<LocationPermission> checkLocationPermission() override { return Task<LocationPermission>::fromValue(location); }
    Task<LocationPermission> requestLocationPermission() override
    {
        // Noted before the failure test, so a prompt that fails is counted too.
        prompts << QStringLiteral("location");
        if (locationRequestFails)
            return Task<LocationPermission>::fromError(std::make_exception_ptr(std::runtime_error("prompt failed")));
        // With answers {denied, whileInUse} the first request takes denied off the list, and the
        // second and later ones find a single entry and return whileInUse. The list must hold at
        // least one entry, since first() needs one.
        location = locationAnswers.size() > 1 ? locationAnswers.takeFirst() : locationAnswers.first();
        return Task<LocationPermission>::fromValue(location);
    }
    Task<NotificationPermissionStatus> notificationPermissionStatus() override
    {
        return Task<NotificationPermissionStatus>::fromValue(notifications);
    }
    Task<NotificationPermissionStatus> requestNotificationPermission() override
    {
        prompts << QStringLiteral("notifications");
        if (notificationRequestFails)
            return Task<NotificationPermissionStatus>::fromError(std::make_exception_ptr(std::runtime_error("push down")));
        notifications = notificationAnswer;
        return Task<NotificationPermissionStatus>::fromValue(notifications);
    }
    Task<TrackingStatus> trackingStatus() override { return Task<TrackingStatus>::fromValue(tracking); }
    Task<TrackingStatus> requestTrackingAuthorization() override
    {
        prompts << QStringLiteral("tracking");
        tracking = trackingAnswer;
        return Task<TrackingStatus>::fromValue(tracking);
    }
};

} // namespace zenvoro::testing
