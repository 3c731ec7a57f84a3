import QtQuick

// A modal sheet from the bottom: a panel with rounded top corners and a
// handle bar over a dimmed surround; a tap on the surround dismisses it.
// Content taller than the panel scrolls, so every choice can be reached.
Item {
    id: sheet
    property bool open: false
    // False while the page that opened the sheet is not shown.
    property bool shown: true
    property real maxHeightRatio: 0.55
    readonly property real contentWidth: panel.width
    // Nothing below the sheet takes a tap while it is up.
    readonly property bool modal: true
    default property alias content: holder.data
    signal dismissed()
    anchors.fill: parent
    z: 10
    visible: shown && (open || panel.y < height)

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: sheet.open ? 0.35 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        MouseArea { anchors.fill: parent; enabled: sheet.open; onClicked: sheet.dismissed() }
    }
    Rectangle {
        id: panel
        objectName: "sheetPanel"
        width: parent.width
        height: Math.min(parent.height * sheet.maxHeightRatio, holder.childrenRect.height + screenUtil.h(120))
        y: sheet.open ? parent.height - height : parent.height
        Behavior on y { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
        radius: screenUtil.r(50)
        color: themeViewModel ? themeViewModel.compassSelectorColor : "white"
        MouseArea { anchors.fill: parent }
        // square off the bottom corners
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: parent.radius; color: parent.color }
        Rectangle {
            anchors.top: parent.top
            anchors.topMargin: screenUtil.h(24)
            anchors.horizontalCenter: parent.horizontalCenter
            width: screenUtil.w(150); height: screenUtil.h(10); radius: height / 2
            color: "#C4C4C4"
        }
        Flickable {
            objectName: "sheetContent"
            anchors.top: parent.top
            anchors.topMargin: screenUtil.h(70)
            width: parent.width
            height: parent.height - anchors.topMargin
            contentWidth: width
            contentHeight: holder.childrenRect.height + screenUtil.h(50)
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Item {
                id: holder
                width: parent.width
            }
        }
    }
}
