import QtQuick
import Zenvoro.Ar 1.0
import Zenvoro.Shell 1.0

// The compass strip and, 10 below it, the direction pill. The pill is at
// most 300 wide and keeps 24 px off the screen's sides; a text longer than
// that wraps, whole, onto further lines.
Item {
    id: top
    property QtObject viewState: null
    readonly property real sh: screenUtil ? screenUtil.sh : 1
    readonly property real pillMaxWidth: Math.min(300, width - 2 * 24)
    readonly property real pillTextWidth: pillMaxWidth - 32 - 28
    height: strip.height + 10 + pill.height

    QiblaCompassStrip {
        id: strip
        objectName: "arCompassStrip"
        width: parent.width
        height: top.sh * 116
        heading: top.viewState && top.viewState.hasReading ? top.viewState.heading : undefined
        qiblaBearing: top.viewState ? top.viewState.qiblaBearing : 0
        aligned: top.viewState ? top.viewState.aligned : false
    }

    Rectangle {
        id: pill
        objectName: "arDirectionPill"
        readonly property int kind: top.viewState ? top.viewState.pillKind : 0
        anchors.top: strip.bottom
        anchors.topMargin: 10
        anchors.horizontalCenter: parent.horizontalCenter
        width: row.implicitWidth + 32
        height: row.implicitHeight + 16
        radius: height / 2
        color: kind === 1 ? "#4E9F75" : Qt.rgba(0, 0, 0, 0.55)
        border.width: kind === 1 ? 0 : 1
        border.color: Qt.rgba(1, 1, 1, 0.15)
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            ShellIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: pill.kind === 0 || pill.kind === 1
                width: 20; height: 20
                name: pill.kind === 1 ? "check" : "explore"
                filled: pill.kind === 1
                color: "white"
            }
            QiblaRotateIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: pill.kind === 2 || pill.kind === 3
                width: 20; height: 20
                size: 20
                clockwise: pill.kind === 2
                color: "white"
            }
            Text {
                objectName: "arPillText"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, top.pillTextWidth)
                text: (Tr.revision, top.viewState ? top.viewState.pillText : "")
                color: "white"
                font.pixelSize: 15
                font.weight: Font.DemiBold
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }
}
