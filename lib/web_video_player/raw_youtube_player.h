#pragma once
// The player page view's state (the QML view RawYoutubePlayer lays out the
// web view and passes every web-view report here):
// - loads the player page into the web view and attaches itself to the
//   controller, which then runs its commands here;
// - the bridge handlers turn the page's reports into player values, checking
//   the type and range of every argument;
// - the ready rule: ready once both the page load and the page's Ready
//   report happened, in either order (or at once with state -1);
// - navigation and new windows go through PlayerNavigationPolicy;
// - commands reach the page only once it is ready: before that its
//   functions are not there;
// - app pause remembers the player state and pauses; a return to the front
//   asks the owner to resume when the video was playing;
// - going away detaches it from the controller (later commands are dropped)
//   and publishes not-ready, so the next view starts afresh.
// The web engine's request objects are reached through Qt's meta-object
// system only (their properties and invokable methods), so this library does
// not link the web engine: it is loaded when the live page's view is first
// built, not when the app starts.
#include "lib/web_video_player/player_navigation_policy.h"
#include "lib/web_video_player/youtube_player_controller.h"
#include "runtime/stream.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QVariantList>

namespace zenvoro {

class RawYoutubePlayerState;

// The one object the page reaches through the web channel. It only carries
// data to the state; it can open, read or change nothing else.
class PlayerBridge : public QObject {
    Q_OBJECT
public:
    explicit PlayerBridge(RawYoutubePlayerState* state);
    Q_INVOKABLE void callHandler(const QString& name, const QVariantList& args);

private:
    RawYoutubePlayerState* _state;
};

class RawYoutubePlayerState : public QObject, public PlayerPageRunner {
    Q_OBJECT
    Q_PROPERTY(QObject* controller READ controllerObject WRITE setControllerObject NOTIFY controllerChanged)
    Q_PROPERTY(bool isReady READ isReady NOTIFY readyChanged)
public:
    explicit RawYoutubePlayerState(QObject* parent = nullptr);
    ~RawYoutubePlayerState() override;

    QObject* controllerObject() const { return _controller; }
    // Taken once; later changes are ignored.
    void setControllerObject(QObject* controller);
    void setController(YoutubePlayerController* controller);
    bool isReady() const { return _value.isReady; }
    const YoutubePlayerValue& pageValue() const { return _value; }

    // The web view was created: register the bridge on its channel, take the
    // controller's commands and load the player page.
    Q_INVOKABLE void webViewCreated(QObject* webView, QObject* channel);
    // The web view finished (or failed) loading its page.
    Q_INVOKABLE void loadingFinished(bool succeeded);
    // A navigation (QWebEngineNavigationRequest: url, isMainFrame,
    // navigationType, accept(), reject()) to allow or cancel.
    Q_INVOKABLE void navigationRequested(QObject* request);
    // A new window (QWebEngineNewWindowRequest: requestedUrl, userInitiated):
    // never opened in the view.
    Q_INVOKABLE void newWindowRequested(QObject* request);
    // The page's full-screen button (a QWebEngineFullScreenRequest value:
    // toggleOn, accept()).
    Q_INVOKABLE void fullScreenRequested(const QVariant& request);
    // A certificate the system does not trust (a QWebEngineCertificateError
    // value: url, acceptCertificate(), rejectCertificate()).
    Q_INVOKABLE void certificateError(const QVariant& error);
    Q_INVOKABLE void consoleMessage(int level, const QString& message, int line, const QString& source);
    // The view goes away (also run by the destructor).
    Q_INVOKABLE void dispose();

    // PlayerPageRunner
    void runJavaScript(const QString& script) override;

    // The page's reports (through the bridge; tests call it directly).
    void handle(const QString& name, const QVariantList& args);
    // The page-load part of the ready rule (tests).
    void onPageLoaded();
    // App life cycle (tests call it directly).
    void onAppPaused();
    void onAppResumed();

    // Applies a policy decision's side effects (in-place load, link opener).
    void applyDecision(const NavigationDecision& decision);

signals:
    void controllerChanged();
    void readyChanged();

private:
    void _publish();
    // Loads the page once both the web view and the controller are there.
    void _start();

    QPointer<YoutubePlayerController> _controller;
    PlayerBridge _bridge;
    QPointer<QObject> _webView;
    QPointer<QObject> _channel;
    bool _started = false;
    YoutubePlayerValue _value;
    bool _jsReady = false;
    bool _pageLoaded = false;
    // This view's page is ready for commands (the ready rule met here, not a
    // readiness carried over from an earlier view).
    bool _pageReady = false;
    bool _ownPageLoading = false;
    bool _disposed = false;
    std::optional<PlayerState> _stateAtPause;
    Subscription _lifecycle;
};

} // namespace zenvoro
