import QtQuick

Rectangle {
    objectName: "appRoot"
    color: "#FFFFFF"
    Text {
        anchors.centerIn: parent
        text: "Zenvoro"
        font.pixelSize: 28
        color: "#4E9F75"
    }
}
