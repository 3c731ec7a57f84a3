import QtQuick

// The settings list's update pill: "UPDATE" in the app green on light grey.
// It has no action of its own; the row around it opens the store.
Rectangle {
    objectName: "updateAppButton"
    implicitWidth: label.implicitWidth + 2 * screenUtil.w(15)
    implicitHeight: label.implicitHeight + 2 * screenUtil.w(15)
    radius: screenUtil.r(30)
    color: "#EEEEEE"
    Text {
        id: label
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: Tr.t("Update", Tr.revision).toLocaleUpperCase(Qt.locale(Tr.language))
        font.bold: true
        font.pixelSize: screenUtil.fs(28)
        color: "#4E9F75"
    }
}
