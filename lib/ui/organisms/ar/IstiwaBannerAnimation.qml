import QtQuick
import Zenvoro.Shell 1.0

// The event's banner animation: the app's own local page in a web view,
// played once it has loaded; it takes no space until then, and stays empty
// when the page or the web engine cannot be loaded.
Item {
    id: banner
    objectName: "istiwaBannerAnimation"
    IstiwaBannerState { id: bannerState }
    height: web.status === Loader.Ready && bannerState.loaded ? width / 4.6875 : 0
    Loader {
        id: web
        anchors.fill: parent
        active: bannerState.loaded && bannerState.webViewsAvailable
        source: "IstiwaBannerWeb.qml"
        onLoaded: item.bannerState = bannerState
    }
}
