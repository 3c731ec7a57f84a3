import QtQuick
import Zenvoro.Shell 1.0
import "../atoms"

// One design tile: a round preview; the selected one has a green border and
// the tick.
Item {
    id: tile
    property url source
    property bool selected: false
    signal tapped()
    readonly property real d: screenUtil.sw * 155

    Item {
        anchors.centerIn: parent
        width: tile.d; height: tile.d
        RoundAssetImage {
            objectName: "tilePreview"
            anchors.fill: parent
            source: tile.source
        }
        Rectangle {
            objectName: "tileBorder"
            anchors.fill: parent
            radius: width / 2
            color: "transparent"
            border.width: tile.selected ? screenUtil.sw * 6 : 0
            border.color: "#4E9F75"
            visible: tile.selected
        }
        DoneIcon {
            objectName: "tileDone"
            visible: tile.selected
            anchors.right: parent.right
            anchors.bottom: parent.bottom
        }
    }
    MouseArea { anchors.fill: parent; onClicked: tile.tapped() }
}
