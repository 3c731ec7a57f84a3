import QtQuick
import Zenvoro.Shell 1.0

// A dimmed screen that takes every touch, with a centred card: a picture, a
// message and up to two buttons.
Rectangle {
    id: card
    property real dim: 0.2
    property real cardWidth: 0.9
    property real cardHeight: 0
    // An icon by name, or a picture by asset path
    // ("asset/image/location-icon.png").
    property string iconName: ""
    property string picture: ""
    property bool pictureOnDarkCircle: false
    property color cardColor: themeViewModel ? themeViewModel.scaffoldBackgroundColor : "white"
    property string message: ""
    property var buttons: []
    signal buttonTapped(int i)
    // Nothing below the card takes a tap while it is up.
    readonly property bool modal: true
    color: Qt.rgba(0, 0, 0, dim)
    MouseArea { anchors.fill: parent; preventStealing: true }

    Rectangle {
        anchors.centerIn: parent
        width: parent.width * card.cardWidth
        height: Math.max(card.cardHeight, column.implicitHeight + 48)
        radius: 18
        color: card.cardColor
        Column {
            id: column
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 18
            Rectangle {
                visible: card.picture === ""
                anchors.horizontalCenter: parent.horizontalCenter
                width: 64; height: 64; radius: 32
                color: "#1A4E9F75"
                ShellIcon { anchors.centerIn: parent; width: 36; height: 36; name: card.iconName; color: "#4E9F75"; filled: true }
            }
            // The card's picture, on a dark grey circle where it asks for one.
            Rectangle {
                objectName: "blockingCardPicture"
                visible: card.picture !== ""
                anchors.horizontalCenter: parent.horizontalCenter
                width: 96; height: 96; radius: 48
                color: card.pictureOnDarkCircle ? "#3A3A3C" : "transparent"
                Image {
                    objectName: "blockingCardPictureImage"
                    anchors.centerIn: parent
                    width: card.pictureOnDarkCircle ? 64 : 96; height: width
                    fillMode: Image.PreserveAspectFit
                    source: card.picture !== "" ? "image://asset/" + card.picture : ""
                    sourceSize: Qt.size(width, height)
                }
            }
            Text {
                width: parent.width
                text: card.message
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 15
                color: card.cardColor === Qt.color("white") || !themeViewModel ? "#222222" : themeViewModel.textColor
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12
                Repeater {
                    model: card.buttons
                    Rectangle {
                        objectName: "cardButton" + index
                        width: (column.width - 12 * (card.buttons.length - 1)) / card.buttons.length
                        height: 44
                        radius: 22
                        color: "#4E9F75"
                        Text { anchors.centerIn: parent; text: modelData; color: "white"; font.pixelSize: 15; font.weight: Font.DemiBold }
                        MouseArea { anchors.fill: parent; onClicked: card.buttonTapped(index) }
                    }
                }
            }
        }
    }
}
