import QtQuick
import Zenvoro.FirstRun 1.0

// One settings row: icon, title, an optional trailing view, the divider.
Item {
    id: row
    property string title: ""
    property string iconName: ""
    property color iconColor: "#666666"
    property Component trailing: null
    property bool showDivider: true
    signal tapped()
    width: parent ? parent.width : 0
    height: line.height + (showDivider ? divider.height : 0)

    Item {
        id: line
        width: parent.width
        height: Math.max(screenUtil.h(110), titleText.implicitHeight + screenUtil.h(30))
        RowIcon {
            id: icon
            anchors.left: parent.left
            anchors.leftMargin: screenUtil.w(40)
            anchors.verticalCenter: parent.verticalCenter
            width: screenUtil.w(45); height: width
            name: row.iconName
            color: row.iconColor
        }
        Text {
            id: titleText
            objectName: row.objectName + "Title"
            anchors.left: icon.right
            anchors.leftMargin: screenUtil.w(30)
            anchors.right: trailingHolder.left
            // With nothing at its end the title keeps the end margin of a
            // row ending in a chevron (its 40 units and the 15 after it).
            anchors.rightMargin: row.trailing ? 0 : screenUtil.w(40) + screenUtil.w(15)
            anchors.verticalCenter: parent.verticalCenter
            text: row.title
            font.pixelSize: screenUtil.fs(32)
            font.weight: Font.DemiBold
            color: themeViewModel ? themeViewModel.textColor : "black"
            // A long title takes a second line beside its trailing view.
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Loader {
            id: trailingHolder
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: row.trailing
        }
        MouseArea {
            anchors.fill: parent
            z: -1
            onClicked: row.tapped()
        }
    }
    Item {
        id: divider
        anchors.top: line.bottom
        width: parent.width
        height: 1 + screenUtil.h(20)
        visible: row.showDivider
        Rectangle {
            anchors.centerIn: parent
            width: parent.width - screenUtil.w(80)
            height: Math.max(1, screenUtil.h(1))
            color: themeViewModel ? themeViewModel.settingsDividerColor : "#E0E0E0"
        }
    }
}
