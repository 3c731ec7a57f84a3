// The simulated person on a first open: taps through the onboarding pages as
// they appear, so an offscreen run (tests, tours) reaches the main screen
// without anyone at the keyboard. The system prompts answer by their own
// script (sim_permissions.cpp).
//   --set onboarding=walk|stay          default: walk offscreen, stay in a window
//   --set notification_choice=allow|not_now            (default allow)
//   --set calibration_choice=continue|later            (default continue: waits
//         until the page shows calibrated, else taps later after 8 s)
//   --set tap_delay=MS                  how long a page is looked at (default 600)
// On the location rationale page it taps the button to the system settings
// (what it finds there is --set after_settings, sim_permission_state.h).
//   --set tap=NAME@MS,...               taps the visible item of that object
//         name MS after start (any mode), e.g. tap=noPermissionCard/cardButton0@6000,
//         or after an analytics event: NAME@EVENT[#N][+MS] (script_time.h);
//         "A/B" is the item B inside the item A; "marker:PREFIX" is the map's
//         first marker whose id starts with PREFIX (e.g. marker:mosque:);
//         "key:NAME" presses that key in the window (e.g. key:Right turns
//         the phone 5 degrees, as at the keyboard); "drag:DX:DY" drags the
//         map from its centre by DX, DY points (e.g. drag:-300:0)
// With --tour DIR (or --set shots=DIR) the walk saves a picture of each
// first-run page as it is seen (DIR/first-NN-<page>.png), the system prompt
// and a calibrated page included.
#include "host/events_log.h"
#include "host/host_runner.h"
#include "host/script_time.h"
#include "host/sim_map_view.h"
#include "host/simulated_platform.h"
#include "lib/app/app_providers.h"
#include "lib/managers/app_manager.h"
#include "lib/managers/location_manager.h"
#include "lib/routing/navigation_service.h"
#include "runtime/clock.h"
#include "runtime/log.h"

#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <algorithm>
#include <cstdio>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace zenvoro::host {

namespace {

constexpr qint64 kCalibrationPatienceMs = 8000;

QQuickItem* findVisible(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name && root->isVisible() && root->width() > 0)
        return root;
    for (QQuickItem* c : appChildItems(root))
        if (QQuickItem* found = findVisible(c, name))
            return found;
    return nullptr;
}

class Walker : public QObject {
public:
    Walker(const HostOptions& o, Host& host)
        : _window(host.window), _shotDir(o.value(QStringLiteral("shots")).isEmpty() ? o.tourDir : o.value(QStringLiteral("shots")))
    {
        _notificationChoice = o.value(QStringLiteral("notification_choice")) == QLatin1String("not_now")
            ? QStringLiteral("notificationPermissionNotNow")
            : QStringLiteral("notificationPermissionAllow");
        _calibrationLater = o.value(QStringLiteral("calibration_choice")) == QLatin1String("later");
        _tapDelayMs = o.whole(QStringLiteral("tap_delay")).value_or(600);
        connect(&NavigationService::instance(), &NavigationService::changed, this, [this] { onRoute(); });
    }

private:
    void onRoute()
    {
        const QString top = NavigationService::instance().topRouteName();
        if (top == _lastTop)
            return;
        _lastTop = top;
        _attempt.cancel();
        // Only the first run's way to the main screen is walked.
        if (AppManager::homeMounted())
            return;
        if (!top.isEmpty() && !_shotDir.isEmpty()) {
            _pictureDue = top;
            shootWhen(top == QLatin1String("/") ? QStringLiteral("splash") : top.mid(1),
                      [this, top] { return NavigationService::instance().topRouteName() == top && !navigatorBusy(); }, {}, 40, top);
        }
        if (top == QLatin1String("/locateme"))
            tapSoon(QStringLiteral("locateMeButton"), top);
        else if (top == QLatin1String("/notification_permission"))
            notificationPage(top);
        else if (top == QLatin1String("/calibrate"))
            calibrate(Clock::instance().monotonicMs());
        else if (top == QLatin1String("/location_rationale"))
            tapSoon(QStringLiteral("allowLocationButton"), top);
    }

    void tapSoon(const QString& name, const QString& route, int attemptsLeft = 20)
    {
        _attempt.start(_tapDelayMs, [this, name, route, attemptsLeft] {
            if (NavigationService::instance().topRouteName() != route)
                return;
            // A page still sliding in takes no taps; one to be pictured is
            // looked at first.
            if (navigatorBusy() || _pictureDue == route) {
                tapSoon(name, route, attemptsLeft);
                return;
            }
            if (name == QLatin1String("locateMeButton") || name == QLatin1String("allowLocationButton")
                || name.startsWith(QLatin1String("notificationPermission")))
                shootWhen(QStringLiteral("system-prompt"), [this] {
                    return _window && findVisible(_window->contentItem(), QStringLiteral("systemPrompt"));
                });
            if (!tap(name)) {
                if (attemptsLeft > 0)
                    tapSoon(name, route, attemptsLeft - 1);
                else
                    log::console(QStringLiteral("[User] %1 shows no %2 to tap").arg(route, name));
            }
        });
    }

    void notificationPage(const QString& route)
    {
        const PageRoute* page = NavigationService::instance().top();
        if (page && page->hasOwnView()) {
            tapSoon(_notificationChoice, route);
            return;
        }
        // The plain stand-in page has no buttons: go on as its "not now" would.
        _attempt.start(_tapDelayMs, [route] {
            if (NavigationService::instance().topRouteName() != route)
                return;
            auto* providers = AppProviders::instance();
            if (auto* loc = providers ? qobject_cast<LocationManager*>(providers->locationManager()) : nullptr) {
                log::console(QStringLiteral("[User] the notification page is a stand-in; going on"));
                loc->continueAfterNotificationPermission(nullptr);
            }
        });
    }

    void calibrate(qint64 since)
    {
        _attempt.start(_tapDelayMs, [this, since] {
            if (NavigationService::instance().topRouteName() != QLatin1String("/calibrate"))
                return;
            if (navigatorBusy() || _pictureDue == QLatin1String("/calibrate")) {
                calibrate(since);
                return;
            }
            const bool patienceOver = Clock::instance().monotonicMs() - since >= kCalibrationPatienceMs;
            if (!_calibrationLater && !patienceOver) {
                QQuickItem* button = _window ? findVisible(_window->contentItem(), QStringLiteral("calibrateContinue")) : nullptr;
                if (button && button->property("enabled").toBool()) {
                    if (!_shotCalibrated) {
                        _shotCalibrated = true;
                        shootNow(QStringLiteral("calibrate-calibrated"));
                    }
                    if (tap(QStringLiteral("calibrateContinue")))
                        return;
                }
                calibrate(since);
                return;
            }
            if (!tap(QStringLiteral("calibrateLater")))
                calibrate(since);
        });
    }

public:
    // A press and release in the middle of the named item, as a finger would.
    // A person scrolls a list until the row is in sight (a third from the
    // top, clear of the floating menu) before tapping it.
    static void scrollIntoView(QQuickItem* item)
    {
        QQuickItem* flick = item->parentItem();
        while (flick && !flick->inherits("QQuickFlickable"))
            flick = flick->parentItem();
        if (!flick)
            return;
        auto* content = flick->property("contentItem").value<QQuickItem*>();
        if (!content)
            return;
        const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
        const qreal y = flick->property("contentY").toReal();
        if (top >= y && top + item->height() <= y + flick->height() * 0.75)
            return;
        const qreal maxY = std::max<qreal>(0, flick->property("contentHeight").toReal() - flick->height());
        flick->setProperty("contentY", std::clamp<qreal>(top - flick->height() / 3, 0, maxY));
    }

    static bool tapIn(QQuickWindow* window, const QString& path)
    {
        QQuickItem* item = window ? window->contentItem() : nullptr;
        for (const QString& name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
            item = findVisible(item, name);
        if (!item)
            return false;
        scrollIntoView(item);
        QQuickWindow* _window = window;
        const QString name = path;
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QMouseEvent press(QEvent::MouseButtonPress, at, at, _window->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QGuiApplication::sendEvent(_window, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, _window->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QGuiApplication::sendEvent(_window, &release);
        EventsLog::instance().write(QStringLiteral("user_tap"), {{QStringLiteral("target"), name}});
        return true;
    }

private:
    bool tap(const QString& name) { return tapIn(_window, name); }
    // A page still sliding in, or a dialog over the pages (a system prompt,
    // the consent form): a person waits for it before tapping the page.
    bool navigatorBusy() const
    {
        QQuickItem* root = _window ? _window->contentItem() : nullptr;
        if (!root)
            return false;
        if (findVisible(root, QStringLiteral("systemPrompt")) || findVisible(root, QStringLiteral("simConsentForm")))
            return true;
        QQuickItem* nav = findVisible(root, QStringLiteral("navigator"));
        return nav && nav->property("busy").toBool();
    }

    // The picture of a page or a prompt once it is on top and at rest: two
    // looks 100 ms apart that show the same, with nothing on its way, so no
    // slide or fade is caught half way. A page gone before it rested gets no
    // picture. Each one pictured is checked as the tour's pages are
    // (auditPage), as step "first-<page>".
    // `route`: the page's route, whose taps wait for the picture (_pictureDue).
    void shootWhen(const QString& name, std::function<bool()> onTop, QImage last = {}, int lookLeft = 40, const QString& route = {})
    {
        if (_shotDir.isEmpty())
            return;
        Clock::instance().singleShot(this, kSettleStepMs, [this, name, onTop = std::move(onTop), last, lookLeft, route]() mutable {
            const auto done = [this, &route] {
                if (!route.isEmpty() && _pictureDue == route)
                    _pictureDue.clear();
            };
            if (!_window || lookLeft <= 0) {
                done();
                return;
            }
            if (!onTop()) {
                shootWhen(name, std::move(onTop), {}, lookLeft - 1, route);
                return;
            }
            QImage now = _window->grabWindow().convertToFormat(QImage::Format_ARGB32);
            if (!last.isNull() && picturesAlike(last, now, pulsingAreas(_window)) && !windowMoving(_window)) {
                auditPage(_window, QStringLiteral("first-") + name);
                saveShot(name, now);
                done();
                return;
            }
            shootWhen(name, std::move(onTop), std::move(now), lookLeft - 1, route);
        });
    }
    void saveShot(const QString& name, const QImage& picture)
    {
        QDir().mkpath(_shotDir);
        const QString path = QStringLiteral("%1/first-%2-%3.png").arg(_shotDir).arg(++_shots, 2, 10, QLatin1Char('0')).arg(name);
        if (picture.save(path))
            std::fprintf(stdout, "screenshot: %s\n", qPrintable(path));
    }
    void shootNow(const QString& name)
    {
        if (_shotDir.isEmpty() || !_window)
            return;
        auditPage(_window, QStringLiteral("first-") + name);
        QDir().mkpath(_shotDir);
        const QString path = QStringLiteral("%1/first-%2-%3.png").arg(_shotDir).arg(++_shots, 2, 10, QLatin1Char('0')).arg(name);
        if (_window->grabWindow().save(path))
            std::fprintf(stdout, "screenshot: %s\n", qPrintable(path));
    }

    QPointer<QQuickWindow> _window;
    QString _notificationChoice;
    bool _calibrationLater = false;
    qint64 _tapDelayMs = 600;
    QString _lastTop;
    Timer _attempt;
    QString _shotDir;
    // The route of the page whose picture is still to be taken: the walker
    // looks at it before tapping it (4 s at the most).
    QString _pictureDue;
    int _shots = 0;
    bool _shotCalibrated = false;
};

// A person waits for the control before tapping it: on a slow start the page
// may not be up at the time written in the script, so a tap whose target is
// not shown yet tries again for a while before it gives up.
constexpr qint64 kTapPatienceMs = 5000;
constexpr qint64 kTapRetryMs = 100;

// A tap on the map's first marker (by id) whose id starts with `prefix`.
bool tapMapMarker(const QString& prefix)
{
    QStringList ids;
    for (const QString& id : simMapMarkerIds())
        if (id.startsWith(prefix))
            ids << id;
    ids.sort();
    if (ids.isEmpty() || !simMapTapMarker(ids.first()))
        return false;
    EventsLog::instance().write(QStringLiteral("user_tap"), {{QStringLiteral("target"), QStringLiteral("marker:") + ids.first()}});
    return true;
}

// A press of the key named so (as QKeySequence names keys: Right, Left, B...).
bool pressKey(QQuickWindow* window, const QString& name)
{
    const QKeySequence seq = QKeySequence::fromString(name);
    if (!window || seq.isEmpty())
        return false;
    const int key = seq[0].key();
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &up);
    EventsLog::instance().write(QStringLiteral("user_tap"), {{QStringLiteral("target"), QStringLiteral("key:") + name}});
    return true;
}

// A drag on the map ("DX:DY" in points) from its centre.
bool dragMap(const QString& by)
{
    const QStringList d = by.split(QLatin1Char(':'));
    bool okX = false, okY = false;
    const QPointF delta(d.value(0).toDouble(&okX), d.value(1).toDouble(&okY));
    if (d.size() != 2 || !okX || !okY || !simMapPan(delta))
        return false;
    EventsLog::instance().write(QStringLiteral("user_tap"), {{QStringLiteral("target"), QStringLiteral("drag:") + by}});
    return true;
}

void tapWhenShown(SimulatedPlatform& p, QPointer<QQuickWindow> w, const QString& target, qint64 patience)
{
    if (target.startsWith(QLatin1String("key:"))) {
        if (!pressKey(w, target.mid(4)))
            log::console(QStringLiteral("[User] no key named %1").arg(target.mid(4)));
        return;
    }
    if (target.startsWith(QLatin1String("drag:")) ? dragMap(target.mid(5))
        : target.startsWith(QLatin1String("marker:")) ? tapMapMarker(target.mid(7))
                                                        : Walker::tapIn(w, target))
        return;
    if (patience <= 0) {
        log::console(QStringLiteral("[User] nothing to tap named %1").arg(target));
        return;
    }
    SimulatedPlatform* platform = &p;
    Clock::instance().singleShot(&p, kTapRetryMs, [platform, w, target, patience] {
        tapWhenShown(*platform, w, target, patience - kTapRetryMs);
    });
}

void scheduleTaps(SimulatedPlatform& p, QQuickWindow* window)
{
    for (const QString& step : p.options().value(QStringLiteral("tap")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString target = step.section(QLatin1Char('@'), 0, 0).trimmed();
        SimulatedPlatform* platform = &p;
        QPointer<QQuickWindow> w(window);
        if (target.isEmpty() || !runAtScriptTime(&p, step.section(QLatin1Char('@'), 1), [platform, w, target] {
                tapWhenShown(*platform, w, target, kTapPatienceMs);
            }))
            log::console(QStringLiteral("[User] tap: cannot read \"%1\"; %2").arg(step, scriptTimeForm()));
    }
}

const bool registered = SimulatedPlatform::registerInstaller("onboarding", [](SimulatedPlatform& p, Host& host) {
    const QString mode = p.options().value(QStringLiteral("onboarding"));
    const bool walk = mode.isEmpty() ? p.options().offscreen : mode == QLatin1String("walk");
    if (walk && host.window)
        p.keep(std::make_unique<Walker>(p.options(), host));
    if (host.window)
        scheduleTaps(p, host.window);
});

} // namespace

} // namespace zenvoro::host
