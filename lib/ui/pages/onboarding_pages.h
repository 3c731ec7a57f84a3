#pragma once
// State of the two location onboarding pages. The pages only lay out and
// bind; what happens lives here.
//
// LocateMePageState ("/locateme"): sends screen_view_locate_me, passes the
// button's tap to the location manager, and re-checks the permission on every
// return of the app to the foreground (an inactive report alone does not).
//
// LocationRationaleState ("/location_rationale"): sends
// screen_view_location_rationale, opens the app's page in the system settings
// from its button and re-checks the permission 3 s and 8 s later and on every
// return to the foreground; once the permission is granted it moves on, once.
//
// Timers and subscriptions end with the page.
#include "lib/platform/device_platform.h"
#include "runtime/clock.h"
#include "runtime/stream.h"
#include "runtime/task.h"

#include <QObject>
#include <QPointer>

namespace zenvoro {

// What the onboarding pages need of the location manager.
class OnboardingLocation {
public:
    virtual ~OnboardingLocation() = default;
    virtual bool permissionGranted() = 0;
    virtual void recheckPermission() = 0;
    // The locate-me button's tap; `page` ends the navigation when it is gone.
    virtual void locateMeButton(QObject* page) = 0;
    // Waits for a fix, then opens calibration or the main screen.
    virtual void navigateHomeFromRationale() = 0;
    // The object whose `changed` signal tells the permission moved.
    virtual QObject* notifier() = 0;
};

class OnboardingPages {
public:
    // Handed over by the app root; tests set their own.
    static void setLocation(OnboardingLocation* location);
    static OnboardingLocation* location();
};

class LocateMePageState : public QObject {
    Q_OBJECT
public:
    explicit LocateMePageState(QObject* parent = nullptr);
    Q_INVOKABLE void tap();
    // The app's lifecycle state changed (from the platform; tests call it).
    void onLifecycle(AppLifecycleState state);

private:
    AppLifecycleState _lastLifecycleState = AppLifecycleState::Resumed;
    Subscription _lifecycle;
};

class LocationRationaleState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLeaving READ isLeaving NOTIFY changed)
public:
    static constexpr qint64 kFirstRecheckMs = 3000;
    static constexpr qint64 kSecondRecheckMs = 5000; // after the first

    explicit LocationRationaleState(QObject* parent = nullptr);
    bool isLeaving() const { return _isLeaving; }
    Q_INVOKABLE void allowLocationTapped();
    void onLifecycle(AppLifecycleState state);

public slots:
    // The location manager notified: moves on once the permission is granted.
    void evaluate();

signals:
    void changed();

private:
    Task<void> _onAllowLocationTapped();
    bool _isLeaving = false;
    Subscription _lifecycle;
};

} // namespace zenvoro
