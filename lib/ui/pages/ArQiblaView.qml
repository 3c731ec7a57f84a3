import QtQuick
import Zenvoro.Ar 1.0
import Zenvoro.Shell 1.0
import "../organisms/ar"

// The AR page: the capability and permission gate, then the camera view (or,
// on a full-AR device once asked for, the AR scene view), with the upright
// intro over it on the first visits; or the unsupported screen. Everything it
// decides lives in ArQiblaPageState.
Rectangle {
    id: page
    objectName: "arQiblaView"
    property var route: ({})
    // How far up from the bottom the floating menu reaches.
    property real bottomInset: 0
    readonly property bool dark: themeViewModel ? themeViewModel.isDarkMode : false
    readonly property string routeName: route && route.name ? route.name : "/home"
    color: themeViewModel ? themeViewModel.scaffoldBackgroundColor : "#FFFFFF"

    ArQiblaPageState {
        id: pageState
        objectName: "arQiblaPageState"
        routeName: page.routeName
        stageView: arStage.item ? arStage.item.viewStateObject : null
    }

    // detecting
    ArSpinner {
        objectName: "arDetecting"
        anchors.centerIn: parent
        visible: pageState.stage === 0
        running: visible
    }

    // unsupported
    Column {
        objectName: "arUnsupported"
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 20
        visible: pageState.stage === 2
        ArGlyph { anchors.horizontalCenter: parent.horizontalCenter; width: 96; height: 96; name: "compass_off"; color: "#E53935" }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: Tr.t("CompassSensorAlert", Tr.revision)
            color: page.dark ? "white" : "black"
            font.pixelSize: 17
        }
        ArButton {
            objectName: "arUnsupportedBack"
            anchors.horizontalCenter: parent.horizontalCenter
            kind: "filled"
            icon: "explore"
            text: Tr.t("arBackCompass", Tr.revision)
            onClicked: pageState.backToCompass()
        }
    }

    // ar
    Loader {
        id: arStage
        objectName: "arStage"
        anchors.fill: parent
        active: pageState.stage === 1
        sourceComponent: pageState.arkitActive ? fullArComponent : cameraComponent
    }
    Component {
        id: cameraComponent
        ArPseudoView {
            analytics: pageState.analytics
            isIstiwaMode: pageState.istiwaMode
            fullArOffered: pageState.fullArOffered
            routeName: page.routeName
            bottomInset: page.bottomInset
            onBackToCompass: pageState.backToCompass()
            onEnterFullAr: pageState.enterFullAr()
        }
    }
    Component {
        id: fullArComponent
        ArFullArkitView {
            analytics: pageState.analytics
            onExit: pageState.exitFullAr()
            onBackToCompass: pageState.backToCompass()
        }
    }

    Loader {
        objectName: "arIntro"
        anchors.fill: parent
        active: pageState.stage === 1 && pageState.showIntro
        sourceComponent: ArUprightIntroOverlay {
            webViews: pageState.webViewsAvailable
            cardHtml: pageState.introCardHtml
            onDismiss: pageState.dismissIntro()
            onCardPlaying: pageState.introCardPlaying()
        }
    }
}
