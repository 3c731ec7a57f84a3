import QtQuick
import Zenvoro.Engage 1.0

// The map page's in-app event button: a round button with a crescent and a
// star, green while the event modal is open. A tap reopens the modal.
Rectangle {
    id: button
    objectName: "eventButton"
    signal tapped()
    // A tap runs the button's action (the map page's: open the event modal).
    width: screenUtil.w(50) + 12; height: width; radius: width / 2
    color: themeViewModel ? themeViewModel.bottomNavBarColor : "#FFFFFF"
    border.width: 6
    border.color: color
    Rectangle { z: -1; anchors.fill: parent; anchors.topMargin: 2; anchors.bottomMargin: -2; radius: parent.radius; color: "#22000000" }
    CrescentStarIcon {
        anchors.centerIn: parent
        width: screenUtil.w(50); height: width
        color: InAppEvents.modalOpen ? "#4E9F75" : (themeViewModel ? themeViewModel.mapUpperButtonItemsColor : "#555555")
    }
    MouseArea { anchors.fill: parent; onClicked: button.tapped() }
}
