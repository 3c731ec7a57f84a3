import QtQuick

// The floating menu: Map, Compass, AR, Live and Settings (the last three as
// the remote flags allow), equal widths, on a rounded bar.
Item {
    id: menu
    property int currentIndex: 0
    signal tapped(int page)
    readonly property var items: shellRules.menuItems(appManager.isArActive, appManager.isLiveKaabaActive)
    width: screenUtil.sw * 725
    height: screenUtil.sh * 140

    // A soft shadow around the bar.
    Repeater {
        model: 4
        Rectangle {
            anchors.centerIn: bar
            anchors.verticalCenterOffset: 2
            width: bar.width + 2 * (index + 1)
            height: bar.height + 2 * (index + 1)
            radius: height / 2
            color: themeViewModel && themeViewModel.isDarkMode ? Qt.rgba(0, 0, 0, 0.18) : Qt.rgba(0, 0, 0, 0.035)
        }
    }
    Rectangle {
        id: bar
        objectName: "floatingMenuBar"
        anchors.fill: parent
        radius: height / 2
        color: themeViewModel ? themeViewModel.bottomNavBarColor : "white"
        Row {
            anchors.fill: parent
            anchors.leftMargin: bar.radius * 0.35
            anchors.rightMargin: bar.radius * 0.35
            Repeater {
                model: menu.items
                FloatingMenuItem {
                    objectName: "menuItem_" + modelData.icon
                    width: (bar.width - bar.radius * 0.7) / menu.items.length
                    height: bar.height
                    icon: modelData.icon
                    title: Tr.t(modelData.titleKey, Tr.revision)
                    isSelected: menu.currentIndex === modelData.page
                    onTapped: menu.tapped(modelData.page)
                }
            }
        }
    }
}
