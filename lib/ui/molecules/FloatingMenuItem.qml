import QtQuick
import Zenvoro.Shell 1.0
import Zenvoro.Ar 1.0
import "../atoms"

// One menu item: the icon (white on a green rounded square when selected,
// grey otherwise) above its one-line title.
Item {
    id: item
    property bool isSelected: false
    property string icon: ""
    property string title: ""
    signal tapped()
    readonly property real iconSize: screenUtil.sr * 60

    Column {
        anchors.centerIn: parent
        spacing: screenUtil.sh * 6
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: item.iconSize * 1.55
            height: item.iconSize * 1.35
            // The soft green glow of the selected item.
            Repeater {
                model: 3
                Rectangle {
                    anchors.centerIn: bg
                    width: bg.width + 3 * (index + 1)
                    height: bg.height + 3 * (index + 1)
                    radius: height * 0.34
                    color: Qt.rgba(0.306, 0.624, 0.459, 0.12)
                    visible: item.isSelected
                }
            }
            Rectangle {
                id: bg
                anchors.fill: parent
                radius: height * 0.32
                color: "#4E9F75"
                visible: item.isSelected
            }
            // The AR item draws its own icon: a Kaaba in a viewfinder.
            ArNavIcon {
                objectName: "menuArIcon"
                visible: item.icon === "ar"
                anchors.centerIn: parent
                width: item.iconSize
                height: item.iconSize
                selected: item.isSelected
                color: item.isSelected ? "white" : "#999999"
            }
            ShellIcon {
                objectName: "menuIcon"
                visible: item.icon !== "ar"
                anchors.centerIn: parent
                width: item.iconSize
                height: item.iconSize
                name: item.icon
                filled: item.isSelected
                color: item.isSelected ? "white" : "#999999"
            }
        }
        AutoLocaleText {
            objectName: "menuItemTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            // A few pixels short of the item on each side, so that two long
            // neighbouring titles never touch.
            width: item.width - 6
            horizontalAlignment: Text.AlignHCenter
            text: item.title
            maxLines: 1
            // A fifth of the bar is narrow for "Einstellungen", "Instellingen"
            // or "Pengaturan": menu titles may shrink below the usual floor,
            // about to the size of a tab bar's labels, rather than run into
            // (or touch) the next.
            minimumPixelSize: 9
            fullPixelSize: screenUtil.sh * 28
            font.weight: Font.DemiBold
            color: themeViewModel
                ? (item.isSelected ? themeViewModel.bottomNavBarItemSelectedColor : themeViewModel.bottomNavBarItemUnselectedColor)
                : (item.isSelected ? "#4E9F75" : "#73000000")
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: item.tapped()
    }
}
