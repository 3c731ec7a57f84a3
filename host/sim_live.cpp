// The live streams in the desktop host. By default nothing reaches the
// internet: a local double (LiveFixture) plays the video service and the
// stream-list service, and the web engine resolves the service's host names to
// it (every other name fails). The orientation the app asks for turns the
// window: landscape only -> 896x414, otherwise 414x896.
//
// Options:
//   --set live=fixture|real     real: the configured services on the internet
//   --set live_list=A,B,...     stream-list answers in order, the last repeats:
//                               ok, recovered, fail_first, all_fail, 500,
//                               not_list, bad_items, late (after 9 s), hang
//                               (default: ok, then recovered)
//   --set live_taps=T@MS,...    a user on the live page, MS after start (or
//                               T@EVENT[#N][+MS], script_time.h):
//                               card1..card9, retry, fullscreen, exit_fullscreen
// Events file: {"type":"orientation","value":"landscape"|"portrait"}, and from
// the local double {"type":"player","id","state","muted"} (live_fixture.h).
#include "host/events_log.h"
#include "host/host_runner.h"
#include "host/live_fixture.h"
#include "host/script_time.h"
#include "host/simulated_platform.h"
#include "lib/managers/app_manager.h"
#include "lib/platform/orientation_platform.h"
#include "lib/platform/web_player_platform.h"
#include "lib/web_video_player/video_service_hosts.h"
#include "runtime/log.h"
#include "runtime/numbers.h"

#include "runtime/clock.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QMouseEvent>
#include <QQuickItem>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>
#include <QQuickWindow>
#include <QSslConfiguration>
#include <functional>
#include <memory>

namespace zenvoro::host {

namespace {

class SimWebPlayer : public WebPlayerPlatform {
public:
    QString base;
    QByteArray certificateSha256;
    // Starts the local double if it has not started yet.
    std::function<void()> ensureStarted;
    QString streamListBaseUrl() const override
    {
        if (ensureStarted)
            ensureStarted();
        return base;
    }
    QByteArray trustedCertificateSha256() const override
    {
        if (ensureStarted)
            ensureStarted();
        return certificateSha256;
    }
};

class SimOrientation : public OrientationPlatform {
public:
    explicit SimOrientation(Host& host) : _host(host) {}
    void setPreferredOrientations(const QList<DeviceOrientation>& o) override
    {
        const bool landscape = !o.isEmpty() && !o.contains(DeviceOrientation::portraitUp) && !o.contains(DeviceOrientation::portraitDown);
        EventsLog::instance().write(QStringLiteral("orientation"),
                                    {{QStringLiteral("value"), landscape ? QStringLiteral("landscape") : QStringLiteral("portrait")}});
        if (!_host.window)
            return;
        const QSize size = landscape ? QSize(896, 414) : QSize(414, 896);
        if (_host.window->size() != size)
            _host.window->resize(size);
    }

private:
    Host& _host;
};

// Card pictures from the double only: any other address fails at once.
class LoopbackOnlyNam : public QNetworkAccessManager {
protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override
    {
        const QUrl url = request.url();
        if (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) {
            if (url.host() != QLatin1String("127.0.0.1")) {
                QNetworkRequest refused(request);
                refused.setUrl(QUrl(QStringLiteral("https://127.0.0.1:1/")));
                return QNetworkAccessManager::createRequest(op, refused, data);
            }
        }
        return QNetworkAccessManager::createRequest(op, request, data);
    }
};

class LoopbackNamFactory : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager* create(QObject* parent) override
    {
        auto* nam = new LoopbackOnlyNam;
        nam->setParent(parent);
        return nam;
    }
};

// A click where a person would press the embedded player's full-screen
// button (its lower right corner).
void clickFullScreenButton(Host& host)
{
    if (!host.window)
        return;
    auto* web = qobject_cast<QQuickItem*>(findNamedObject(host.window->contentItem(), QStringLiteral("playerWebView")));
    if (!web) {
        log::console(QStringLiteral("[User] no player on screen"));
        return;
    }
    const QPointF local(web->width() - 23, web->height() - 16);
    const QPointF pos = web->mapToScene(local);
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, pos, pos, host.window->mapToGlobal(pos), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(host.window, &e);
    }
}

// "cardN": the Nth card, counted from 1.
std::optional<qint64> cardNumber(const QString& what)
{
    if (!what.startsWith(QLatin1String("card")))
        return std::nullopt;
    return numbers::parseWhole(what.mid(4), 1, std::numeric_limits<int>::max());
}

void tap(Host& host, const QString& what)
{
    if (what.startsWith(QLatin1String("fullscreen")) || what == QLatin1String("exit_fullscreen")) {
        clickFullScreenButton(host);
        return;
    }
    QObject* page = host.window ? findNamedObject(host.window->contentItem(), QStringLiteral("livePageState")) : nullptr;
    if (!page) {
        log::console(QStringLiteral("[User] the live page is not open; %1 not tapped").arg(what));
        return;
    }
    if (what == QLatin1String("retry")) {
        auto* button = qobject_cast<QQuickItem*>(findNamedObject(host.window->contentItem(), QStringLiteral("liveRetryButton")));
        if (!button || !button->isVisible() || !button->isEnabled()) {
            log::console(QStringLiteral("[User] no retry button on screen"));
            return;
        }
        log::console(QStringLiteral("[User] pressed retry"));
        QMetaObject::invokeMethod(button, "clicked");
    }
    else if (const auto card = cardNumber(what))
        QMetaObject::invokeMethod(page, "tapCard", Q_ARG(int, int(*card - 1)));
}

QStringList serviceHostNames()
{
    const VideoServiceHosts& h = VideoServiceHosts::current();
    return {QStringLiteral("www.") + h.mainDomain, h.mainDomain, QStringLiteral("m.") + h.mainDomain, h.shortLinkDomain,
            h.embedHost};
}

const bool registered = SimulatedPlatform::registerInstaller("live", [](SimulatedPlatform& p, Host& host) {
    host.provide<OrientationPlatform>(p.keep(std::make_unique<SimOrientation>(host)));
    auto* player = p.keep(std::make_unique<SimWebPlayer>());
    host.provide<WebPlayerPlatform>(player);
    for (const QString& t : p.options().value(QStringLiteral("live_taps")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString what = t.section(QLatin1Char('@'), 0, 0).trimmed();
        Host* h = &host;
        if (what.startsWith(QLatin1String("card")) && !cardNumber(what)) {
            log::console(QStringLiteral("[User] live_taps: cannot read \"%1\"; a card is cardN, N %2")
                             .arg(t, wholeRange(1, std::numeric_limits<int>::max())));
            continue;
        }
        if (!runAtScriptTime(&p, t.section(QLatin1Char('@'), 1, 1), [h, what] { tap(*h, what); }))
            log::console(QStringLiteral("[User] live_taps: cannot read \"%1\"; %2").arg(t, scriptTimeForm()));
    }
    if (p.options().value(QStringLiteral("live")) == QLatin1String("real"))
        return;

    QStringList script = p.options().value(QStringLiteral("live_list")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    auto* fixture = p.keep(std::make_unique<LiveFixture>(script));
    // The app's engine is made after the first frame: the double's network
    // goes in as it is made.
    auto* nam = p.keep(std::make_unique<LoopbackNamFactory>());
    host.whenEngineMade([nam](QQmlEngine& engine) { engine.setNetworkAccessManagerFactory(nam); });

    // The double's certificate needs Qt's TLS backend, which takes tens of
    // milliseconds to load: the double starts once the main screen is on
    // screen, or when the app first asks for it, whichever comes first. No web
    // engine starts before the main screen, so its flags are read in time.
    auto started = std::make_shared<bool>(false);
    player->ensureStarted = [player, fixture, started] {
        if (*started)
            return;
        *started = true;
        const QStringList names = serviceHostNames();
        if (!fixture->start(names)) {
            log::console(QStringLiteral("[Host] the live-stream double did not start"));
            return;
        }
        player->base = fixture->baseUrl();
        player->certificateSha256 = QCryptographicHash::hash(fixture->certificate().toDer(), QCryptographicHash::Sha256);

        // The host's own network clients (stream list, card pictures) trust
        // the double's certificate.
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificate(fixture->certificate());
        QSslConfiguration::setDefaultConfiguration(ssl);

        // The web engine reads its flags when it first starts (the live page's
        // first opening), so they can still be set here.
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        flags += " --host-resolver-rules=\"" + fixture->hostResolverRules(names).toLatin1() + "\"";
        flags += " --ignore-certificate-errors-spki-list=" + fixture->publicKeyPin();
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
        log::console(QStringLiteral("[Host] live streams from the local double at %1").arg(fixture->baseUrl()));
    };
    // A run without a window never draws: the double starts on first use.
    if (host.window) {
        SimulatedPlatform* platform = &p;
        auto home = std::make_shared<QMetaObject::Connection>();
        *home = QObject::connect(host.window, &QQuickWindow::frameSwapped, platform, [platform, player, home] {
            if (!AppManager::homeMounted())
                return;
            QObject::disconnect(*home);
            QMetaObject::invokeMethod(platform, [player] { player->ensureStarted(); }, Qt::QueuedConnection);
        });
    }
});

} // namespace
} // namespace zenvoro::host
