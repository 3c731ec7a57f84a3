#pragma once
// Keeps the analytics user property push_optin equal to the notification
// authorisation, refreshes it and the push registration whenever the app
// comes back to the foreground, and reports the notification page's prompt
// and the system's answer.
#include "runtime/stream.h"
#include "runtime/task.h"

#include <QObject>
#include <memory>

namespace zenvoro {

class PushOptinManager : public QObject {
    Q_OBJECT
public:
    static PushOptinManager& instance();
    static void resetForTests();

    // Observes the app's lifecycle (once), then syncs the user property.
    Task<void> init();
    // push_optin = "true" when authorised (provisional gives "false"); a
    // failure to read the authorisation keeps the last value.
    Task<void> syncOptinUserProperty();

    void trackPromptShown();
    void trackPromptResult(bool accepted);
    void trackSystemResult(bool granted);

private:
    PushOptinManager() = default;
    bool _observing = false;
    Subscription _lifecycle;
};

} // namespace zenvoro
