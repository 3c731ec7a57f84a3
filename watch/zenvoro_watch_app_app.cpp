/*
 * Builds the running watch app from its parsed options and takes it down again. start() goes from
 * storage and events file to the simulated device, the session, the content view, the QML engine
 * and finally the window, since each later part uses earlier ones. After that, application state
 * changes and the timers for screenshot and exit drive it. Destruction runs the other way, so that
 * nothing outlives what it points to.
 */
#include "watch/zenvoro_watch_app_app.h"
#include "runtime/log.h"
#include "runtime/private_files.h"
#include "runtime/watch_session/session_server.h"
#include "watch/dial/dial_image_provider.h"
#include "watch/platform/local_socket_watch_session.h"
#include "watch/platform/user_defaults.h"
#include "watch/platform/watch_events_file.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <cstdio>

namespace zenvoro::watch {

// Only stores the options; files, session and window are created in start().
Zenvoro_Watch_AppApp::Zenvoro_Watch_AppApp(WatchOptions options, QObject* parent)
    : QObject(parent), _options(std::move(options))
{
}

Zenvoro_Watch_AppApp::~Zenvoro_Watch_AppApp()
{
    // The view goes before the models it binds to.
    _window.reset();
    _engine.reset();
    // The content view was given a raw pointer to the session, so it has to go first. The device
    // and haptics are plain members and outlive all four resets.
    _contentView.reset();
    _session.reset();
}

// Needs an existing QGuiApplication. False means a message was already written to the console and
// the app should not be run.
bool Zenvoro_Watch_AppApp::start()
{
    if (!privatefiles::ensurePrivateDataDir(_options.dataDir)) {
        log::console(QStringLiteral("zenvoro-watch: cannot create data dir %1").arg(_options.dataDir));
        return false;
    }
    // Set before the session and the content view are built, so a suite they open is looked up in
    // this directory.
    UserDefaults::setStorageDirectory(_options.dataDir);
    if (!_options.eventsFile.isEmpty() && !WatchEventsFile::instance().open(_options.eventsFile)) {
        log::console(QStringLiteral("zenvoro-watch: cannot write events file %1").arg(_options.eventsFile));
        return false;
    }

    // The simulated device.
    const QString perm = _options.permission;
    // "ask" has no branch: the device keeps its initial authorization and prompt answer.
    if (perm == QLatin1String("granted"))
        _device.setAuthorization(AuthorizationStatus::AuthorizedWhenInUse);
    else if (perm == QLatin1String("denied"))
        _device.setAuthorization(AuthorizationStatus::Denied);
    else if (perm == QLatin1String("restricted"))
        _device.setAuthorization(AuthorizationStatus::Restricted);
    else if (perm == QLatin1String("off"))
        _device.setServicesEnabled(false);
    else if (perm == QLatin1String("ask-deny"))
        _device.setPromptAnswer(SimulatedWatchDevice::PromptAnswer::Deny);
    // The parser sets latitude and longitude together, so a given coordinate is never paired with
    // a default one.
    _device.setPosition({_options.latitude.value_or(41.0082), _options.longitude.value_or(28.9784)});
    _device.setHeading(_options.heading.value_or(0));
    _device.setDisturbed(_options.disturbed);

    if (!_options.noSession) {
        const QString name = _options.socketName.isEmpty() ? watchsession::kDefaultSocketName : _options.socketName;
        _session = std::make_unique<LocalSocketWatchSession>(name);
    }
    // The session pointer is null with --no-session.
    _contentView = std::make_unique<ContentView>(_device, &_haptics, _session.get());

    _engine = std::make_unique<QQmlEngine>();
    // The engine takes ownership of the provider, which is why it is created with a bare new.
    _engine->addImageProvider(QStringLiteral("dial"), new DialImageProvider);
    // Context properties are set before the component is created so that the first evaluation of
    // its bindings finds them. The context does not own these objects.
    _engine->rootContext()->setContextProperty(QStringLiteral("contentView"), _contentView.get());
    _engine->rootContext()->setContextProperty(QStringLiteral("device"), &_device);
    _engine->rootContext()->setContextProperty(QStringLiteral("haptics"), &_haptics);

    _window = std::make_unique<QQuickWindow>();
    _window->setTitle(QStringLiteral("Zenvoro Watch"));
    _window->resize(kWindowWidth, kWindowHeight);
    _window->setColor(Qt::black);

    // A qrc address is loaded synchronously, so create() can follow at once. If loading fails it
    // returns null and errorString() holds the reason.
    QQmlComponent component(_engine.get(), QUrl(QStringLiteral("qrc:/watch/ui/ContentView.qml")));
    auto* item = qobject_cast<QQuickItem*>(component.create(_engine->rootContext()));
    if (!item) {
        log::console(QStringLiteral("zenvoro-watch: cannot load the root view: %1").arg(component.errorString()));
        return false;
    }
    QQuickItem* content = _window->contentItem();
    // The window owns the root item (and the dial images it holds), so it
    // goes with the window, before the engine that made it.
    item->setParent(_window.get());
    // Object ownership alone does not draw anything; the parent item is what puts the view into
    // the window's scene.
    item->setParentItem(content);
    item->setSize(content->size());
    // The item's size was only copied, so these connections make it follow the window. With item
    // as the context object they end when it is destroyed.
    connect(content, &QQuickItem::widthChanged, item, [item, content] { item->setWidth(content->width()); });
    connect(content, &QQuickItem::heightChanged, item, [item, content] { item->setHeight(content->height()); });
    // Key events go to the item with active focus.
    item->forceActiveFocus();

    _window->show();
    _contentView->appear();

    // Coming back to the front after being hidden is a new activation.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        // _lastState starts as active, so the first active signal after launch is not taken for a
        // return. Going from active to inactive and back, as when another window takes the focus,
        // does not count either.
        if (s == Qt::ApplicationActive && (_lastState == Qt::ApplicationHidden || _lastState == Qt::ApplicationSuspended))
            _contentView->appDidBecomeActive();
        _lastState = s;
    });

    Clock& clock = Clock::instance();
    // Both timers start here, at the end of start(). With the default delay of 3000, --exit-after
    // 2000 would quit before the picture is taken.
    if (!_options.screenshotFile.isEmpty())
        clock.singleShot(this, _options.screenshotAfterMs, [this] {
            if (saveScreenshot(_options.screenshotFile))
                std::fprintf(stdout, "screenshot: %s\n", qPrintable(_options.screenshotFile));
        });
    // Tests whether the option was given, not its value, so --exit-after 0 counts as well.
    if (_options.exitAfterMs)
        clock.singleShot(this, *_options.exitAfterMs, [] { QGuiApplication::quit(); });
    return true;
}

// Answers false before start() has made the window, when the grab yields no image, or when the
// file cannot be written. The image format follows from the file name's suffix.
bool Zenvoro_Watch_AppApp::saveScreenshot(const QString& path)
{
    if (!_window)
        return false;
    // Creates missing parent directories, because QImage::save() does not.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QImage img = _window->grabWindow();
    return !img.isNull() && img.save(path);
}

} // namespace zenvoro::watch
