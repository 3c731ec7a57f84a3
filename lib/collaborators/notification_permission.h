#pragma once
// Asking for permission to show notifications.
namespace zenvoro {

class NotificationPermission {
public:
    virtual ~NotificationPermission() = default;
    virtual void requestNotificationPermission() = 0;
    // The system's prompt is on screen.
    virtual bool notificationPromptShowing() = 0;
};

} // namespace zenvoro
