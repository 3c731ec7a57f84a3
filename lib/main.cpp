#include "lib/main.h"

#include "lib/app/catcher/app_catcher_options.h"
#include "lib/app/catcher/catcher.h"
#include "lib/app/services.h"
#include "lib/generated/asset_catalog.h"
#include "lib/generated/tr.h"
#include "lib/managers/analytics_manager.h"
#include "lib/managers/clarity_manager.h"
#include "lib/managers/firebase/remote_config_helper.h"
#include "lib/managers/app_manager.h"
#include "lib/managers/language_manager.h"
#include "lib/platform/host.h"
#include "lib/platform/orientation_platform.h"
#include "lib/routing/navigation_service.h"
#include "lib/ui/pages/boot_placeholder.h"
#include "lib/utils/cache_helper.h"
#include "lib/utils/heap_trim.h"
#include "runtime/frame.h"
#include "runtime/log.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThreadPool>
#include <utility>

namespace zenvoro {

Stopwatch _coldStartSw;
std::optional<qint64> placeholderFirstFrameMs;
bool coldStartEmitted = false;
QString clarityOnText = QStringLiteral("false");

namespace {
// Puts `item` full-size into the window, replacing `replace`.
void placeInWindow(Host& host, QQuickItem* item, QQuickItem* replace)
{
    QQuickItem* content = host.window->contentItem();
    // Owned by the window: it goes with it, before the engine that made it.
    item->setParent(host.window);
    item->setParentItem(content);
    item->setSize(content->size());
    QObject::connect(content, &QQuickItem::widthChanged, item, [item, content] { item->setWidth(content->width()); });
    QObject::connect(content, &QQuickItem::heightChanged, item, [item, content] { item->setHeight(content->height()); });
    if (replace)
        replace->deleteLater();
}

// Creates a view from QML and puts it full-size into the window, replacing
// `replace`. A view that cannot be built is reported to the crash catcher as
// an error while building it.
QQuickItem* showItem(Host& host, const QUrl& url, QQuickItem* replace)
{
    if (!host.engine || !host.window)
        return nullptr;
    QQmlComponent component(host.engine, url);
    QObject* obj = component.create(host.engine->rootContext());
    auto* item = qobject_cast<QQuickItem*>(obj);
    if (!item) {
        const QString why = component.errorString();
        log::console(QStringLiteral("cannot load %1: %2").arg(url.toString(), why));
        delete obj;
        if (Catcher* c = Catcher::instance())
            detach(c->reportError(why, url.toString(),
                                  FrameworkErrorDetails{why, QStringLiteral("building ") + url.fileName(),
                                                        QStringLiteral("app views"), url.toString()}),
                   QStringLiteral("[Catcher]"));
        return nullptr;
    }
    placeInWindow(host, item, replace);
    return item;
}

// Start-up and every page built later (a route pushed or popped, a switch of
// the main screen's page) leave freed heap pages behind: each is trimmed a
// moment after the burst.
void trimHeapAfterPageChanges()
{
    HeapTrim::after();
    QObject* ctx = QCoreApplication::instance();
    NavigationService& nav = NavigationService::instance();
    QObject::connect(&nav, &NavigationService::routePushed, ctx, [] { HeapTrim::after(); });
    QObject::connect(&nav, &NavigationService::routePopped, ctx, [] { HeapTrim::after(); });
    QObject::connect(&nav, &NavigationService::stackCleared, ctx, [] { HeapTrim::after(); });
    AppManager& app = AppManager::instance();
    QObject::connect(&app, &AppManager::changed, ctx, [&app, last = app.currentIndex()]() mutable {
        if (app.currentIndex() != std::exchange(last, app.currentIndex()))
            HeapTrim::after();
    });
}

QString clarityFlagText()
{
    return RemoteConfigHelper::instance().getBool(QStringLiteral("enabled_clarity")) ? QStringLiteral("true")
                                                                                     : QStringLiteral("false");
}
} // namespace

void _emitColdStart()
{
    if (coldStartEmitted)
        return;
    coldStartEmitted = true;
    _coldStartSw.stop();
    const qint64 d = _coldStartSw.elapsedMs();
    PerfTracer::record(QStringLiteral("cold_start"), d, {{QStringLiteral("clarity_on"), clarityOnText}});
    if (d > kColdStartThresholdMs)
        detach(AnalyticsManager::sendAnalyticsEvent(QStringLiteral("perf_cold_start_exceeded"),
                                                    {{QStringLiteral("duration_ms"), d},
                                                     {QStringLiteral("threshold_ms"), kColdStartThresholdMs}}),
               QStringLiteral("[Startup]"));
}

void useOneRasterThread()
{
    // One woken thread per piece of a fill, and the wait for them all: at a
    // frame per compass event the waking and waiting cost several times the
    // drawing itself. One pool thread takes the pieces in turn (work of the
    // app's own goes to pools of its own).
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

void resetMainForTests()
{
    _coldStartSw = Stopwatch();
    placeholderFirstFrameMs.reset();
    coldStartEmitted = false;
    clarityOnText = QStringLiteral("false");
}

Task<void> main(Host& host)
{
    // 1. Cold-start stopwatch first; bind the toolkit to this host.
    _coldStartSw.reset();
    _coldStartSw.start();
    Host::setCurrent(&host);
    if (host.window)
        FrameScheduler::instance().attach(host.window);
    useOneRasterThread();
    // The store opens after the placeholder's first frame; its driver loads
    // meanwhile.
    CacheHelper::prepareDriver();
    // The app is laid out for portrait only; asked once, not awaited.
    if (auto* orientation = platform<OrientationPlatform>())
        orientation->setPreferredOrientations({DeviceOrientation::portraitUp});

    // 2. The crash catcher, before anything else runs. Its start function
    // shows the boot placeholder, the first thing on screen; it needs no
    // QML engine, which is made after its first frame.
    QPointer<QQuickItem> placeholder;
    Catcher::install(
        AppCatcherOptions::catcherDebugOptions(), AppCatcherOptions::catcherReleaseOptions(),
        [&host, &placeholder] {
            if (!host.window)
                return;
            placeholder = new BootPlaceholder;
            placeInWindow(host, placeholder, nullptr);
        },
        host.releaseBuild);

    // The QML engine is made after the placeholder's first frame: by the
    // host first thing after it, or below. As it is made it gets what the
    // views reach through it, its QML errors go to the crash catcher, and the
    // root's views are asked of the QML loader. They are compiled in, but
    // the modules they import (Qt Quick, Qt Quick Controls and its style, the
    // app's view folders) are read and their types made on the loader's
    // thread when a view is first asked for: asked for now, that runs beside
    // the host's and the services' start instead of in the root's build,
    // which takes them from the loader as they are (it waits only for what is
    // not done yet). They go with the engine if it goes first.
    auto rootViews = std::make_shared<QList<QPointer<QQmlComponent>>>();
    host.whenEngineMade([rootViews](QQmlEngine& engine) {
        engine.addImportPath(QStringLiteral("qrc:/"));
        engine.addImageProvider(QStringLiteral("asset"), new AssetImageProvider);
        Tr::install(engine);
        if (Catcher* c = Catcher::instance())
            c->watchEngine(&engine);
        for (const char* view : {"qrc:/ui/pages/AppRoot.qml", "qrc:/ui/pages/MyApp.qml"})
            rootViews->append(new QQmlComponent(&engine, QUrl(QString::fromLatin1(view)), QQmlComponent::Asynchronous, &engine));
    });

    // 3. The placeholder's first frame. The services' start begins with
    // synchronous work (the store opens) that would hold that frame back, so
    // it waits for the frame; not for long, as a window that is not on screen
    // draws nothing.
    Completer<void> placeholderDrawn;
    FrameScheduler::instance().addPostFrameCallback([placeholderDrawn]() mutable {
        if (!placeholderFirstFrameMs)
            placeholderFirstFrameMs = _coldStartSw.elapsedMs();
        placeholderDrawn.complete();
    });
    if (placeholder && host.window && host.window->isVisible()) {
        try {
            co_await timeout(placeholderDrawn.task(), kPlaceholderFrameWaitMs);
        } catch (const TimeoutError&) {
        }
    }

    // The QML engine, made now if the host has not made it yet.
    host.ensureEngine();

    // 4. The core services.
    Stopwatch initSw;
    initSw.start();
    try {
        co_await Services::init();
    } catch (...) {
        log::e(QStringLiteral("start-up failed: ") + describeException(std::current_exception()));
    }
    initSw.stop();

    // 5. The analytics route observer belongs to the root's navigator; the
    // root makes it when it is built (step 8).

    // 6. The session-replay decision.
    Stopwatch claritySw;
    claritySw.start();
    std::optional<ClarityConfig> replayConfig;
    try {
        replayConfig = co_await ClarityManager::instance().prepareConfig();
    } catch (...) {
        log::e(QStringLiteral("session replay set-up failed: ") + describeException(std::current_exception()));
    }
    claritySw.stop();

    // 7. Start-up traces. placeholder_first_frame only when the placeholder
    // has drawn a frame by now.
    clarityOnText = clarityFlagText();
    const QMap<QString, QString> attrs{{QStringLiteral("clarity_on"), clarityOnText}};
    PerfTracer::record(QStringLiteral("services_init_total"), initSw.elapsedMs(), attrs);
    PerfTracer::record(QStringLiteral("init_clarity_config"), claritySw.elapsedMs(), attrs);
    if (placeholderFirstFrameMs)
        PerfTracer::record(QStringLiteral("placeholder_first_frame"), *placeholderFirstFrameMs, attrs);

    // The root shows the language chosen on an earlier run, else the device's
    // when supported, else English.
    LanguageManager::instance().setInterfaceLanguage(LanguageManager::startLanguage());

    // 10. The root's first frame ends the cold start; asked for before the
    // root is built (8.-9.), so that it is the first thing to run after that frame:
    // the work the root's build leaves for after its first frame (the live
    // stream list's fetch, the map's marker icons) is not part of it.
    FrameScheduler::instance().addPostFrameCallback(&_emitColdStart);

    // 8.-9. Build the root and run it in place of the placeholder; with a
    // replay configuration, session replay records it.
    showItem(host, QUrl(QStringLiteral("qrc:/ui/pages/AppRoot.qml")), placeholder);
    qDeleteAll(*rootViews);
    trimHeapAfterPageChanges();
    if (replayConfig)
        detach(ClarityManager::startReplay(*replayConfig), QStringLiteral("[Clarity] start"));
    co_return;
}

} // namespace zenvoro
