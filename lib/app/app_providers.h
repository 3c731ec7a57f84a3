#pragma once
// The root of the view tree: makes the shared state objects in their order,
// hands them to every view (as context properties of the QML engine), and
// wires the shell's controllers to the components they call.
//
// Start-up calls AppProviders::create(engine) once Services.init has run and
// before the root view (qrc:/ui/pages/AppRoot.qml) is created; AppRoot also
// creates it on first use, so loading AppRoot alone is enough.
#include <QObject>
#include <QPointer>

class QQmlEngine;

namespace zenvoro {

class AppWiring;
class MyApp;
class MapEnvironment;
class MapFallbackWatchdog;
class ScreenUtil;
class ShellRules;

class AppProviders : public QObject {
    Q_OBJECT
public:
    // Makes the shared objects (once per engine) and sets them on the
    // engine's root context. Answers the same object on later calls.
    static AppProviders* create(QQmlEngine& engine);
    static AppProviders* instance();

    // Objects made at the root's first build (the design store and the
    // managers that need the location manager), in their order.
    void firstBuild();

    QObject* themeViewModel() const { return _themeViewModel; }
    QObject* locationManager() const { return _locationManager; }
    QObject* compassManager() const { return _compassManager; }
    QObject* connectivityManager() const { return _connectivityManager; }
    QObject* deviceTierManager() const { return _deviceTierManager; }
    QObject* maccaFound() const { return _maccaFound; }
    QObject* liveKaabaManager() const { return _liveKaabaManager.data(); }
    // The collaborators handed to the managers.
    AppWiring* wiring() const { return _wiring; }
    QObject* mapManager() const { return _mapManager; }
    // The map style's fallback watchdog of the main screen (made on start,
    // disposed with the screen).
    void startMapFallbackWatchdog();
    void disposeMapFallbackWatchdog();
    MyApp* myApp() const { return _myApp; }
    ScreenUtil* screenUtil() const { return _screenUtil; }

    // Context property names, in the order they are handed out.
    static QStringList providedNames();

private:
    explicit AppProviders(QQmlEngine& engine);
    ~AppProviders() override;
    void _wire();
    void _provide(const char* name, QObject* object);

    QQmlEngine& _engine;
    bool _built = false;
    QObject* _themeViewModel = nullptr;
    QObject* _connectivityManager = nullptr;
    QObject* _deviceTierManager = nullptr;
    QObject* _orientationManager = nullptr;
    QObject* _locationManager = nullptr;
    QObject* _maccaFound = nullptr;
    QObject* _headingManager = nullptr;
    QObject* _magnetismController = nullptr;
    QObject* _compassManager = nullptr;
    QPointer<QObject> _liveKaabaManager;
    QPointer<QObject> _mapManager;
    std::unique_ptr<MapEnvironment> _mapEnvironment;
    QPointer<MapFallbackWatchdog> _mapFallbackWatchdog;
    MyApp* _myApp = nullptr;
    ScreenUtil* _screenUtil = nullptr;
    ShellRules* _shellRules = nullptr;
    AppWiring* _wiring = nullptr;
};

} // namespace zenvoro
