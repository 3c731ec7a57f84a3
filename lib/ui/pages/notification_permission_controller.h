#pragma once
// The notification permission page of the first run: reports the prompt, and
// on Allow asks the system before the onboarding goes on; on Not now it goes
// on at once. While a choice is being carried out the page is busy (a second
// tap does nothing) for at most 15 s.
#include "runtime/clock.h"
#include "runtime/task.h"

#include <QObject>
#include <memory>

namespace zenvoro {

// What the page hands its choices to; the app root installs the real steps.
class NotificationPageSteps {
public:
    virtual ~NotificationPageSteps() = default;
    // The system notification prompt and its report (granted registers the token).
    virtual Task<void> requestPermissionDirect() = 0;
    // The onboarding's next step (first-open interstitial, calibration or home).
    virtual void continueAfterNotificationPermission(QObject* page) = 0;
};

class NotificationPermissionController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    static constexpr qint64 kBusyMs = 15000;

    explicit NotificationPermissionController(QObject* parent = nullptr);
    ~NotificationPermissionController() override;

    static void setDefaultSteps(std::shared_ptr<NotificationPageSteps> steps);
    void setSteps(std::shared_ptr<NotificationPageSteps> steps) { _steps = std::move(steps); }

    bool busy() const { return _busy; }
    // The page itself (for the onboarding's next step).
    Q_INVOKABLE void attachPage(QObject* page) { _page = page; }
    Q_INVOKABLE void allowTapped();
    Q_INVOKABLE void notNowTapped();

signals:
    void changed();

private:
    Task<void> _allow();
    void _startBusy();
    void _endBusy();

    std::shared_ptr<NotificationPageSteps> _steps;
    QObject* _page = nullptr;
    bool _busy = false;
    Timer _busyTimer;
};

} // namespace zenvoro
