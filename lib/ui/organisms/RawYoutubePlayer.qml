import QtQuick
import QtWebEngine
import QtWebChannel
import Zenvoro.Shell 1.0

// The embedded player: a web view showing the player page. Every report of
// the web view goes to YoutubePlayerPageState, which decides what happens.
Item {
    id: root
    objectName: "rawYoutubePlayer"
    property var controller: null
    readonly property alias pageState: pageState

    YoutubePlayerPageState { id: pageState; objectName: "youtubePlayerPageState"; controller: root.controller }
    WebChannel { id: channel }
    WebEngineProfile { id: profile; offTheRecord: true }

    WebEngineView {
        id: web
        objectName: "playerWebView"
        anchors.fill: parent
        profile: profile
        webChannel: channel
        backgroundColor: "transparent"
        settings.javascriptEnabled: true
        settings.playbackRequiresUserGesture: false
        settings.fullScreenSupportEnabled: true
        settings.showScrollBars: false
        settings.localContentCanAccessRemoteUrls: false
        onNavigationRequested: function(request) { pageState.navigationRequested(request) }
        onNewWindowRequested: function(request) { pageState.newWindowRequested(request) }
        onFullScreenRequested: function(request) { pageState.fullScreenRequested(request) }
        onCertificateError: function(error) { pageState.certificateError(error) }
        onJavaScriptConsoleMessage: function(level, message, line, source) { pageState.consoleMessage(level, message, line, source) }
        onLoadingChanged: function(info) {
            if (info.status === WebEngineView.LoadSucceededStatus || info.status === WebEngineView.LoadFailedStatus)
                pageState.loadingFinished(info.status === WebEngineView.LoadSucceededStatus)
        }
        onContextMenuRequested: function(request) { request.accepted = true }
        Component.onCompleted: pageState.webViewCreated(web, channel)
    }
    Component.onDestruction: pageState.dispose()
}
