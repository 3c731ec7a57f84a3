// The live page in the tour: the fake player playing in portrait (then long
// enough for a watch-time heartbeat), in landscape through the player's full
// screen button, the card row with another card selected, the fall-back after
// a failing stream and the player back after the retry.
#include "host/events_log.h"
#include "host/host_runner.h"
#include "lib/managers/app_manager.h"
#include "lib/managers/live_kaaba_manager_apple.h"
#include "runtime/task.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>

namespace zenvoro::host {

namespace {

LiveKaabaManagerApple* manager(HostRunner& r)
{
    if (!r.host().engine)
        return nullptr;
    return qobject_cast<LiveKaabaManagerApple*>(
        r.host().engine->rootContext()->contextProperty(QStringLiteral("liveKaabaManager")).value<QObject*>());
}

void press(HostRunner& r, const QString& what, int card = 0)
{
    QObject* page = r.window() ? findNamedObject(r.window()->contentItem(), QStringLiteral("livePageState")) : nullptr;
    if (!page)
        return;
    if (what == QLatin1String("card"))
        QMetaObject::invokeMethod(page, "tapCard", Q_ARG(int, card));
    else
        QMetaObject::invokeMethod(page, "retry");
}

void clickFullScreen(HostRunner& r)
{
    auto* web = r.window() ? qobject_cast<QQuickItem*>(findNamedObject(r.window()->contentItem(), QStringLiteral("playerWebView"))) : nullptr;
    if (!web)
        return;
    const QPointF pos = web->mapToScene(QPointF(web->width() - 23, web->height() - 16));
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, pos, pos, r.window()->mapToGlobal(pos), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(r.window(), &e);
    }
}

bool playing(HostRunner& r)
{
    auto* m = manager(r);
    return m && m->isPlaying() && !m->isVideoLoading() && m->streamStarted();
}

const bool registered = [] {
    HostRunner::registerTourStep(140, QStringLiteral("live"), [](HostRunner& r) {
        detach(AppManager::instance().changeScreen(AppManager::Live), QStringLiteral("[Tour]"));
        r.waitUntil([&r] { return playing(r); }, 15000);
    });
    // The video plays on until its first watch-time heartbeat (every 30 s
    // while it plays): a step of its own, which a part of the tour that only
    // looks at the pages leaves out.
    HostRunner::registerTourStep(140, QStringLiteral("live-watch-time"), [](HostRunner& r) {
        static int heartbeats = 0;
        static const bool counting = [] {
            EventsLog::instance().addObserver([](const QJsonObject& line) {
                if (EventsLog::matches(line, QStringLiteral("type=event,name=watch_time")))
                    ++heartbeats;
            });
            return true;
        }();
        Q_UNUSED(counting);
        const int before = heartbeats;
        r.waitUntil([before] { return heartbeats > before; }, 31000);
    });
    HostRunner::registerTourStep(141, QStringLiteral("live-landscape"), [](HostRunner& r) {
        clickFullScreen(r);
        r.waitUntil([&r] { return r.window() && r.window()->width() > r.window()->height(); }, 3000);
    });
    HostRunner::registerTourStep(142, QStringLiteral("live-card-selected"), [](HostRunner& r) {
        clickFullScreen(r);
        r.waitUntil([&r] { return r.window() && r.window()->width() < r.window()->height(); }, 3000);
        press(r, QStringLiteral("card"), 1);
        r.waitUntil([&r] { return !playing(r); }, 1500); // the new card's stream starts loading
        r.waitUntil([&r] { return playing(r); }, 8000);
    });
    HostRunner::registerTourStep(143, QStringLiteral("live-fallback"), [](HostRunner& r) {
        press(r, QStringLiteral("card"), 2); // the failing stream, the last one
        r.waitUntil([&r] { return manager(r) && manager(r)->showFallback(); });
    });
    HostRunner::registerTourStep(144, QStringLiteral("live-retry"), [](HostRunner& r) {
        press(r, QStringLiteral("retry"));
        r.waitUntil([&r] { return playing(r); });
    });
    return true;
}();

} // namespace

} // namespace zenvoro::host
