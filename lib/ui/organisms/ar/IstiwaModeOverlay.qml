import QtQuick
import Zenvoro.Shell 1.0
import "../../molecules"

// The sun-shadow mode's layers over the camera picture: the ghost guide, the
// event's banner and the button to the guide page; the found alert while an
// alignment is fresh.
Item {
    id: overlay
    objectName: "istiwaModeOverlay"
    property var viewState: null
    property var mode: null

    IstiwaGhostGuide {
        objectName: "istiwaGhostGuide"
        anchors.fill: parent
        visible: overlay.mode && overlay.mode.hasReading
        shadowDeg: overlay.mode ? overlay.mode.shadowDeg : 0
        ready: overlay.mode ? overlay.mode.ready : false
        holdProgress: overlay.mode ? overlay.mode.holdProgress : 0
        pulse: overlay.viewState ? 0.5 + 0.5 * Math.sin(2 * Math.PI * overlay.viewState.animationValue) : 0.5
    }

    Column {
        objectName: "istiwaBanner"
        y: 2
        x: screenUtil.sw * 24
        width: parent.width - 2 * screenUtil.sw * 24
        spacing: screenUtil.sh * 12
        Item {
            width: parent.width
            height: brand.implicitHeight
            // Drawn twice: a black outline under a white fill.
            Text {
                anchors.fill: parent
                horizontalAlignment: Text.AlignHCenter
                text: brand.text
                font: brand.font
                color: "black"
                style: Text.Outline
                styleColor: "black"
                textFormat: Text.PlainText
            }
            Text {
                id: brand
                anchors.fill: parent
                horizontalAlignment: Text.AlignHCenter
                text: Tr.t("istiwaEventBrandName", Tr.revision)
                color: "white"
                font.pixelSize: screenUtil.sp * 48
                font.weight: Font.ExtraBold
                font.letterSpacing: 0.5
                textFormat: Text.PlainText
            }
        }
        IstiwaBannerAnimation { width: parent.width }
    }

    QiblaFoundAlertWidget {
        anchors.top: parent.top
        anchors.topMargin: 135 // logical pixels, the same on every screen
        anchors.horizontalCenter: parent.horizontalCenter
        visible: overlay.mode ? overlay.mode.foundAlert : false
    }

    IstiwaActionButton {
        objectName: "istiwaHowToFind"
        width: screenUtil.sw * 725
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: screenUtil.sh * 180 + 6 + screenUtil.sh * 8
        fillColor: "#4E9F75"
        label: Tr.t("istiwaHowToFindQibla", Tr.revision)
        onTapped: if (overlay.mode) overlay.mode.openGuide()
    }
}
