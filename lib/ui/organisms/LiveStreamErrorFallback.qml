import QtQuick
import "../atoms"

// Shown instead of the player when no stream is left: the message and a
// retry that fetches the stream list again (busy while it runs).
Item {
    id: fallback
    objectName: "liveStreamErrorFallback"
    property var pageState
    readonly property real s: screenUtil ? screenUtil.sw : 0.5
    readonly property color hint: themeViewModel ? themeViewModel.hintColor : "#888888"
    implicitHeight: content.height + 60 * s

    Column {
        id: content
        anchors.centerIn: parent
        width: parent.width
        spacing: 20 * fallback.s
        Canvas {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 120 * fallback.s; height: width
            onPaint: {
                var ctx = getContext("2d"); ctx.reset()
                ctx.strokeStyle = fallback.hint; ctx.fillStyle = fallback.hint; ctx.lineWidth = width * 0.08
                ctx.beginPath(); ctx.arc(width / 2, height / 2, width * 0.42, 0, 2 * Math.PI); ctx.stroke()
                ctx.fillRect(width * 0.46, height * 0.25, width * 0.08, height * 0.32)
                ctx.fillRect(width * 0.46, height * 0.65, width * 0.08, height * 0.08)
            }
        }
        Text {
            width: parent.width - 60 * fallback.s
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: Tr.t("HeaderAlertInternet", Tr.revision)
            color: fallback.hint
            font.pixelSize: Math.max(9, 30 * fallback.s)
            font.family: themeViewModel ? themeViewModel.fontFamily : ""
        }
        // A raised button: green, grey and holding a spinner while a fetch runs.
        Rectangle {
            id: retryButton
            objectName: "liveRetryButton"
            signal clicked()
            anchors.horizontalCenter: parent.horizontalCenter
            enabled: !(fallback.pageState && fallback.pageState.isFetchingStories)
            onClicked: fallback.pageState.retry()
            readonly property real padding: 12 * fallback.s + 4
            width: Math.max(label.implicitWidth, 60) + 2 * padding
            height: Math.max(label.implicitHeight, 24) + 2 * padding
            radius: 8
            color: retryButton.enabled ? "#4E9F75" : (themeViewModel ? themeViewModel.buttonDisabledColor : "#CCCCCC")
            Text {
                id: label
                anchors.centerIn: parent
                visible: retryButton.enabled
                text: Tr.t("ok", Tr.revision)
                font.pixelSize: Math.max(9, 28 * fallback.s)
                color: "white"
            }
            Spinner {
                anchors.centerIn: parent
                width: 24; height: 24
                running: !retryButton.enabled
            }
            MouseArea { anchors.fill: parent; onClicked: retryButton.clicked() }
        }
    }
}
