#pragma once
// Push messaging of the cloud backend as the app uses it: the message whose
// tap started the app, messages arriving in the foreground, taps that bring
// the running app to the front, a handler for messages while in the
// background, the system's foreground presentation, the push token with its
// refreshes, and the notification authorisation with its system prompt.
// Every call may fail (the task ends with an exception).
#include "runtime/stream.h"
#include "runtime/task.h"

#include <QMap>
#include <QString>
#include <functional>
#include <optional>

namespace zenvoro {

struct PushMessage {
    QString messageId;             // may be empty
    QMap<QString, QString> data;   // the payload's data keys
};

enum class PushAuthorization { notDetermined, denied, authorized, provisional };

class PushMessagingPlatform {
public:
    virtual ~PushMessagingPlatform() = default;
    // The message whose tap started the app, once per run; nothing otherwise.
    virtual Task<std::optional<PushMessage>> initialMessage() = 0;
    // Messages that arrive while the app is in the foreground.
    virtual Stream<PushMessage> foregroundMessages() = 0;
    // Taps on a message that bring the running app to the front.
    virtual Stream<PushMessage> openedMessages() = 0;
    // Runs for messages that arrive while the app is in the background.
    virtual void setBackgroundHandler(std::function<void(const PushMessage&)> handler) = 0;
    // Whether the system shows an alert, a badge or a sound for a message that
    // arrives while the app is in the foreground.
    virtual Task<void> setForegroundPresentationOptions(bool alert, bool badge, bool sound) = 0;
    // The current push token; nothing while the platform has none.
    virtual Task<std::optional<QString>> token() = 0;
    // Each new token the platform issues.
    virtual Stream<QString> tokenRefreshes() = 0;
    // The notification authorisation, without asking.
    virtual Task<PushAuthorization> authorization() = 0;
    // Asks for alert, badge and sound; the system prompt shows only while the
    // user never decided. Answers the authorisation after the prompt.
    virtual Task<PushAuthorization> requestPermission() = 0;
};

} // namespace zenvoro
