import QtQuick

// The blue card of the permission text and the magnetic warning.
Rectangle {
    id: card
    property alias text: label.text
    width: parent ? parent.width : 180
    height: Math.max(150, label.implicitHeight + 24)
    radius: 10
    color: Qt.rgba(0x1A / 255, 0x73 / 255, 0xE8 / 255, 1)
    Text {
        id: label
        anchors.fill: parent
        anchors.margins: 12
        color: "white"
        font.pixelSize: 17
        font.weight: Font.DemiBold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
    }
}
