import QtQuick
import QtWebEngine

// The web view of the banner: its own page only; every later navigation,
// new window and context menu is refused, and it takes no input.
WebEngineView {
    id: view
    property var bannerState: null
    backgroundColor: "transparent"
    enabled: false
    settings.javascriptCanOpenWindows: false
    settings.localContentCanAccessRemoteUrls: false
    settings.showScrollBars: false
    settings.focusOnNavigationEnabled: false
    onContextMenuRequested: function(request) { request.accepted = true }
    onNewWindowRequested: function(request) { }
    onNavigationRequested: function(request) {
        if (bannerState && bannerState.allowNavigation(request.url))
            request.accept()
        else
            request.reject()
    }
    onLoadingChanged: function(info) {
        if (info.status === WebEngineView.LoadSucceededStatus)
            view.runJavaScript("play();")
    }
    onBannerStateChanged: if (bannerState) view.loadHtml(bannerState.html, bannerState.baseUrl)
}
