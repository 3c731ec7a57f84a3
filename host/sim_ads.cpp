// Simulated ads SDK, consent platform, analytics consent, install-attribution
// SDK and search-ads attribution. Answers are scripted from the command line:
//   --set consent=obtained|required|not_required|error|hang|show_error   (default obtained)
//   --set consent_delay=MS   delay of the consent answers (default 300)
//   --set consent_answer=accept|reject|purposes:DIGITS|wait   the form's answer after the
//        delay (default accept); "wait" leaves the form to the user in the window
//   The answer is written as IABTCF_* keys to consent_preferences.ini in the data dir.
//   With --tour DIR (or --set shots=DIR) the form is kept as DIR/consent-form.png
//   (DIR/privacy-options-form.png) just before the scripted answer.
//   --set ads=ok|fail|hang   SDK start and ad loads (default ok)
//   --set ads_start_delay=MS   how long the SDK takes to start (default 200)
//   --set ads_banner=SCRIPT, ads_interstitial=SCRIPT, ads_app_open=SCRIPT
//        per-kind answers: steps separated by ',' (one per load, the last
//        repeats), modifiers by '+': fill, nofill, error:CODE, hang,
//        latency:MS, show_fail, auto_dismiss:S (default 5), stay, click
//   In the window: Escape or X closes a full-screen ad, C taps the banner.
//   --set attribution=ok|fail   the attribution SDK's start (default ok)
//   --set deep_link=VALUE   a deep-link result delivered 1 s after the SDK starts
//   --set conversion_tag=TAG   the host captures a new conversion tag (kept in the data dir)
//   --set searchads_auth_base=URL --set searchads_api_base=URL   search-ads hosts
// Every call is written to the events file (types "ads", "consent", "attribution").
#include "host/events_log.h"
#include "host/simulated_platform.h"
#include "lib/app/services.h"
#include "lib/platform/ads_platform.h"
#include "runtime/channel.h"
#include "runtime/log.h"
#include "runtime/numbers.h"

#include <QJsonArray>
#include <QCborMap>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QSettings>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <map>
#include <QJsonObject>
#include <cstdio>
#include <vector>

namespace zenvoro::host {

namespace {

// The call's name is put in last, so it replaces a field named "call" that the caller passed. That
// matters for setAdditionalData, whose fields come from the app.
void record(const QString& type, const QString& call, QJsonObject fields = {})
{
    fields.insert(QStringLiteral("call"), call);
    EventsLog::instance().write(type, fields);
}

// Keeps completers of answers that never come, so their waiters stay parked
// for the rest of the process, as the SDK would hold their callbacks. They
// outlive the simulation: a waiter whose completer went with it would be
// left behind unreachable, neither resumed nor freed.
template <typename T> struct Hung {
    Task<T> park()
    {
        // One list per T, shared by every Hung<T>. It is made with new and never deleted, so not
        // even the end of the process runs the completers' destructors.
        static auto* pending = new std::vector<Completer<T>>;
        pending->emplace_back();
        return pending->back().task();
    }
};

// The longest auto_dismiss in seconds: some 30 million years, well inside
// what a time in ms holds.
constexpr double kMaxAutoDismissS = 1e15;

// One scripted answer to a load: fill or an error, its latency, and how a
// full-screen show of the ad goes.
struct AdStep {
    bool fill = true;
    // Looked at before fill when a load is taken, so a step with both set never answers.
    bool hang = false;
    int errorCode = 3; // "no fill"
    qint64 latencyMs = 300;
    bool showFail = false;
    qint64 autoDismissMs = -1; // -1: stays until the user closes it
    // A full-screen ad is clicked 500 ms after its show, a banner 1000 ms after its impression.
    bool click = false;
};

// A per-kind script: steps separated by ',', modifiers by '+'; the last step
// repeats. Example: "nofill,fill+latency:800+auto_dismiss:3+click".
struct AdScript {
    std::vector<AdStep> steps;
    // Counts the loads taken so far and runs on past the end of steps; take() clamps it.
    size_t next = 0;
    // With the steps a and b, the loads get a, b, b, b and so on. An empty script gives a default
    // AdStep, a fill after 300 ms. parse() never returns an empty one, but _scripts[kind] would
    // make one for a kind the constructor did not set up.
    AdStep take()
    {
        if (steps.empty())
            return {};
        const AdStep s = steps[std::min(next, steps.size() - 1)];
        ++next;
        return s;
    }
    // Each step starts from a fresh copy of base, so modifiers do not carry over: under ads=ok,
    // "nofill,latency:800" fails the first load and fills the later ones after 800 ms. Within a
    // step the tokens apply from left to right, so the last of two that set the same field wins. A
    // token that cannot be read is reported and the rest of the step still counts.
    static AdScript parse(const QString& text, AdStep base)
    {
        AdScript script;
        for (const QString& stepText : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            AdStep step = base;
            for (const QString& token : stepText.split(QLatin1Char('+'), Qt::SkipEmptyParts)) {
                // "latency:800" splits into the name "latency" and the argument "800". A token
                // without a colon has an empty argument, which the plain words ignore.
                const QString name = token.section(QLatin1Char(':'), 0, 0).trimmed();
                const QString arg = token.section(QLatin1Char(':'), 1).trimmed();
                bool ok = true;
                QString range; // what a number there takes, when it was one
                if (name == QLatin1String("fill")) {
                    // Clearing hang as well lets a single step answer under ads=hang, where base
                    // has it set.
                    step.fill = true;
                    step.hang = false;
                } else if (name == QLatin1String("nofill")) {
                    step.fill = false;
                    step.errorCode = 3;
                } else if (name == QLatin1String("error")) {
                    // Set before the code is read, so an "error" with an unreadable code still
                    // fails the load, with the code the step had so far.
                    step.fill = false;
                    const auto code = numbers::parseWhole(arg, 0, std::numeric_limits<int>::max());
                    ok = code.has_value();
                    range = wholeRange(0, std::numeric_limits<int>::max());
                    step.errorCode = int(code.value_or(step.errorCode));
                } else if (name == QLatin1String("hang")) {
                    step.hang = true;
                } else if (name == QLatin1String("latency")) {
                    const auto ms = numbers::parseWhole(arg, 0, kNeverMs);
                    ok = ms.has_value();
                    range = wholeRange(0, kNeverMs);
                    step.latencyMs = ms.value_or(step.latencyMs);
                } else if (name == QLatin1String("show_fail")) {
                    step.showFail = true;
                } else if (name == QLatin1String("auto_dismiss")) {
                    // Seconds become ms here, so 3 is stored as 3000. The largest value allowed,
                    // 1e15 s, is 1e18 ms and still fits a qint64, which ends near 9.2e18. When the
                    // argument cannot be read, the step keeps the time it had, 5000 ms from the
                    // constructor's base.
                    const auto seconds = numbers::parseInRange(arg, 0, kMaxAutoDismissS);
                    const auto ms = seconds ? numbers::toInt64(*seconds * 1000) : std::nullopt;
                    ok = ms.has_value();
                    range = numberRange(0, kMaxAutoDismissS);
                    step.autoDismissMs = ms.value_or(step.autoDismissMs);
                } else if (name == QLatin1String("stay")) {
                    step.autoDismissMs = -1;
                } else if (name == QLatin1String("click")) {
                    step.click = true;
                } else {
                    ok = false;
                }
                if (!ok)
                    log::console(QStringLiteral("[SIM] ad script: cannot read \"%1\"%2")
                                     .arg(token, range.isEmpty() ? QString() : QStringLiteral("; its number is ") + range));
            }
            script.steps.push_back(step);
        }
        // Empty text, as when the option is not set, or text of commas only leaves no step. One
        // copy of base then answers every load of the kind.
        if (script.steps.empty())
            script.steps.push_back(base);
        return script;
    }
};

// Plays the ads SDK. An ad lives in _ads from its creation, or from its successful load for the
// full-screen kinds, until disposeAd. Timers carry the ad's id and look it up again when they
// fire, because the app may have released the ad in between; a reference into the map kept across
// that wait could dangle. The full-screen show in progress is held apart, in _showing, and ends in
// closeFullScreen.
class SimMobileAds : public QObject, public MobileAdsPlatform {
public:
    SimMobileAds(QString mode, const HostOptions& o, Host& host) : _mode(std::move(mode)), _window(host.window), _host(&host)
    {
        _startDelayMs = o.whole(QStringLiteral("ads_start_delay")).value_or(200);
        AdStep base;
        // With ads=hang, fill stays true, but hang is looked at first. The mode only sets where
        // each script starts from; a per-kind script can override it step by step.
        base.fill = _mode != QLatin1String("fail");
        base.hang = _mode == QLatin1String("hang");
        // Full-screen ads close by themselves after 5 s unless scripted
        // otherwise, so unattended runs go on.
        base.autoDismissMs = 5000;
        // Reads ads_banner, ads_interstitial and ads_app_open. The same kind strings are the keys
        // that load() and loadBannerAd look up, so a renamed kind has to change in all these
        // places.
        for (const QString& kind : {QStringLiteral("banner"), QStringLiteral("interstitial"), QStringLiteral("app_open")})
            _scripts[kind] = AdScript::parse(o.value(QStringLiteral("ads_") + kind), base);
        // The filter is what makes the Escape, X and C keys work. Without a window there are no
        // keys, and shows end by their timer.
        if (_window)
            _window->installEventFilter(this);
    }

    // The call is recorded before any wait, so a start that hangs still shows in the events file.
    // In hang mode the coroutine stays at park() for good. A failure is thrown, not returned, and
    // only after the start delay, as late as a success would come.
    Task<void> initialize() override
    {
        record(QStringLiteral("ads"), QStringLiteral("initialize"), {{QStringLiteral("mode"), _mode}});
        if (_mode == QLatin1String("hang"))
            co_await _hungVoid.park();
        co_await bindTo(this);
        if (_startDelayMs > 0)
            co_await delay(_startDelayMs);
        if (_mode == QLatin1String("fail"))
            throw PlatformException(PlatformError{1, QStringLiteral("simulated SDK start failure")});
    }
    Task<void> setEmptyRequestConfiguration() override
    {
        record(QStringLiteral("ads"), QStringLiteral("request_configuration"));
        co_return;
    }
    // Both full-screen kinds go through load(); the string picks the script and is what the events
    // name the ad by.
    void loadInterstitial(const QString& unitId, LoadCallback callback) override { load(QStringLiteral("interstitial"), unitId, std::move(callback)); }
    void loadAppOpen(const QString& unitId, LoadCallback callback) override { load(QStringLiteral("app_open"), unitId, std::move(callback)); }

    // An ad can be shown once. It is marked shown even if the show then fails, so a second try
    // with the same ad ends in the first branch with code 2, as an unknown id does. That refusal
    // is answered within this call, while a scripted failure comes 50 ms later with code 1.
    void showFullScreenAd(const LoadedAd& ad, FullScreenContentCallbacks cb) override
    {
        auto it = _ads.find(ad.id);
        if (it == _ads.end() || it->second.shown) {
            record(QStringLiteral("ads"), QStringLiteral("show_failed"), {{QStringLiteral("ad"), qint64(ad.id)}});
            if (cb.failedToShow)
                cb.failedToShow(PlatformError{2, QStringLiteral("ad not ready or already shown")});
            return;
        }
        Live& live = it->second;
        live.shown = true;
        const quint64 id = ad.id;
        // An overlay still on screen makes a further show fail just as show_fail does, since
        // _showing has room for one ad only.
        if (live.step.showFail || _overlay) {
            Clock::instance().singleShot(this, 50, [id, cb] {
                record(QStringLiteral("ads"), QStringLiteral("show_failed"), {{QStringLiteral("ad"), qint64(id)}});
                if (cb.failedToShow)
                    cb.failedToShow(PlatformError{1, QStringLiteral("simulated failure to show")});
            });
            return;
        }
        record(QStringLiteral("ads"), QStringLiteral("show"), {{QStringLiteral("kind"), live.kind}, {QStringLiteral("ad"), qint64(id)}});
        // Set before the overlay opens and the timers start, because closing, clicking and the
        // impression all do nothing while _showing is empty.
        _showing = {id, std::move(cb)};
        openOverlay(live.kind, live.unitId);
        // The id is compared again because the ad may have been closed within these 50 ms, and
        // another one may be showing by now.
        Clock::instance().singleShot(this, 50, [this, id] {
            if (!_showing || _showing->first != id)
                return;
            // A copy, because showed() may lead the app to close the ad, which empties _showing
            // before impression() is reached.
            auto cbs = _showing->second;
            if (cbs.showed)
                cbs.showed();
            if (cbs.impression)
                cbs.impression();
        });
        if (live.step.click)
            Clock::instance().singleShot(this, 500, [this, id] {
                if (_showing && _showing->first == id) {
                    record(QStringLiteral("ads"), QStringLiteral("click"), {{QStringLiteral("ad"), qint64(id)}});
                    if (_showing->second.clicked)
                        _showing->second.clicked();
                }
            });
        // The time runs from the show, not from the showed callback: auto_dismiss:3 closes 3000 ms
        // from here. A time under 500 ms closes the ad before a scripted click, which then finds
        // nothing to click. With -1 no timer is set and the ad waits for a key or its close
        // button.
        if (live.step.autoDismissMs >= 0)
            Clock::instance().singleShot(this, live.step.autoDismissMs, [this, id] { closeFullScreen(id); });
    }

    // Only makes the entry and keeps the listener. Nothing is requested until loadBannerAd and
    // nothing is drawn until attachBannerView, so the caller has the id before any callback can
    // come.
    LoadedAd createBannerAd(const QString& unitId, QSize size, BannerAdListener listener) override
    {
        const LoadedAd ad{++_nextId, unitId};
        Live live;
        live.kind = QStringLiteral("banner");
        live.unitId = unitId;
        live.size = size;
        live.listener = std::move(listener);
        _ads[ad.id] = std::move(live);
        record(QStringLiteral("ads"), QStringLiteral("banner_create"),
               {{QStringLiteral("ad"), qint64(ad.id)}, {QStringLiteral("width"), size.width()}, {QStringLiteral("height"), size.height()}});
        return ad;
    }
    void loadBannerAd(const LoadedAd& banner) override
    {
        auto it = _ads.find(banner.id);
        if (it == _ads.end())
            return;
        const AdStep step = _scripts[QStringLiteral("banner")].take();
        // Kept in the entry as well as in the timer, because attachBannerView later reads from it
        // whether the banner is to be clicked. A further load of the same banner takes the next
        // step and replaces this one.
        it->second.step = step;
        record(QStringLiteral("ads"), QStringLiteral("load"), {{QStringLiteral("kind"), QStringLiteral("banner")}, {QStringLiteral("unit"), banner.unitId}});
        if (step.hang)
            return;
        const quint64 id = banner.id;
        Clock::instance().singleShot(this, step.latencyMs, [this, id, step] {
            auto it = _ads.find(id);
            if (it == _ads.end())
                return; // released meanwhile
            // Copied out of the map, since a callback may dispose this very banner and destroy the
            // entry that holds the function being run.
            BannerAdListener l = it->second.listener;
            if (!step.fill) {
                record(QStringLiteral("ads"), QStringLiteral("load_failed"), {{QStringLiteral("kind"), QStringLiteral("banner")}, {QStringLiteral("code"), step.errorCode}});
                if (l.failedToLoad)
                    l.failedToLoad(PlatformError{step.errorCode, QStringLiteral("simulated banner failure")});
                return;
            }
            it->second.loaded = true;
            record(QStringLiteral("ads"), QStringLiteral("loaded"), {{QStringLiteral("kind"), QStringLiteral("banner")}, {QStringLiteral("ad"), qint64(id)}});
            if (l.loaded)
                l.loaded();
        });
    }
    // Puts a labelled rectangle into the app's container in place of the SDK's view. It can be
    // called again to move a banner to another container. The impression is sent once per ad,
    // however often it is attached.
    void attachBannerView(const LoadedAd& banner, QQuickItem* container) override
    {
        auto it = _ads.find(banner.id);
        if (it == _ads.end() || !container || !_host->engine)
            return;
        Live& live = it->second;
        // The old container owns the view and may have deleted it already; the QPointer is null
        // then, so the view is not deleted twice.
        if (live.view)
            delete live.view.data();
        QQmlComponent c(_host->engine);
        c.setData(R"(import QtQuick
Rectangle {
    property string label
    anchors.fill: parent
    color: "#FFF3C4"; border.color: "#C9A227"; border.width: 1
    Text { anchors.centerIn: parent; text: parent.label; font.pixelSize: 12; color: "#5A4A00" }
})", QUrl());
        auto* item = qobject_cast<QQuickItem*>(c.create());
        if (!item)
            return;
        item->setProperty("label", QStringLiteral("Ad · banner %1×%2").arg(live.size.width()).arg(live.size.height()));
        // The first call gives the container ownership, the second puts the item into the scene.
        // The anchors.fill in the QML needs that second parent to get a size.
        item->setParent(container);
        item->setParentItem(container);
        live.view = item;
        if (!live.impressionSent) {
            // Set when the impression is scheduled, not when it is sent, so a second attach within
            // the 100 ms does not send another.
            live.impressionSent = true;
            const quint64 id = banner.id;
            Clock::instance().singleShot(this, 100, [this, id] {
                auto it = _ads.find(id);
                if (it == _ads.end())
                    return;
                record(QStringLiteral("ads"), QStringLiteral("impression"), {{QStringLiteral("kind"), QStringLiteral("banner")}, {QStringLiteral("ad"), qint64(id)}});
                if (it->second.listener.impression)
                    it->second.listener.impression();
                if (it->second.step.click)
                    Clock::instance().singleShot(this, 1000, [this, id] { clickBanner(id); });
            });
        }
    }
    // A width of 390 gives 390×50 and one of 800 gives 800×90; the taller banner starts at 728. A
    // width of zero or less has no size.
    std::optional<QSize> adaptiveBannerSize(int width) override
    {
        if (width <= 0)
            return std::nullopt;
        return QSize(width, width >= 728 ? 90 : 50);
    }
    // The "live" number is taken after the erase, so it counts the ads still held, and a run that
    // releases all of them ends with 0. Disposing an ad does not end its show: _showing holds its
    // own callbacks, so dismissed still comes when the ad closes.
    void disposeAd(const LoadedAd& ad) override
    {
        auto it = _ads.find(ad.id);
        if (it == _ads.end()) {
            // Every object is released once; a second release is a fault the
            // events file shows.
            record(QStringLiteral("ads"), QStringLiteral("dispose_unknown"), {{QStringLiteral("ad"), qint64(ad.id)}});
            return;
        }
        if (it->second.view)
            delete it->second.view.data();
        _ads.erase(it);
        record(QStringLiteral("ads"), QStringLiteral("dispose"), {{QStringLiteral("ad"), qint64(ad.id)}, {QStringLiteral("live"), int(_ads.size())}});
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Escape or X closes a full-screen ad; C taps the banner. The event's
        // type first: the window's teardown still sends it events when it is
        // a QQuickWindow no more, and reading _window then would downcast a
        // plain QWindow.
        if (event->type() == QEvent::KeyPress && watched == _window) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Returning true keeps the key from the app's page beneath the ad. With no ad showing,
            // Escape and X go on to the app as usual.
            if ((key == Qt::Key_Escape || key == Qt::Key_X) && _showing) {
                closeFullScreen(_showing->first);
                return true;
            }
            if (key == Qt::Key_C) {
                // Takes the attached banner with the lowest id. The loop is left right after the
                // click, because the app's callback may change _ads and with it the iterator.
                // Without an attached banner the key goes on to the app.
                for (const auto& [id, live] : _ads)
                    if (live.kind == QLatin1String("banner") && live.view) {
                        clickBanner(id);
                        return true;
                    }
            }
        }
        return false;
    }

private:
    // The state of one ad of any kind. The size, listener, view and impressionSent are for
    // banners; shown is for the full-screen kinds.
    struct Live {
        QString kind;
        QString unitId;
        QSize size;
        AdStep step;
        BannerAdListener listener;
        QPointer<QQuickItem> view;
        bool loaded = false;
        bool shown = false;
        bool impressionSent = false;
    };

    // Takes its step at the time of the request, so the script follows the order of the requests
    // even when different latencies bring the answers in another order. An id is given only on a
    // fill: a failed load leaves nothing in _ads and nothing to dispose.
    void load(const QString& kind, const QString& unitId, LoadCallback callback)
    {
        const AdStep step = _scripts[kind].take();
        record(QStringLiteral("ads"), QStringLiteral("load"), {{QStringLiteral("kind"), kind}, {QStringLiteral("unit"), unitId}});
        if (step.hang)
            return; // never answers; the slot's watchdog ends the attempt
        Clock::instance().singleShot(this, step.latencyMs, [this, kind, unitId, step, callback = std::move(callback)] {
            if (!step.fill) {
                record(QStringLiteral("ads"), QStringLiteral("load_failed"), {{QStringLiteral("kind"), kind}, {QStringLiteral("code"), step.errorCode}});
                callback(std::nullopt, PlatformError{step.errorCode, QStringLiteral("simulated load failure")});
                return;
            }
            const LoadedAd ad{++_nextId, unitId};
            Live live;
            live.kind = kind;
            live.unitId = unitId;
            live.step = step;
            live.loaded = true;
            // Stored before the callback runs, because the app may show the ad from inside it, and
            // showFullScreenAd has to find the id.
            _ads[ad.id] = std::move(live);
            record(QStringLiteral("ads"), QStringLiteral("loaded"), {{QStringLiteral("kind"), kind}, {QStringLiteral("ad"), qint64(ad.id)}});
            callback(ad, std::nullopt);
        });
    }

    // Shared by the C key and the scripted click. The scripted one comes a second after the
    // impression, so the banner may be gone by then and is looked up again.
    void clickBanner(quint64 id)
    {
        auto it = _ads.find(id);
        if (it == _ads.end())
            return;
        record(QStringLiteral("ads"), QStringLiteral("click"), {{QStringLiteral("kind"), QStringLiteral("banner")}, {QStringLiteral("ad"), qint64(id)}});
        if (it->second.listener.clicked)
            it->second.listener.clicked();
    }

    // Draws the full-screen ad. Without a window or an engine, _overlay stays null and the show
    // goes on unseen: its callbacks and its timers run just the same.
    void openOverlay(const QString& kind, const QString& unitId)
    {
        if (!_window || !_host->engine)
            return;
        QQmlComponent c(_host->engine);
        // The modal property tells the reachability audit that controls below are covered on
        // purpose. The last MouseArea, at z -1, lies under the close button and takes all taps
        // beside it, which would otherwise reach the app's page.
        c.setData(R"(import QtQuick
Rectangle {
    id: overlay
    readonly property bool modal: true
    property string title
    property string unit
    color: "#E6101418"
    Column {
        anchors.centerIn: parent
        spacing: 12
        Text { anchors.horizontalCenter: parent.horizontalCenter; text: overlay.title; color: "white"; font.pixelSize: 26; font.bold: true }
        Text { anchors.horizontalCenter: parent.horizontalCenter; text: overlay.unit; color: "#B0B8C0"; font.pixelSize: 12 }
    }
    Rectangle {
        objectName: "adCloseButton"
        width: 36; height: 36; radius: 18
        anchors.top: parent.top; anchors.right: parent.right; anchors.margins: 48
        color: "#33FFFFFF"
        Text { anchors.centerIn: parent; text: "\u2715"; color: "white"; font.pixelSize: 18 }
        MouseArea { anchors.fill: parent; onClicked: overlay.visible = false }
    }
    MouseArea { anchors.fill: parent; z: -1 }
})", QUrl());
        auto* item = qobject_cast<QQuickItem*>(c.create());
        if (!item)
            return;
        item->setObjectName(QStringLiteral("simFullScreenAd"));
        item->setProperty("title", kind == QLatin1String("app_open") ? QStringLiteral("Ad · app open") : QStringLiteral("Ad · interstitial"));
        item->setProperty("unit", unitId);
        QQuickItem* content = _window->contentItem();
        item->setParent(content);
        item->setParentItem(content);
        // High enough to lie over the app's own items, yet below the consent form, which uses 2e5.
        item->setZ(1e5);
        item->setSize(content->size());
        _overlay = item;
        // The close button hides the overlay; hiding it closes the ad.
        QObject::connect(item, &QQuickItem::visibleChanged, this, [this, item] {
            // closeFullScreen empties _showing before it lets go of the item, so a visibility
            // change during the item's removal finds nothing left to close and cannot send a
            // second dismissal.
            if (!item->isVisible() && _showing)
                closeFullScreen(_showing->first);
        });
    }

    // Where every show ends, whether by key, close button or timer. The first caller wins:
    // afterwards the id no longer matches, so an auto-dismiss timer that fires after the user has
    // closed the ad does nothing, even if another ad is showing. The callbacks are taken out and
    // the state is emptied before dismissed() runs, so the app may show its next ad from inside
    // that callback.
    void closeFullScreen(quint64 id)
    {
        if (!_showing || _showing->first != id)
            return;
        auto cbs = std::move(_showing->second);
        _showing.reset();
        // Deleted later because the call may come from the overlay's own signal, with its click
        // handler still running.
        if (_overlay)
            _overlay->deleteLater();
        // Until the deferred deletion happens the pointer would still be set, and a show started
        // from dismissed() would fail as if an ad were on screen.
        _overlay.clear();
        record(QStringLiteral("ads"), QStringLiteral("dismiss"), {{QStringLiteral("ad"), qint64(id)}});
        if (cbs.dismissed)
            cbs.dismissed();
    }

    QString _mode;
    qint64 _startDelayMs = 200;
    QPointer<QQuickWindow> _window;
    // Its engine is made once the app first asks for it.
    Host* _host = nullptr;
    std::map<QString, AdScript> _scripts;
    std::map<quint64, Live> _ads;
    // The id and callbacks of the full-screen ad on screen; empty between shows.
    std::optional<std::pair<quint64, FullScreenContentCallbacks>> _showing;
    QPointer<QQuickItem> _overlay;
    // Raised before each use, so ids start at 1 and are not given out twice. A late timer can
    // therefore not hit a newer ad by mistake.
    quint64 _nextId = 0;
    Hung<void> _hungVoid;
};

// The consent platform of a region: consent required (a form the user answers
// in the window or by script), not required, an error, no answer, or a form
// that cannot be shown. The answer is written as the standard IAB TCF v2 keys
// to a preference file in the data dir, which preferenceEntries reads back.
class SimConsent : public QObject, public ConsentPlatform {
public:
    // The mode fixes the status at the start. In the modes "required" and "show_error", an answer
    // kept in the data dir by an earlier run makes it Obtained, so the second start is not asked
    // again. The modes "error" and "hang" leave it Unknown. Without a data dir the path is empty,
    // and answers are neither read nor written.
    SimConsent(QString mode, qint64 delayMs, QString answer, QString shotDir, const Host& host)
        : _mode(std::move(mode)), _delayMs(delayMs), _answer(std::move(answer)), _shotDir(std::move(shotDir)), _window(host.window),
          _host(&host),
          _prefsPath(host.dataDir.isEmpty() ? QString() : host.dataDir + QStringLiteral("/consent_preferences.ini"))
    {
        if (_mode == QLatin1String("obtained"))
            _status = ConsentStatus::Obtained;
        else if (_mode == QLatin1String("required") || _mode == QLatin1String("show_error"))
            _status = storedAnswer() ? ConsentStatus::Obtained : ConsentStatus::Required;
        else if (_mode == QLatin1String("not_required"))
            _status = ConsentStatus::NotRequired;
    }

    // An empty result means success, and the scripted error is returned, not thrown. The status
    // does not change here, since the constructor has set it already. The under-age flag is only
    // recorded and has no effect on the answer.
    Task<std::optional<PlatformError>> requestConsentInfoUpdate(bool tagForUnderAgeOfConsent) override
    {
        record(QStringLiteral("consent"), QStringLiteral("request_update"),
               {{QStringLiteral("mode"), _mode}, {QStringLiteral("under_age"), tagForUnderAgeOfConsent}});
        if (_mode == QLatin1String("hang"))
            co_return co_await _hung.park();
        co_await bindTo(this);
        co_await delay(_delayMs);
        if (_mode == QLatin1String("error")) {
            record(QStringLiteral("consent"), QStringLiteral("update_failed"));
            co_return PlatformError{2, QStringLiteral("simulated consent information error")};
        }
        co_return std::nullopt;
    }
    // Goes by the mode and not by the status, so the form stays on offer after it has been
    // answered. privacyOptionsRequirementStatus depends on this to keep offering the privacy
    // options.
    bool isConsentFormAvailable() override { return _mode == QLatin1String("required") || _mode == QLatin1String("show_error"); }
    ConsentStatus consentStatus() override { return _status; }
    // Nothing is loaded: the form is built when it is shown, so this step succeeds in every mode.
    Task<std::optional<PlatformError>> loadConsentForm() override
    {
        record(QStringLiteral("consent"), QStringLiteral("load_form"));
        co_return std::nullopt;
    }
    // Opens the form and waits on _formAnswer until answer() completes it, from a button, the
    // script or simAnswerConsentForm. The answer is written and the status set before the task
    // ends, so a caller that reads the preferences next finds the new choice. In the mode
    // "show_error" no form opens and the status stays as it was.
    Task<std::optional<PlatformError>> showConsentForm() override
    {
        record(QStringLiteral("consent"), QStringLiteral("show_form"));
        co_await bindTo(this);
        if (_mode == QLatin1String("show_error")) {
            co_await delay(50);
            record(QStringLiteral("consent"), QStringLiteral("show_failed"));
            co_return PlatformError{5, QStringLiteral("simulated consent form show error")};
        }
        // Has to exist before the form opens and the script's timer is set, because answer() drops
        // whatever comes while there is no completer.
        _formAnswer.emplace();
        openForm();
        answerByScript(QStringLiteral("consent-form"));
        const QString given = co_await _formAnswer->task();
        _formAnswer.reset();
        closeForm();
        writeAnswer(given);
        _status = ConsentStatus::Obtained;
        record(QStringLiteral("consent"), QStringLiteral("form_answered"), {{QStringLiteral("answer"), given}});
        co_return std::nullopt;
    }
    PrivacyOptionsRequirement privacyOptionsRequirementStatus() override
    {
        return isConsentFormAvailable() ? PrivacyOptionsRequirement::Required : PrivacyOptionsRequirement::NotRequired;
    }
    // Takes the same path as the consent form, but shows the form in the mode "show_error" too and
    // leaves the status alone: a changed choice, even a refusal, is still an answer.
    Task<std::optional<PlatformError>> showPrivacyOptionsForm() override
    {
        record(QStringLiteral("consent"), QStringLiteral("show_privacy_options"));
        co_await bindTo(this);
        _formAnswer.emplace();
        openForm();
        answerByScript(QStringLiteral("privacy-options-form"));
        const QString given = co_await _formAnswer->task();
        _formAnswer.reset();
        closeForm();
        writeAnswer(given);
        record(QStringLiteral("consent"), QStringLiteral("privacy_options_answered"), {{QStringLiteral("answer"), given}});
        co_return std::nullopt;
    }
    // Opens the file anew on each call, so it sees what writeAnswer stored last. Every key in the
    // file is returned, not only the ones written here. Without a data dir the map is empty.
    QVariantMap preferenceEntries() override
    {
        QVariantMap out;
        if (_prefsPath.isEmpty())
            return out;
        QSettings prefs(_prefsPath, QSettings::IniFormat);
        for (const QString& key : prefs.allKeys())
            out.insert(key, prefs.value(key));
        return out;
    }

    // The user's (or the script's) answer: "accept", "reject" or
    // "purposes:<0/1 per purpose>".
    void answer(const QString& given)
    {
        // The first answer counts. If a person taps a button before the script's timer fires, the
        // timer finds the completer done or gone and changes nothing. An empty text, as when
        // consent_answer is not set, means "accept".
        if (_formAnswer && !_formAnswer->isCompleted())
            _formAnswer->complete(given.isEmpty() ? QStringLiteral("accept") : given);
    }

    // From now on a region where consent is required, asked and answered at
    // the first start: the privacy options are offered, and their form waits
    // for the person's answer.
    void requireFromNow()
    {
        _mode = QStringLiteral("required");
        // A stored answer is kept, so an earlier refusal is not turned into an acceptance.
        if (!storedAnswer())
            writeAnswer(QStringLiteral("accept"));
        _status = ConsentStatus::Obtained;
        // With "wait", answerByScript sets no timer, and forms shown from here on stay open until
        // someone answers.
        _answer = QStringLiteral("wait");
    }

private:
    // The script answers after the platform's delay; a tour keeps a picture
    // of the form as it was seen just before.
    void answerByScript(const QString& shotName)
    {
        if (_answer == QLatin1String("wait"))
            return;
        // Uses the same delay as the consent update, counted from the opening of the form.
        Clock::instance().singleShot(this, _delayMs, [this, shotName] {
            // The picture has to come before answer(), which leads to the form being closed. If a
            // person has answered already, _form is null and no picture is taken, so the file
            // never shows a page without the form.
            if (!_shotDir.isEmpty() && _window && _form) {
                QDir().mkpath(_shotDir);
                const QString path = QStringLiteral("%1/%2.png").arg(_shotDir, shotName);
                if (_window->grabWindow().save(path))
                    std::fprintf(stdout, "screenshot: %s\n", qPrintable(path));
            }
            answer(_answer);
        });
    }

    // Looks only at whether the key is there, not at its value, so a refusal counts as an answer
    // too. writeAnswer always sets this key, which lets it stand for the whole set.
    bool storedAnswer() const
    {
        if (_prefsPath.isEmpty())
            return false;
        return QSettings(_prefsPath, QSettings::IniFormat).contains(QStringLiteral("IABTCF_PurposeConsents"));
    }

    // Turns the answer into one digit per purpose. "reject" gives eleven zeros, and "purposes:101"
    // gives "101", as the prefix is nine characters long; the digits are stored as they come. Any
    // other text counts as "accept" and gives eleven ones.
    void writeAnswer(const QString& given)
    {
        if (_prefsPath.isEmpty())
            return;
        QString purposes = QStringLiteral("11111111111");
        if (given == QLatin1String("reject"))
            purposes = QStringLiteral("00000000000");
        else if (given.startsWith(QLatin1String("purposes:")))
            purposes = given.mid(9);
        // QSettings writes its changes out at the latest when prefs goes out of scope, so they are
        // stored before the waiting form call returns to the app.
        QSettings prefs(_prefsPath, QSettings::IniFormat);
        prefs.setValue(QStringLiteral("IABTCF_gdprApplies"), 1);
        prefs.setValue(QStringLiteral("IABTCF_CmpSdkID"), 300);
        prefs.setValue(QStringLiteral("IABTCF_PurposeConsents"), purposes);
        prefs.setValue(QStringLiteral("IABTCF_PurposeLegitimateInterests"), QStringLiteral("01111111111"));
        // One granted purpose is enough for the vendor's consent: "00000000001" gives "1", all
        // zeros give "0". The legitimate interests above are the same for every answer, a refusal
        // included.
        prefs.setValue(QStringLiteral("IABTCF_VendorConsents"), purposes.contains(QLatin1Char('1')) ? QStringLiteral("1") : QStringLiteral("0"));
        // A made-up string of the usual shape; the app only measures it.
        prefs.setValue(QStringLiteral("IABTCF_TCString"), QStringLiteral("CQ%1.YAAAAAAAAAA").arg(purposes));
        prefs.setValue(QStringLiteral("IABTCF_PublisherCC"), QStringLiteral("DE"));
    }

    // Without a window or an engine no form appears, but the call that wants an answer still waits
    // for it. The script's timer answers it as usual; with "wait" only simAnswerConsentForm can.
    void openForm()
    {
        if (!_window || !_host->engine)
            return;
        QQmlComponent c(_host->engine);
        // The MouseArea over the whole form is declared before the white card and so lies beneath
        // it: it takes the taps beside the card but not those on the buttons. The modal property
        // marks the layer for the reachability audit, as on the ad overlay.
        c.setData(R"(import QtQuick
Rectangle {
    id: form
    readonly property bool modal: true
    color: "#99000000"
    MouseArea { anchors.fill: parent }
    Rectangle {
        width: parent.width - 48; height: column.height + 48; radius: 16
        anchors.centerIn: parent
        color: "white"
        Column {
            id: column
            x: 24; y: 24; width: parent.width - 48; spacing: 14
            Text { width: parent.width; text: "Your privacy choices"; font.pixelSize: 20; font.bold: true; wrapMode: Text.WordWrap }
            Text { width: parent.width; wrapMode: Text.WordWrap; font.pixelSize: 13; color: "#444"
                   text: "We and our partners store and access information on your device and use it for personalised ads, ad measurement and audience research. You can accept, or refuse and keep only what is needed." }
            Rectangle { objectName: "consentAccept"; width: parent.width; height: 44; radius: 22; color: "#1A73E8"
                Text { anchors.centerIn: parent; text: "Consent"; color: "white"; font.pixelSize: 15 }
                MouseArea { anchors.fill: parent; onClicked: form.objectName = "answer:accept" } }
            Rectangle { objectName: "consentReject"; width: parent.width; height: 44; radius: 22; color: "#E8EAED"
                Text { anchors.centerIn: parent; text: "Do not consent"; color: "#1A73E8"; font.pixelSize: 15 }
                MouseArea { anchors.fill: parent; onClicked: form.objectName = "answer:reject" } }
        }
    }
})", QUrl());
        auto* item = qobject_cast<QQuickItem*>(c.create());
        if (!item)
            return;
        item->setObjectName(QStringLiteral("simConsentForm"));
        QQuickItem* content = _window->contentItem();
        item->setParent(content);
        item->setParentItem(content);
        // Above a full-screen ad, which lies at 1e5, so the form can be answered even while an ad
        // is showing.
        item->setZ(2e5);
        item->setSize(content->size());
        _form = item;
        // The buttons name the form after the answer.
        QObject::connect(item, &QObject::objectNameChanged, this, [this](const QString& name) {
            // "answer:reject" becomes "reject", the prefix being seven characters long. Any other
            // change of the name is ignored.
            if (name.startsWith(QLatin1String("answer:")))
                answer(name.mid(7));
        });
    }
    void closeForm()
    {
        // Deleted later because the answer may have come from the form's own signal, with its
        // click handler still on the stack. Clearing the pointer at once keeps a late script timer
        // from taking a picture of a form that is closed.
        if (_form)
            _form->deleteLater();
        _form.clear();
    }

    QString _mode;
    qint64 _delayMs;
    QString _answer;
    QString _shotDir;
    QPointer<QQuickWindow> _window;
    // Its engine is made once the app first asks for it.
    const Host* _host = nullptr;
    QString _prefsPath;
    ConsentStatus _status = ConsentStatus::Unknown;
    // Filled only while a form waits for its answer; answer() uses this to tell whether there is
    // anyone to answer.
    std::optional<Completer<QString>> _formAnswer;
    QPointer<QQuickItem> _form;
    Hung<std::optional<PlatformError>> _hung;
};

} // namespace

// Does nothing when the host has no consent platform or one of another type, since the cast gives
// null then.
void simRequireConsent(Host& host)
{
    if (auto* consent = dynamic_cast<SimConsent*>(host.get<ConsentPlatform>()))
        consent->requireFromNow();
}

// Takes the same words as the consent_answer option. With no form waiting, the answer is dropped
// and not kept for the next form.
void simAnswerConsentForm(Host& host, const QString& answer)
{
    if (auto* consent = dynamic_cast<SimConsent*>(host.get<ConsentPlatform>()))
        consent->answer(answer);
}

namespace {

// Keeps no state: the three flags only go to the events file, under the type "consent", next to
// the lines on the form's answer.
class SimAnalyticsConsent : public AnalyticsConsentPlatform {
public:
    Task<void> setConsent(bool adStorage, bool adPersonalizationSignals, bool adUserData) override
    {
        record(QStringLiteral("consent"), QStringLiteral("analytics_consent"),
               {{QStringLiteral("ad_storage"), adStorage},
                {QStringLiteral("ad_personalization"), adPersonalizationSignals},
                {QStringLiteral("ad_user_data"), adUserData}});
        co_return;
    }
};

// The install-attribution SDK: records every call; a deep-link result can be
// injected (--set deep_link=VALUE, delivered 1 s after the SDK starts). The
// host keeps the last conversion tag in the data dir and answers the app's
// "getLastConversionTag"; --set conversion_tag=TAG captures a new one 1.5 s
// after the SDK is initialised.
class SimAttribution : public QObject, public AttributionPlatform {
public:
    SimAttribution(QString mode, const HostOptions& o, const Host& host, BinaryMessenger* hostEnd)
        : _mode(std::move(mode)), _deepLinkValue(o.value(QStringLiteral("deep_link"))),
          _newTag(o.value(QStringLiteral("conversion_tag"))),
          _tagPath(host.dataDir.isEmpty() ? QString() : host.dataDir + QStringLiteral("/conversion_tag.json")),
          _channel(hostEnd, QStringLiteral("com.talvorin.assist/aak_conversion_tag"))
    {
        if (!hostEnd)
            return;
        // The handler captures a copy of the path and not the object, so it does not depend on
        // this object still being there when a call comes.
        const QString path = _tagPath;
        _channel.setMethodCallHandler([path](const MethodCall& call) -> Task<MethodResult> {
            if (call.method != QLatin1String("getLastConversionTag"))
                co_return MethodResult::notImplemented();
            QFile f(path);
            // With no data dir, or no tag captured so far, the app gets a success without a value,
            // not an error.
            if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
                co_return MethodResult::success();
            // Text that is not valid JSON gives an empty object, so a damaged file is answered
            // with an empty tag and the time 0.
            const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
            QCborMap m;
            m.insert(QStringLiteral("tag"), o.value(QStringLiteral("tag")).toString());
            // The file may have been edited or damaged: the time is read checked.
            m.insert(QStringLiteral("captured_at"), numbers::toInt64(o.value(QStringLiteral("captured_at")).toDouble()).value_or(0));
            co_return MethodResult::success(m);
        });
    }
    Task<void> createInstance(const QVariantMap& options) override
    {
        // The option map holds the SDK key: only its presence is written.
        record(QStringLiteral("attribution"), QStringLiteral("create"),
               {{QStringLiteral("manual_start"), options.value(QStringLiteral("manualStart")).toBool()},
                {QStringLiteral("has_key"), !options.value(QStringLiteral("afDevKey")).toString().isEmpty()}});
        co_return;
    }
    void setLinkDomain(const QString& domain) override
    {
        record(QStringLiteral("attribution"), QStringLiteral("link_domain"), {{QStringLiteral("domain"), domain}});
    }
    // Replaces any earlier callback. It is read when the deep link is delivered, so it may still
    // be set in the second after start().
    void setDeepLinkCallback(std::function<void(const QString&, const QVariantMap&)> cb) override { _deepLink = std::move(cb); }
    void enableTcfDataCollection(bool on) override
    {
        record(QStringLiteral("attribution"), QStringLiteral("tcf_collection"), {{QStringLiteral("on"), on}});
    }
    // Returns at once. The new tag is captured by the timer 1500 ms later, so the app hears of it
    // through the channel and not as part of this call.
    Task<void> initialize() override
    {
        record(QStringLiteral("attribution"), QStringLiteral("initialize"));
        if (!_newTag.isEmpty())
            Clock::instance().singleShot(this, 1500, [this] { captureTag(_newTag); });
        co_return;
    }
    Task<void> start() override
    {
        // The app's trigger of this start (its consent source label) goes
        // with the line, so a run shows what the start waited for.
        record(QStringLiteral("attribution"), QStringLiteral("start"),
               {{QStringLiteral("mode"), _mode}, {QStringLiteral("source"), Services::attributionSource}});
        // Thrown before the deep link is looked at, so a failed start delivers none.
        if (_mode == QLatin1String("fail"))
            throw PlatformException(PlatformError{4, QStringLiteral("simulated attribution start failure")});
        if (!_deepLinkValue.isEmpty() && !_deepLinkSent) {
            // Set together with the timer, so starting again, even within the second, does not
            // deliver the link twice.
            _deepLinkSent = true;
            Clock::instance().singleShot(this, 1000, [this] {
                record(QStringLiteral("attribution"), QStringLiteral("deep_link"), {{QStringLiteral("value"), _deepLinkValue}});
                if (_deepLink)
                    _deepLink(QStringLiteral("FOUND"), {{QStringLiteral("deep_link_value"), _deepLinkValue},
                                                        {QStringLiteral("campaign_source"), QStringLiteral("simulated")}});
            });
        }
        co_return;
    }
    void setAdditionalData(const QVariantMap& data) override
    {
        record(QStringLiteral("attribution"), QStringLiteral("additional_data"), QJsonObject::fromVariantMap(data));
    }
    void stopAdvertisingIdentifiers(bool stop) override
    {
        record(QStringLiteral("attribution"), QStringLiteral("stop_ad_identifiers"), {{QStringLiteral("stop"), stop}});
    }
    void disableAppSetId() override { record(QStringLiteral("attribution"), QStringLiteral("disable_app_set_id")); }

private:
    // Stores the tag first and tells the app after. The file is closed at the end of the inner
    // block, so an app that answers the message with "getLastConversionTag" already reads the new
    // tag. An older tag is overwritten, as the file holds one only. Without a data dir the message
    // still goes out, but later queries find nothing.
    void captureTag(const QString& tag)
    {
        const qint64 at = Clock::instance().nowUtc().toMSecsSinceEpoch();
        if (!_tagPath.isEmpty()) {
            QFile f(_tagPath);
            // JSON numbers are doubles. A present-day time in ms, about 1.7e12, is far below 2^53,
            // so it is stored without loss.
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write(QJsonDocument(QJsonObject{{QStringLiteral("tag"), tag}, {QStringLiteral("captured_at"), double(at)}}).toJson());
        }
        record(QStringLiteral("attribution"), QStringLiteral("conversion_tag_captured"));
        QCborMap m;
        m.insert(QStringLiteral("tag"), tag);
        m.insert(QStringLiteral("captured_at"), at);
        detach(_channel.invokeMethod(QStringLiteral("onConversionTagCaptured"), m), QStringLiteral("[SIM] conversion tag"));
    }

    QString _mode;
    QString _deepLinkValue;
    QString _newTag;
    QString _tagPath;
    MethodChannel _channel;
    bool _deepLinkSent = false;
    std::function<void(const QString&, const QVariantMap&)> _deepLink;
};

// Gives a fixed token and the same details for whatever token is passed in. The two base addresses
// come from the options; one that is not set is an empty QUrl.
class SimSearchAds : public SearchAdsPlatform {
public:
    SimSearchAds(QUrl auth, QUrl api) : _auth(std::move(auth)), _api(std::move(api)) {}
    Task<QString> attributionToken() override
    {
        record(QStringLiteral("attribution"), QStringLiteral("search_ads_token"));
        co_return QStringLiteral("simulated-attribution-token");
    }
    Task<QVariantMap> attributionDetails(const QString&) override
    {
        co_return QVariantMap{{QStringLiteral("conversionType"), QStringLiteral("Download")}};
    }
    QUrl identityServiceBase() override { return _auth; }
    QUrl campaignApiBase() override { return _api; }

private:
    QUrl _auth, _api;
};

// The first allowed value is the default, for an option that is not set as well as for an unknown
// word, so the order of the lists passed in matters. For example, ads=maybe prints a line and runs
// as "ok".
QString choice(const HostOptions& o, const QString& name, const QStringList& allowed)
{
    const QString v = o.value(name);
    if (v.isEmpty())
        return allowed.first();
    if (!allowed.contains(v)) {
        log::console(QStringLiteral("[SIM] unknown %1=%2; using %3").arg(name, v, allowed.first()));
        return allowed.first();
    }
    return v;
}

// The initialiser is what counts: it registers the installer while the program starts, and the
// constant is not read here. Each object is handed to sim.keep as a unique_ptr, and the host gets
// what that returns. The ads and consent objects keep a pointer to host, so it must outlive their
// use of it.
const bool registered = SimulatedPlatform::registerInstaller("ads", [](SimulatedPlatform& sim, Host& host) {
    const HostOptions& o = sim.options();
    const qint64 consentDelay = o.whole(QStringLiteral("consent_delay")).value_or(300);
    host.provide<MobileAdsPlatform>(sim.keep(
        std::make_unique<SimMobileAds>(choice(o, QStringLiteral("ads"), {QStringLiteral("ok"), QStringLiteral("fail"), QStringLiteral("hang")}), o, host)));
    // The consent form's pictures go to the "shots" directory when that is set and else to the
    // tour's; with both empty none are taken.
    host.provide<ConsentPlatform>(sim.keep(std::make_unique<SimConsent>(
        choice(o, QStringLiteral("consent"),
               {QStringLiteral("obtained"), QStringLiteral("required"), QStringLiteral("not_required"), QStringLiteral("error"),
                QStringLiteral("hang"), QStringLiteral("show_error")}),
        consentDelay, o.value(QStringLiteral("consent_answer")),
        o.value(QStringLiteral("shots")).isEmpty() ? o.tourDir : o.value(QStringLiteral("shots")), host)));
    host.provide<AnalyticsConsentPlatform>(sim.keep(std::make_unique<SimAnalyticsConsent>()));
    host.provide<AttributionPlatform>(sim.keep(std::make_unique<SimAttribution>(
        choice(o, QStringLiteral("attribution"), {QStringLiteral("ok"), QStringLiteral("fail")}), o, host, sim.messenger())));
    host.provide<SearchAdsPlatform>(sim.keep(std::make_unique<SimSearchAds>(QUrl(o.value(QStringLiteral("searchads_auth_base"))),
                                                                          QUrl(o.value(QStringLiteral("searchads_api_base"))))));
});

} // namespace
} // namespace zenvoro::host
