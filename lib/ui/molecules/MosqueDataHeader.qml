import QtQuick
import Zenvoro.Shell 1.0

// The selected mosque's header: name and distance, address and the link that
// opens the maps app. Name and address come from outside: plain text only.
Rectangle {
    id: header
    objectName: "mosqueDataHeader"
    property var mosque: mosqueManager ? mosqueManager.selectedMosque : undefined
    width: parent ? parent.width : 0
    implicitHeight: column.implicitHeight + 20
    color: themeViewModel ? themeViewModel.mosqueHeaderColor : "white"
    Column {
        id: column
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 16 }
        spacing: 4
        Row {
            width: parent.width
            spacing: 8
            Text {
                objectName: "mosqueName"
                width: parent.width - distance.width - 8
                // At the reading side in every language: a Latin name in a
                // right-to-left one is not drawn against the distance.
                horizontalAlignment: Text.AlignLeft
                text: header.mosque ? header.mosque.name : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.bold: true
                font.pixelSize: 15
                color: themeViewModel ? themeViewModel.textColor : "#222222"
            }
            Text {
                id: distance
                text: header.mosque ? header.mosque.distance : ""
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: themeViewModel ? themeViewModel.hintColor : "#777777"
            }
        }
        Row {
            width: parent.width
            spacing: 8
            Text {
                objectName: "mosqueAddress"
                width: parent.width - link.width - 8
                horizontalAlignment: Text.AlignLeft
                text: header.mosque ? header.mosque.address : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 13
                color: themeViewModel ? themeViewModel.textColor : "#222222"
            }
            Text {
                id: link
                objectName: "openWithMap"
                width: Math.min(implicitWidth, parent.width * 0.4)
                text: Tr.t("OpenWithMap", Tr.revision)
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                font.pixelSize: 13
                font.bold: true
                color: themeViewModel ? themeViewModel.mosqueButtoncolor : "#4E9F75"
                MouseArea { anchors.fill: parent; onClicked: if (mosqueManager) mosqueManager.openWithMap() }
            }
        }
    }
}
