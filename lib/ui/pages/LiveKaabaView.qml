import QtQuick
import Zenvoro.Shell 1.0
import "../organisms"

// The live page: the card row over the player in portrait; in landscape
// (wider than high) a black page where the player takes all the height.
Rectangle {
    id: page
    objectName: "liveKaabaView"
    readonly property bool landscape: pageState.isLandscape(width, height)
    readonly property real s: screenUtil ? screenUtil.sw : 0.5
    color: landscape ? "black" : (themeViewModel ? themeViewModel.scaffoldBackgroundColor : "white")

    LivePageState { id: pageState; objectName: "livePageState"; manager: liveKaabaManager }

    Column {
        anchors.fill: parent
        // The card row: 200 high with 120 above and below (design units).
        Item {
            visible: !page.landscape
            width: parent.width
            height: visible ? 200 * page.s + 2 * 120 * page.s : 0
            LiveStoriesField {
                pageState: pageState
                y: 120 * page.s
                width: parent.width
                height: 200 * page.s
            }
        }
        LiveKaabaWidgetApple {
            pageState: pageState
            width: parent.width
            fillHeight: page.landscape
            height: page.landscape ? parent.height : implicitHeight
        }
    }
}
