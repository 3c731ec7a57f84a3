/*
 * Connects the QML web view with the player controller. Setup waits in `_start` until both have
 * arrived, in either order, and then loads the page once. Page reports come in through the bridge
 * to `handle`, are checked, merged into `_value` and published to the controller, while the
 * controller's commands go out through `runJavaScript`. The web engine's requests are answered on
 * the spot by name through the meta-object system. `dispose` ends the exchange, and most entry
 * points test its flag first.
 */
#include "lib/web_video_player/raw_youtube_player.h"
#include "lib/platform/device_platform.h"
#include "lib/platform/host.h"
#include "lib/platform/links_platform.h"
#include "lib/platform/web_player_platform.h"
#include "lib/web_video_player/web_engine_glue.h"
#include "lib/web_video_player/youtube_player_page.h"
#include "runtime/log.h"
#include "runtime/task.h"

#include <QCryptographicHash>
#include <QMetaMethod>
#include <QMetaProperty>
#include <cmath>

namespace zenvoro {

namespace {
// The longest string taken from the page, in UTF-16 units; a longer one is refused, not cut.
constexpr int kMaxText = 1000;

// Only real numeric types pass: a bool or the string "5" is refused although QVariant could
// convert it. NaN must stop here, because it would slip through range tests such as *d < 0 || *d >
// 1e9, where both comparisons are false.
std::optional<double> number(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (std::isfinite(d))
            return d;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// A whole number may arrive as a double, so 1.0 gives 1 while 1.5 gives nothing. The limit of 1e6
// keeps the cast within the range of int.
std::optional<int> integer(const QVariant& v)
{
    const auto d = number(v);
    if (!d || std::floor(*d) != *d || std::fabs(*d) > 1e6)
        return std::nullopt;
    return int(*d);
}

std::optional<QString> text(const QVariant& v)
{
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString s = v.toString();
    if (s.size() > kMaxText)
        return std::nullopt;
    return s;
}

// QWebEngineNavigationRequest::NavigationType: Qt keeps these values equal to
// the engine's own list, so they are fixed.
enum NavigationType { LinkClicked = 0, Typed = 1, FormSubmitted = 2, BackForward = 3, Reload = 4, Other = 5, Redirect = 6 };

QString navigationTypeName(int type)
{
    switch (type) {
    case LinkClicked: return QStringLiteral("linkActivated");
    case Typed: return QStringLiteral("typed");
    case FormSubmitted: return QStringLiteral("formSubmitted");
    case BackForward: return QStringLiteral("backForward");
    case Reload: return QStringLiteral("reload");
    case Redirect: return QStringLiteral("redirect");
    default: return QStringLiteral("other");
    }
}

// A property of a web-engine request object; invalid when it has none.
QVariant objectProperty(const QObject* object, const char* name)
{
    // Calling property() alone would also find dynamic properties added at run time; this admits
    // declared ones only.
    if (object->metaObject()->indexOfProperty(name) < 0)
        return {};
    return object->property(name);
}

// The web engine's request values (gadgets) arrive from the view as QVariants.
const QMetaObject* gadgetMetaObject(const QVariant& value)
{
    return value.metaType().flags().testFlag(QMetaType::IsGadget) ? value.metaType().metaObject() : nullptr;
}

// The result is invalid both for a value that is no gadget and for a gadget without the property,
// so callers need a single test.
QVariant gadgetProperty(const QVariant& value, const char* name)
{
    const QMetaObject* mo = gadgetMetaObject(value);
    const int i = mo ? mo->indexOfProperty(name) : -1;
    return i < 0 ? QVariant() : mo->property(i).readOnGadget(value.constData());
}

// Runs an invokable method without arguments ("accept()"); the value's copy
// shares the request with the view's, so the answer reaches the engine.
bool invokeOnGadget(QVariant& value, const char* signature)
{
    const QMetaObject* mo = gadgetMetaObject(value);
    // The lookup needs the full normalized signature: "accept()" is found, a bare "accept" is not.
    const int i = mo ? mo->indexOfMethod(signature) : -1;
    return i >= 0 && mo->method(i).invokeOnGadget(value.data());
}
} // namespace

// The state holds this bridge as a member, so the raw pointer stays valid for the bridge's whole
// life. It may only be stored here, as the state is still being built.
PlayerBridge::PlayerBridge(RawYoutubePlayerState* state) : _state(state) {}

void PlayerBridge::callHandler(const QString& name, const QVariantList& args) { _state->handle(name, args); }

RawYoutubePlayerState::RawYoutubePlayerState(QObject* parent) : QObject(parent), _bridge(this)
{
    // The callback captures this, so the subscription is kept and cancelled in dispose(). States
    // other than Paused and Resumed are ignored.
    if (auto* life = platform<LifecyclePlatform>())
        _lifecycle = life->changes().listen([this](const AppLifecycleState& s) {
            if (s == AppLifecycleState::Paused)
                onAppPaused();
            else if (s == AppLifecycleState::Resumed)
                onAppResumed();
        });
}

RawYoutubePlayerState::~RawYoutubePlayerState() { dispose(); }

void RawYoutubePlayerState::setControllerObject(QObject* controller)
{
    // An object of another type becomes null in the cast, and setController ignores null.
    setController(qobject_cast<YoutubePlayerController*>(controller));
}

void RawYoutubePlayerState::setController(YoutubePlayerController* controller)
{
    if (_controller || !controller)
        return;
    _controller = controller;
    // Starts from what the controller already knows, so values from an earlier view survive until
    // this page reports its own. That can include isReady, which is why commands depend on
    // _pageReady instead.
    _value = controller->value();
    // A load starts a new video: the last one's error and state are gone.
    connect(controller, &YoutubePlayerController::loadIssued, this, [this] {
        // Readiness is left as it is, since the page stays loaded. Nothing is published here; the
        // cleared fields reach the controller with the next report.
        _value = _value.copyWith({.hasPlayed = false, .playerState = PlayerState::unknown, .error = YoutubeError::none});
    });
    emit controllerChanged();
    _start();
}

void RawYoutubePlayerState::webViewCreated(QObject* webView, QObject* channel)
{
    if (_webView || !webView || _disposed)
        return;
    _webView = webView;
    _channel = channel;
    _start();
}

void RawYoutubePlayerState::_start()
{
    if (_started || !_webView || !_controller || _disposed)
        return;
    _started = true;
    // The bridge is registered before the page is loaded, so that it is already on the channel
    // when the page's script looks for it.
    if (_channel)
        QMetaObject::invokeMethod(_channel, "registerObject", Q_ARG(QString, QStringLiteral("bridge")), Q_ARG(QObject*, &_bridge));
    _controller->attachPage(this);
    const VideoServiceHosts& hosts = VideoServiceHosts::current();
    // Set before loadHtml, because the resulting navigation request is let through only while this
    // flag is up.
    _ownPageLoading = true;
    QMetaObject::invokeMethod(_webView, "loadHtml", Q_ARG(QString, YoutubePlayerPage::html(_controller->initialVideoId(), hosts)),
                              Q_ARG(QUrl, hosts.embedBaseUrl()));
}

void RawYoutubePlayerState::runJavaScript(const QString& script)
{
    if (!_webView || _disposed)
        return;
    // Until the page is ready its functions and its player are not there (the
    // web view may still show its empty first document). The owner holds its
    // pause and resume until the player is ready and then loads its stream,
    // so nothing is lost.
    if (!_pageReady) {
        log::d(QStringLiteral("[YoutubePlayer] command before the page is ready dropped"));
        return;
    }
    QMetaObject::invokeMethod(_webView, "runJavaScript", Q_ARG(QString, script));
}

void RawYoutubePlayerState::_publish()
{
    // Read before the new value is handed over, so that the comparison below sees the previous
    // readiness. Without a controller it counts as false.
    const bool wasReady = _controller && _controller->value().isReady;
    if (_controller)
        _controller->add(_value);
    if (wasReady != _value.isReady)
        emit readyChanged();
}

void RawYoutubePlayerState::loadingFinished(bool succeeded)
{
    // Only the first finish after _start() concerns the player page; later ones, such as that of
    // about:blank, are ignored.
    if (!_ownPageLoading)
        return;
    _ownPageLoading = false;
    if (succeeded)
        onPageLoaded();
    else
        log::d(QStringLiteral("[YoutubePlayer] the player page did not load"));
}

void RawYoutubePlayerState::onPageLoaded()
{
    _pageLoaded = true;
    // When the page's Ready report came first, the load completes the rule here; otherwise
    // handle() completes it when Ready arrives.
    if (_jsReady) {
        _pageReady = true;
        _value = _value.copyWith({.isReady = true});
        _publish();
    }
}

void RawYoutubePlayerState::handle(const QString& name, const QVariantList& args)
{
    if (_disposed || !_controller)
        return;
    // value() gives an invalid QVariant past the end of the list, so a report with too few
    // arguments is handled by the checks below and never reads out of range.
    const QVariant a0 = args.value(0);
    const QVariant a1 = args.value(1);
    if (name == QLatin1String("Ready")) {
        _jsReady = true;
        if (_pageLoaded) {
            _pageReady = true;
            _value = _value.copyWith({.isReady = true});
            _publish();
        }
    } else if (name == QLatin1String("StateChange")) {
        const auto code = integer(a0);
        YoutubePlayerValue::Changes c;
        // The 99 stands in for a missing or unreadable code; it matches no case and ends in the
        // default branch, which leaves the value unchanged.
        switch (code.value_or(99)) {
        case -1: c.playerState = PlayerState::unStarted; c.isReady = true; _pageReady = true; break;
        case 0: c.playerState = PlayerState::ended; break;
        // Playing is the one state that sets hasPlayed and clears an earlier error; pausing or
        // buffering leaves both as they were.
        case 1: c.playerState = PlayerState::playing; c.hasPlayed = true; c.error = YoutubeError::none; break;
        case 2: c.playerState = PlayerState::paused; break;
        case 3: c.playerState = PlayerState::buffering; break;
        case 5: c.playerState = PlayerState::cued; break;
        default:
            log::d(QStringLiteral("[YoutubePlayer] Invalid player state obtained."));
            return;
        }
        _value = _value.copyWith(c);
        _publish();
    } else if (name == QLatin1String("PlaybackQualityChange")) {
        const auto q = text(a0);
        if (!q || q->size() > 64)
            return;
        _value = _value.copyWith({.playbackQuality = std::optional<QString>(*q)});
        _publish();
    } else if (name == QLatin1String("PlaybackRateChange")) {
        const auto r = number(a0);
        // A rate of 16 is still accepted; 0, negative rates and anything above 16 leave the last
        // rate in place.
        if (!r || *r <= 0 || *r > 16)
            return;
        _value = _value.copyWith({.playbackRate = *r});
        _publish();
    } else if (name == QLatin1String("Errors")) {
        const auto code = integer(a0);
        if (!code)
            return;
        _value = _value.copyWith({.error = youtubeErrorFromCode(*code), .errorReport = _controller->nextErrorReport()});
        _publish();
    } else if (name == QLatin1String("VideoData")) {
        if (a0.typeId() != QMetaType::QVariantMap)
            return;
        const QVariantMap m = a0.toMap();
        const auto id = text(m.value(QStringLiteral("videoId")));
        const auto title = text(m.value(QStringLiteral("title")));
        const auto author = text(m.value(QStringLiteral("author")));
        // The three texts are taken together or not at all, so the metadata never mixes two
        // videos.
        if (!id || !title || !author)
            return;
        // A missing or null duration counts as 0, but one that is present and out of range drops
        // the whole report.
        qint64 durationMs = 0;
        if (m.contains(QStringLiteral("duration")) && !m.value(QStringLiteral("duration")).isNull()) {
            const auto d = number(m.value(QStringLiteral("duration")));
            if (!d || *d < 0 || *d > 1e9)
                return;
            // Rounded down to whole milliseconds: 212.5 seconds becomes 212500. The limit of 1e9
            // seconds keeps the product well inside qint64.
            durationMs = qint64(std::floor(*d * 1000));
        }
        _value = _value.copyWith({.metaData = YoutubeMetaData{*id, *title, *author, durationMs}});
        _publish();
    } else if (name == QLatin1String("VideoTime")) {
        // Absent or null arguments count as 0, while a bad one drops the report, so position and
        // buffered part always change together. For example, 12.3456 and 0.5 give 12345 ms and
        // half buffered.
        double seconds = 0;
        double fraction = 0;
        if (!a0.isNull() && a0.isValid()) {
            const auto s = number(a0);
            if (!s || *s < 0 || *s > 1e9)
                return;
            seconds = *s;
        }
        if (!a1.isNull() && a1.isValid()) {
            const auto f = number(a1);
            if (!f || *f < 0 || *f > 1)
                return;
            fraction = *f;
        }
        _value = _value.copyWith({.positionMs = qint64(std::floor(seconds * 1000)), .buffered = fraction});
        _publish();
    } else {
        log::d(QStringLiteral("[YoutubePlayer] unknown handler ignored"));
    }
}

void RawYoutubePlayerState::navigationRequested(QObject* request)
{
    if (!request)
        return;
    const QVariant url = objectProperty(request, "url");
    const QVariant mainFrame = objectProperty(request, "isMainFrame");
    const QVariant type = objectProperty(request, "navigationType");
    if (!url.canConvert<QUrl>() || !mainFrame.isValid() || !type.isValid()) {
        // Not a navigation request: nothing can be answered.
        log::d(QStringLiteral("[YoutubePlayer] navigation request without its fields ignored"));
        return;
    }
    const QUrl target = url.toUrl();
    NavigationRequestInfo info;
    // An invalid address leaves info.url empty, which the policy answers with a refusal.
    if (target.isValid())
        info.url = target;
    info.isMainFrame = mainFrame.toBool();
    info.linkActivated = type.toInt() == LinkClicked;
    info.navigationType = navigationTypeName(type.toInt());
    info.ownPageLoad = _ownPageLoading && !_disposed;
    // dispose() itself causes this request by sending the view to about:blank; it is accepted
    // directly, without the policy or its log line.
    if (_disposed && info.isMainFrame && target == QUrl(QStringLiteral("about:blank"))) {
        QMetaObject::invokeMethod(request, "accept");
        return;
    }
    const NavigationDecision d = PlayerNavigationPolicy::decide(info, VideoServiceHosts::current());
    // Answered before the side effects, so the engine has its verdict before a video load or the
    // link opener starts.
    QMetaObject::invokeMethod(request, d.allow ? "accept" : "reject");
    applyDecision(d);
}

void RawYoutubePlayerState::newWindowRequested(QObject* request)
{
    if (!request)
        return;
    const QVariant url = objectProperty(request, "requestedUrl");
    if (!url.canConvert<QUrl>())
        return;
    NavigationRequestInfo info;
    info.url = url.toUrl();
    // Counting as a main-frame request sends a service-host address to the system's opener even
    // when linkActivated is false.
    info.isMainFrame = true;
    info.linkActivated = objectProperty(request, "userInitiated").toBool();
    info.navigationType = QStringLiteral("newWindow");
    // The view never opens a second window: only the policy's side effects.
    NavigationDecision d = PlayerNavigationPolicy::decide(info, VideoServiceHosts::current());
    d.allow = false;
    applyDecision(d);
}

void RawYoutubePlayerState::applyDecision(const NavigationDecision& d)
{
    if (d.loadVideoId && _controller)
        _controller->load(*d.loadVideoId);
    if (d.openExternally) {
        // The answer to the web view does not wait for the opener, so its task runs detached.
        if (auto* links = platform<LinksPlatform>())
            detach(links->openUrl(*d.openExternally), QStringLiteral("[YoutubePlayer] open link"));
    }
}

void RawYoutubePlayerState::fullScreenRequested(const QVariant& request)
{
    QVariant r = request;
    const QVariant toggleOn = gadgetProperty(r, "toggleOn");
    // Entering and leaving are both accepted, and the controller hears of the change only if the
    // accept call went through.
    if (!toggleOn.isValid() || !invokeOnGadget(r, "accept()")) {
        log::d(QStringLiteral("[YoutubePlayer] full-screen request without its fields ignored"));
        return;
    }
    if (_controller)
        _controller->reportFullscreen(toggleOn.toBool());
}

void RawYoutubePlayerState::certificateError(const QVariant& error)
{
    QVariant e = error;
    // Only the host's own local double may present a certificate the system
    // does not trust, and only that one certificate.
    QByteArray trusted;
    if (auto* p = platform<WebPlayerPlatform>())
        trusted = p->trustedCertificateSha256();
    if (!trusted.isEmpty()) {
        const QByteArray der = webengine::leafCertificateDer(e);
        // The digest is compared as raw bytes, so the platform must supply the 32 bytes of the
        // SHA-256 and not their hex text. With an empty value this comparison is never reached.
        if (!der.isEmpty() && QCryptographicHash::hash(der, QCryptographicHash::Sha256) == trusted) {
            invokeOnGadget(e, "acceptCertificate()");
            return;
        }
    }
    log::d(QStringLiteral("[YoutubePlayer] certificate refused for ") + gadgetProperty(e, "url").toUrl().host());
    invokeOnGadget(e, "rejectCertificate()");
}

void RawYoutubePlayerState::consoleMessage(int level, const QString& message, int line, const QString& source)
{
    // The message is cut to 300 characters, and only the host of the source address is logged, not
    // its path or query.
    log::d(QStringLiteral("[YoutubePlayer] console %1: %2 (%3:%4)").arg(level).arg(message.left(300), QUrl(source).host()).arg(line));
}

void RawYoutubePlayerState::onAppPaused()
{
    if (!_controller || _disposed)
        return;
    // Saved before pause(), which would otherwise make the remembered state a paused one.
    _stateAtPause = _controller->value().playerState;
    _controller->pause();
}

void RawYoutubePlayerState::onAppResumed()
{
    if (!_controller || _disposed)
        return;
    const bool wasPlaying = _stateAtPause == PlayerState::playing;
    // Cleared so that one pause leads to at most one resume request; a second Resumed without a
    // pause in between finds nothing.
    _stateAtPause.reset();
    if (wasPlaying)
        _controller->requestResume();
}

void RawYoutubePlayerState::dispose()
{
    if (_disposed)
        return;
    // Raised before the view is sent to about:blank, since navigationRequested relies on it to
    // accept that address, and a second call then returns at once.
    _disposed = true;
    _lifecycle.cancel();
    if (_controller) {
        // Detached first, so later commands no longer come here. The not-ready value is built from
        // the controller's own value, which keeps its other fields.
        _controller->detachPage(this);
        if (_controller->value().isReady || _value.isReady)
            _controller->add(_controller->value().copyWith({.isReady = false}));
    }
    if (_webView) {
        QMetaObject::invokeMethod(_webView, "stop");
        _webView->setProperty("url", QUrl(QStringLiteral("about:blank")));
    }
}

} // namespace zenvoro
