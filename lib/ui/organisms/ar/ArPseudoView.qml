import QtQuick
import Zenvoro.Ar 1.0
import Zenvoro.Shell 1.0

// The camera view: the back camera's picture, full screen, with the prayer
// mat, the compass strip and the heading display over it. Every rule lives
// in ArCameraViewState; this only lays out and binds.
Rectangle {
    id: view
    objectName: "arPseudoView"
    property QtObject analytics: null
    property bool isIstiwaMode: false
    property bool fullArOffered: false
    property string routeName: ""
    signal backToCompass()
    signal enterFullAr()

    readonly property bool dark: themeViewModel ? themeViewModel.isDarkMode : false
    readonly property alias viewStateObject: viewState
    readonly property real sh: screenUtil ? screenUtil.sh : 1
    readonly property real sw: screenUtil ? screenUtil.sw : 1
    // How far up from the bottom the floating menu reaches (none while it
    // is hidden): the stat bar keeps wholly above it.
    property real bottomInset: 0
    readonly property real statBarBottom: Math.max(sh * 180 - sh * 28, bottomInset + 8)
    readonly property real matNearReserve: statBarBottom + 94

    color: viewState.phase === 1 ? "black" : (themeViewModel ? themeViewModel.scaffoldBackgroundColor : "#FFFFFF")

    ArCameraViewState {
        id: viewState
        objectName: "arCameraViewState"
        analytics: view.analytics
        isIstiwaMode: view.isIstiwaMode
        fullArOffered: view.fullArOffered
        routeName: view.routeName
        onBackToCompassRequested: view.backToCompass()
        onEnterFullArRequested: view.enterFullAr()
    }

    // --- initializing -------------------------------------------------------------
    Column {
        objectName: "arLoading"
        anchors.centerIn: parent
        spacing: 16
        visible: viewState.phase === 0
        ArSpinner { anchors.horizontalCenter: parent.horizontalCenter; running: parent.visible }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: Tr.t("arPreparing", Tr.revision)
            color: view.dark ? Qt.rgba(1, 1, 1, 0.7) : Qt.rgba(0, 0, 0, 0.54)
            font.pixelSize: 15
        }
    }

    // --- error --------------------------------------------------------------------
    Column {
        objectName: "arError"
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 16
        visible: viewState.phase === 2
        ArGlyph { anchors.horizontalCenter: parent.horizontalCenter; width: 56; height: 56; name: "error"; color: "#E53935" }
        Text {
            objectName: "arErrorText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: viewState.errorText
            color: view.dark ? "white" : "black"
            font.pixelSize: 16
        }
        Flow {
            width: parent.width
            spacing: 10
            ArButton {
                objectName: "arRetryButton"
                kind: "filled"
                text: Tr.t("CalibrateButtonText", Tr.revision)
                onClicked: viewState.retry()
            }
            ArButton {
                objectName: "arSettingsButton"
                kind: "outlined"
                dark: view.dark
                text: Tr.t("GoToSettings", Tr.revision)
                onClicked: viewState.openSettings()
            }
            ArButton {
                objectName: "arBackCompassButton"
                kind: "text"
                dark: view.dark
                icon: "explore"
                text: Tr.t("arBackCompass", Tr.revision)
                onClicked: viewState.backToCompass()
            }
        }
    }

    // --- ready --------------------------------------------------------------------
    Item {
        objectName: "arReady"
        anchors.fill: parent
        visible: viewState.phase === 1

        // 1. The camera picture.
        ArCameraPreview {
            objectName: "arCameraPreview"
            anchors.fill: parent
            camera: viewState.cameraReady ? viewState.camera : null
        }

        // 2. The overlay of plain mode.
        Item {
            id: overlay
            anchors.fill: parent
            visible: !viewState.isIstiwaMode

            ArSeccadeItem {
                objectName: "arSeccade"
                anchors.fill: parent
                visible: viewState.hasReading
                relDeg: viewState.relDeg
                found: viewState.aligned
                mode: viewState.mode
                paletteId: viewState.paletteId
                motif: viewState.motif
                animationValue: visible ? viewState.animationValue : 0
                bottomReservePx: view.matNearReserve
            }

            // Magnetic interference, read at each reading. Centred, and as
            // far from the left side as the mode rail is from the right, so
            // the rail, which stays on the right in every language, never
            // covers it; a longer text wraps. Centred 180 below the top, but
            // never closer than 12 to the direction pill above it (a found
            // text on two lines over a notice on three).
            Rectangle {
                id: magneticNotice
                objectName: "arMagneticNotice"
                readonly property real maxWidth: Math.min(360, 2 * (modeRail.x - 8) - parent.width)
                visible: viewState.hasInterference
                anchors.horizontalCenter: parent.horizontalCenter
                y: Math.max(180 - height / 2, topIndicator.y + topIndicator.height + 12)
                width: Math.min(maxWidth, noticeText.implicitWidth + 32)
                height: noticeText.implicitHeight + 20
                radius: 14
                color: view.dark ? Qt.rgba(0.094, 0.094, 0.094, 0.5) : Qt.rgba(1, 1, 1, 0.82)
                Text {
                    id: noticeText
                    objectName: "arMagneticNoticeText"
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, magneticNotice.maxWidth - 32)
                    wrapMode: Text.WordWrap
                    horizontalAlignment: Text.AlignHCenter
                    text: Tr.t("MagneticToast", Tr.revision)
                    color: view.dark ? "#FFC107" : "#B26A00"
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
            }

            ArTopIndicator {
                id: topIndicator
                objectName: "arTopIndicator"
                anchors.top: parent.top
                width: parent.width
                viewState: viewState
            }

            ArModeRail {
                id: modeRail
                // On the right edge in every language.
                LayoutMirroring.enabled: false
                LayoutMirroring.childrenInherit: true
                anchors.right: parent.right
                anchors.rightMargin: 12
                y: 150
                dark: view.dark
                mode: viewState.mode
                onSelect: (m) => viewState.selectMode(m)
            }

            ArRailSquare {
                objectName: "arEnterFullArButton"
                visible: viewState.fullArOffered
                // On the right edge in every language.
                LayoutMirroring.enabled: false
                LayoutMirroring.childrenInherit: true
                anchors.right: parent.right
                anchors.rightMargin: 17
                y: 330
                dark: view.dark
                icon: "view_in_ar"
                bordered: true
                background: view.dark ? Qt.rgba(0.094, 0.094, 0.094, 0.55) : Qt.rgba(1, 1, 1, 0.87)
                onTapped: viewState.enterFullAr()
            }

            ArBottomHud {
                objectName: "arBottomHud"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                anchors.bottom: parent.bottom
                anchors.bottomMargin: view.statBarBottom + 4
                headingText: viewState.headingText
                qiblaText: viewState.qiblaText
                distanceText: (Tr.revision, viewState.distanceText)
            }
        }

        // The sun-shadow mode's layers, in place of the plain overlay.
        Loader {
            objectName: "arModeOverlay"
            anchors.fill: parent
            active: viewState.isIstiwaMode && viewState.modeOverlay.toString() !== ""
            source: viewState.modeOverlay
            onLoaded: {
                item.viewState = viewState
                item.mode = viewState.modeObject
            }
        }

        // 3. The customise layer (plain mode).
        Item {
            anchors.fill: parent
            visible: !viewState.isIstiwaMode

            MouseArea {
                objectName: "arPanelScrim"
                // Nothing below it takes a tap while the panel is open.
                readonly property bool modal: true
                anchors.fill: parent
                visible: viewState.panelOpen
                onClicked: viewState.closePanel()
            }
            ArRailSquare {
                objectName: "arPaletteButton"
                visible: viewState.customizeEnabled
                // On the right edge in every language.
                LayoutMirroring.enabled: false
                LayoutMirroring.childrenInherit: true
                anchors.right: parent.right
                anchors.rightMargin: 17
                y: 270
                dark: view.dark
                icon: "palette"
                accent: viewState.panelOpen
                bordered: true
                background: view.dark ? Qt.rgba(0.094, 0.094, 0.094, 0.55) : Qt.rgba(1, 1, 1, 0.87)
                onTapped: viewState.togglePanel()
            }
            SeccadeCustomizePanel {
                objectName: "arCustomizePanel"
                visible: viewState.panelOpen
                // On the right edge in every language.
                LayoutMirroring.enabled: false
                LayoutMirroring.childrenInherit: true
                anchors.right: parent.right
                anchors.rightMargin: 70
                y: 150
                dark: view.dark
                paletteId: viewState.paletteId
                motif: viewState.motif
                onThemeChosen: (palette, motif) => viewState.chooseTheme(palette, motif)
            }
        }
    }
}
