import QtQuick
import Zenvoro.Shell 1.0

// The green tick of a selected tile.
Rectangle {
    objectName: "doneIcon"
    width: screenUtil.sw * 40 + 2
    height: width
    radius: width / 2
    color: "#4E9F75"
    border.width: 1
    border.color: "#4E9F75"
    ShellIcon { anchors.centerIn: parent; width: screenUtil.sw * 25; height: width; name: "done"; color: "white" }
}
