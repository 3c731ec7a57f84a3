import QtQuick

// The offline strip of the map page.
Rectangle {
    objectName: "internetConnectionAlert"
    height: screenUtil.sh * 200
    color: "#9F614E"
    Text {
        anchors.fill: parent
        anchors.margins: 16
        anchors.topMargin: parent.height * 0.35
        text: Tr.t("HeaderAlertInternet", Tr.revision)
        color: "white"
        font.pixelSize: 14
        font.weight: Font.DemiBold
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
