#pragma once
// The root screen's logic: owns the compass model and the permission manager,
// chooses what is shown (start-up spinner, permission card, wait for the
// phone's design, compass pages), runs what each screen does when it appears,
// and counts the five taps that show the debug button. ContentView.qml lays
// this out.
#include "runtime/clock.h"
#include "watch/compass_manager.h"
#include "watch/location_permission_manager.h"

#include <QObject>
#include <memory>

namespace zenvoro::watch {

class ContentView : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* compassManager READ compassManagerObject CONSTANT)
    Q_PROPERTY(QObject* locationPermissionManager READ permissionManagerObject CONSTANT)
    Q_PROPERTY(bool showMagneticFieldWarning READ showMagneticFieldWarning NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool showDebugMenu READ showDebugMenu NOTIFY changed)
    Q_PROPERTY(int screen READ screenIndex NOTIFY changed)
    Q_PROPERTY(QString firstOpenText READ firstOpenText CONSTANT)
    Q_PROPERTY(QString magneticWarningText READ magneticWarningText CONSTANT)
    Q_PROPERTY(QString debugButtonText READ debugButtonText CONSTANT)
public:
    enum class Screen { Loading = 0, PermissionCard = 1, PhoneWait = 2, CompassPages = 3 };
    Q_ENUM(Screen)

    static constexpr qint64 kStartupSpinnerMs = 3000;
    static constexpr int kDebugTapCount = 5;
    static constexpr qint64 kTapGapMs = 500;

    ContentView(LocationService& locations, Haptics* haptics, WatchSession* session, QObject* parent = nullptr);
    ~ContentView() override;

    CompassManager& compassManager() { return *_compassManager; }
    LocationPermissionManager& locationPermissionManager() { return *_locationPermissionManager; }
    bool showMagneticFieldWarning() const { return _showMagneticFieldWarning; }
    bool isLoading() const { return _isLoading; }
    bool showDebugMenu() const { return _showDebugMenu; }
    Screen screen() const { return _screen; }
    int screenIndex() const { return int(_screen); }
    QString firstOpenText() const;
    QString magneticWarningText() const;
    QString debugButtonText() const;

    // The view is shown for the first time: the start-up spinner appears.
    void appear();
    // The app came back to the front.
    void appDidBecomeActive();
    Q_INVOKABLE void tap();
    Q_INVOKABLE void debugButtonPressed();

signals:
    void changed();
    void screenAppeared(zenvoro::watch::ContentView::Screen screen);

private:
    QObject* compassManagerObject() const { return _compassManager.get(); }
    QObject* permissionManagerObject() const { return _locationPermissionManager.get(); }
    Screen evaluate() const;
    void update();
    void onAppear(Screen s);

    std::unique_ptr<CompassManager> _compassManager;
    std::unique_ptr<LocationPermissionManager> _locationPermissionManager;
    bool _showMagneticFieldWarning = false;
    bool _isLoading = true;
    bool _showDebugMenu = false;
    Screen _screen = Screen::Loading;
    bool _appeared = false;
    bool _updating = false;
    bool _again = false;
    int _taps = 0;
    qint64 _lastTapMs = 0;
};

} // namespace zenvoro::watch
