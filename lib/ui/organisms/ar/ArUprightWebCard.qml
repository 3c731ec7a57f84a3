import QtQuick
import QtWebEngine

// The intro's animation: a local HTML page (its text handed in by the page
// state) in a transparent web view. It is told the theme and started once
// loaded; it may not navigate anywhere else.
Item {
    id: card
    property bool dark: true
    property string html: ""
    signal playing()
    onHtmlChanged: if (html !== "") web.loadHtml(html, card.base)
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
                request.reject()
            else
                request.accept()
        }
        onLoadingChanged: (info) => {
            if (info.status === WebEngineView.LoadSucceededStatus) {
                web.loadedOnce = true
                web.runJavaScript("setTheme(" + (card.dark ? "true" : "false") + "); play();", function() { card.playing() })
            }
        }
        Component.onCompleted: if (card.html !== "") web.loadHtml(card.html, card.base)
    }
}
