import QtQuick
import QtWebEngine

// The intro's animation: a local HTML page in a transparent web view. It is
// told the theme and started once loaded; it may not navigate anywhere else.
Item {
    id: card
    property bool dark: true
    readonly property url base: "qrc:/assets/asset/"

    WebEngineView {
        id: web
        anchors.fill: parent
        backgroundColor: "transparent"
        settings.showScrollBars: false
        settings.javascriptCanOpenWindows: false
        settings.localContentCanAccessRemoteUrls: false
        settings.localContentCanAccessFileUrls: false
        property bool loadedOnce: false
        onContextMenuRequested: (request) => { request.accepted = true }
        onNavigationRequested: (request) => {
            // Only the page we load ourselves.
            if (web.loadedOnce)
                request.action = WebEngineNavigationRequest.IgnoreRequest
        }
        onLoadingChanged: (info) => {
            if (info.status === WebEngineView.LoadSucceededStatus) {
                web.loadedOnce = true
                web.runJavaScript("setTheme(" + (card.dark ? "true" : "false") + "); play();")
            }
        }
        Component.onCompleted: {
            var xhr = new XMLHttpRequest()
            xhr.onreadystatechange = function() {
                if (xhr.readyState === XMLHttpRequest.DONE && xhr.responseText.length > 0)
                    web.loadHtml(xhr.responseText, card.base)
            }
            xhr.open("GET", "qrc:/assets/asset/ar_upright_card.html")
            xhr.send()
        }
    }
}
