import QtQuick
import Zenvoro.Ar 1.0
import Zenvoro.Shell 1.0

// The AR scene view: the platform's world-tracking scene with the mat laid on
// the floor, the direction pill, the low-light banner, the tracking-lost
// overlay, the customise button and panel, and a back button.
Rectangle {
    id: view
    objectName: "arFullArkitView"
    property QtObject analytics: null
    readonly property alias viewStateObject: sceneState
    signal exit()
    signal backToCompass()
    readonly property bool dark: themeViewModel ? themeViewModel.isDarkMode : false
    readonly property real sh: screenUtil ? screenUtil.sh : 1
    readonly property real bottomBarReserve: sh * 270 + sh * 24
    readonly property color hudSurface: dark ? Qt.rgba(0.094, 0.094, 0.094, 0.6) : Qt.rgba(1, 1, 1, 0.92)
    color: "black"

    ArFullArkitViewState {
        id: sceneState
        objectName: "arFullArkitViewState"
        analytics: view.analytics
    }

    // 1. The scene.
    ArSceneView {
        objectName: "arSceneView"
        anchors.fill: parent
        scene: sceneState.scene
    }

    // 2. The direction pill. It keeps as far from both sides as the back
    // button reaches from its side, so it stays clear of the button in either
    // reading direction; a text longer than that wraps.
    Rectangle {
        id: scenePill
        objectName: "arScenePill"
        readonly property int kind: sceneState.pillKind
        readonly property real maxWidth: Math.min(360, view.width - 2 * (back.anchors.leftMargin + back.width + 8))
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 12
        width: Math.min(maxWidth, pillRow.implicitWidth + 32)
        height: pillRow.implicitHeight + 18
        radius: height / 2
        color: kind === 1 ? Qt.rgba(0.306, 0.624, 0.459, 0.6) : view.hudSurface
        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: 8
            ShellIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: parent.parent.kind <= 1
                width: 22; height: 22
                name: parent.parent.kind === 1 ? "check" : "explore"
                filled: parent.parent.kind === 1
                color: parent.parent.kind === 1 || view.dark ? "white" : "#222222"
            }
            QiblaRotateIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: parent.parent.kind >= 2
                width: 22; height: 22; size: 22
                clockwise: parent.parent.kind === 2
                color: view.dark ? "white" : "#222222"
            }
            Text {
                objectName: "arScenePillText"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, scenePill.maxWidth - 32 - 30)
                text: (Tr.revision, sceneState.pillText)
                color: parent.parent.kind === 1 || view.dark ? "white" : "#222222"
                font.pixelSize: 17
                font.weight: Font.DemiBold
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }

    // 3. Low light.
    Rectangle {
        objectName: "arLowLight"
        visible: sceneState.lowLight
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 24
        anchors.bottom: parent.bottom
        anchors.bottomMargin: view.bottomBarReserve
        height: lowRow.implicitHeight + 20
        radius: 14
        color: view.hudSurface
        Row {
            id: lowRow
            anchors.centerIn: parent
            spacing: 8
            ArGlyph { objectName: "arLowLightIcon"; anchors.verticalCenter: parent.verticalCenter; width: 22; height: 22; name: "bulb"; color: view.dark ? "#FFC107" : "#B26A00" }
            Text {
                objectName: "arLowLightText"
                anchors.verticalCenter: parent.verticalCenter
                // Beside the bulb inside the box's padding; a longer text wraps.
                width: Math.min(implicitWidth, lowRow.parent.width - 2 * 16 - 22 - lowRow.spacing)
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                text: Tr.t("arLowLight", Tr.revision)
                color: view.dark ? "#FFC107" : "#B26A00"
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
        }
    }

    // 4. Tracking lost.
    Rectangle {
        objectName: "arTrackingLost"
        anchors.fill: parent
        visible: sceneState.trackingLost
        color: Qt.rgba(0, 0, 0, 0.7)
        MouseArea { anchors.fill: parent }
        Column {
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 16
            ArGlyph { anchors.horizontalCenter: parent.horizontalCenter; width: 52; height: 52; name: "motion_off"; color: "#FFC107" }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: Tr.t("arTrackingLost", Tr.revision)
                color: "white"
                font.pixelSize: 17
            }
            ArButton {
                anchors.horizontalCenter: parent.horizontalCenter
                kind: "filled"
                icon: "explore"
                text: Tr.t("arBackCompass", Tr.revision)
                onClicked: view.backToCompass()
            }
        }
    }

    // 5. Customise: a round palette button, then the panel, which stays open.
    Rectangle {
        objectName: "arScenePaletteButton"
        visible: !sceneState.customizeOpen && sceneState.customizeEnabled
        // On the right edge in every language.
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        anchors.right: parent.right
        anchors.rightMargin: 12
        y: 130
        width: 48; height: 48; radius: 24
        color: view.hudSurface
        ArGlyph { anchors.centerIn: parent; width: 24; height: 24; name: "palette"; color: view.dark ? "white" : "#222222" }
        MouseArea { anchors.fill: parent; onClicked: sceneState.openCustomize() }
    }
    SeccadeCustomizePanel {
        objectName: "arSceneCustomizePanel"
        visible: sceneState.customizeOpen
        // On the right edge in every language.
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        anchors.right: parent.right
        anchors.rightMargin: 12
        y: Math.max(0, (parent.height - view.bottomBarReserve - height) / 2)
        dark: view.dark
        paletteId: sceneState.paletteId
        motif: sceneState.motif
        onThemeChosen: (palette, motif) => sceneState.chooseTheme(palette, motif)
    }

    // 6. Back to the camera view.
    Rectangle {
        id: back
        objectName: "arSceneBack"
        // At the reading start, pointing against the reading direction.
        anchors.left: parent.left
        anchors.leftMargin: 12
        y: 8
        width: 44; height: 44; radius: 22
        color: view.hudSurface
        ArGlyph {
            anchors.centerIn: parent
            width: 24; height: 24
            name: "back"
            rotation: LayoutMirroring.enabled ? 180 : 0
            color: view.dark ? "white" : "#222222"
        }
        MouseArea { anchors.fill: parent; onClicked: view.exit() }
    }
}
