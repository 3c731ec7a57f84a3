import QtQuick
import Zenvoro.Shell 1.0

// The map's turn hint: which way to turn and by how much, or the found text.
// Lets every touch through; text and place come from ShellRules.
Item {
    id: layer
    objectName: "qiblaTurnPill"
    property var reading: undefined   // signed whole degrees, positive = right
    property bool found: false
    property bool shown: true
    property real topInset: 0
    visible: shown
    enabled: false

    readonly property string label: shellRules.turnPillLabel(reading === undefined ? null : reading, found,
        Tr.t("TutorialQiblaDirectionFound", Tr.revision), Tr.t("arFindingDirection", Tr.revision),
        Tr.t("arTurnRight", Tr.revision), Tr.t("arTurnLeft", Tr.revision))

    Rectangle {
        id: pill
        anchors.horizontalCenter: parent.horizontalCenter
        y: shellRules.turnPillTop(layer.height, Screen.devicePixelRatio, layer.topInset, screenUtil.sw, screenUtil.sh)
        readonly property real maxWidth: shellRules.turnPillMaxWidth(layer.width, layer.height, Screen.devicePixelRatio,
                                                                     layer.topInset, screenUtil.sw, screenUtil.sh)
        width: Math.min(maxWidth, row.implicitWidth + 28)
        height: row.implicitHeight + 14
        radius: 30
        color: layer.found ? "#4E9F75" : "#8C000000"
        border.width: layer.found ? 0 : 1
        border.color: "#26FFFFFF"
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            ShellIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 18; height: 18
                visible: layer.found || layer.reading === undefined
                name: layer.found ? "check" : "explore"
                filled: layer.found
                color: "white"
            }
            QiblaRotateIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: !layer.found && layer.reading !== undefined
                width: 18; height: 18
                size: 18
                clockwise: layer.reading !== undefined && layer.reading >= 0
                color: "white"
            }
            Text {
                objectName: "turnPillLabel"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, pill.maxWidth - 28 - 24)
                text: layer.label
                color: "white"
                font.family: "Montserrat"
                font.pixelSize: 14
                font.weight: Font.DemiBold
                lineHeight: 18
                lineHeightMode: Text.FixedHeight
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }
}
