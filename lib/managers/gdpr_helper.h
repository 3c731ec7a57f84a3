#pragma once
// The consent flow of start-up over the consent platform: asks whether
// consent information must be gathered, shows the consent form while consent
// stays required, records that consent has been answered, runs the
// app-tracking prompt and then calls the caller's completion. Start-up waits
// at most 5 s for the first answer; a form that is due never holds it.
#include "lib/platform/ads_platform.h"
#include "runtime/task.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace zenvoro {

struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
};

class GdprHelper : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kInitTimeoutMs = 5000;

    static GdprHelper& instance();
    // Tests: a fresh helper (flags cleared, no callbacks).
    static void resetForTests();

    static ConsentRequestParameters buildRequestParameters() { return {}; }

    // Answers within 5 s: nothing, or the error of a failed consent
    // information update. onDone runs once, when consent is settled.
    Task<std::optional<PlatformError>> init(std::function<void()> onDone);

    bool inProgress() const { return _inProgress; }
    bool lastFailed() const { return _lastFailed; }

    // Called when a consent information update or a consent form fails
    // (start-up installs its consent retry here).
    std::function<void()> onFlowFailed;
    // The app-tracking permission prompt, run before the flow completes
    // (installed by the permission helpers; none skips it).
    std::function<Task<void>()> trackingPrompt;

private:
    using Stage = std::shared_ptr<Completer<std::optional<PlatformError>>>;
    GdprHelper() = default;
    Task<void> _runFlow(Stage stage, std::function<void()> onDone);
    Task<void> _formStep(Stage stage, std::function<void()> onDone);
    Task<void> _complete(Stage stage, std::function<void()> onDone);
    void _fail(const Stage& stage, const PlatformError& error);
    static void _markAnswered();

    bool _inProgress = false;
    bool _lastFailed = false;
};

} // namespace zenvoro
