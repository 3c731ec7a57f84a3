import QtQuick
import Qt5Compat.GraphicalEffects

// The floating menu: Map, Compass, AR, Live and Settings (the last three as
// the remote flags allow), equal widths, on a rounded bar.
Item {
    id: menu
    property int currentIndex: 0
    signal tapped(int page)
    readonly property var items: shellRules.menuItems(appManager.isArActive, appManager.isLiveKaabaActive)
    width: screenUtil.sw * 725
    height: screenUtil.sh * 140

    RectangularGlow {
        anchors.fill: bar
        glowRadius: 10
        spread: 0.1
        color: themeViewModel && themeViewModel.isDarkMode ? "#60000000" : "#26000000"
        cornerRadius: bar.radius + glowRadius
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
