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
        LiveStoriesField {
            id: cards
            pageState: pageState
            visible: !page.landscape
            width: parent.width
            height: visible ? 200 * page.s + 2 * 120 * page.s : 0
            topMargin: 120 * page.s
        }
        LiveKaabaWidgetApple {
            pageState: pageState
            width: parent.width
            fillHeight: page.landscape
            height: page.landscape ? parent.height : implicitHeight
        }
    }
}
