import QtQuick
import Zenvoro.Engage 1.0

// The store-update alert over the main screen, for installed versions the
// remote list names: the store's release notes and one Update button. It
// cannot be dismissed; after Update it comes back 5 s later.
Item {
    id: section
    objectName: "upgradeAlertSection"
    visible: InAppUpdate.alertShown
    z: 1000
    // Nothing below the alert takes a tap while it is up.
    readonly property bool modal: true

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.4)
        MouseArea { anchors.fill: parent; preventStealing: true } // no dismissal by tapping outside
    }
    Rectangle {
        objectName: "upgradeAlert"
        anchors.centerIn: parent
        width: Math.min(parent.width * 0.74, 300)
        height: column.implicitHeight + 52
        radius: 14
        color: "#F2F2F7"
        Column {
            id: column
            y: 20
            width: parent.width
            spacing: 8
            Text {
                width: parent.width - 32; x: 16
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                text: Tr.t("softUpdateTitle", Tr.revision)
                font.pixelSize: 17; font.bold: true; color: "#1C1C1E"
            }
            Text {
                width: parent.width - 32; x: 16
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                text: Tr.t("softUpdateBody", Tr.revision) + (InAppUpdate.storeVersion !== "" ? "\n" + InAppUpdate.storeVersion : "")
                font.pixelSize: 13; color: "#3C3C43"
            }
            Text {
                objectName: "upgradeAlertNotes"
                visible: InAppUpdate.releaseNotes !== ""
                width: parent.width - 32; x: 16
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                maximumLineCount: 6
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: InAppUpdate.releaseNotes
                font.pixelSize: 12; color: "#636366"
            }
            Item { width: 1; height: 4 }
            Rectangle { width: parent.width; height: 1; color: "#D1D1D6" }
            Item {
                objectName: "upgradeAlertUpdate"
                width: parent.width; height: 40
                Text {
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: Tr.t("Update", Tr.revision)
                    font.pixelSize: 17; font.bold: true; color: "#0A84FF"
                }
                MouseArea { anchors.fill: parent; onClicked: InAppUpdate.alertUpdateTapped() }
            }
        }
    }
}
