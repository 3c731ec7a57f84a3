import QtQuick

// Heading, qibla bearing and distance to the Kaaba, in three equal cells.
Rectangle {
    id: hud
    property string headingText: "\u2014"
    property string qiblaText: "\u2014"
    property string distanceText: "\u2014"
    height: 74
    radius: 18
    color: Qt.rgba(0, 0, 0, 0.42)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.15)

    component Stat: Column {
        property string label: ""
        property string value: ""
        property bool accent: false
        width: (hud.width - 2) / 3
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: parent.label.toUpperCase()
            color: Qt.rgba(1, 1, 1, 0.6)
            font.pixelSize: 11
            font.weight: Font.DemiBold
            font.letterSpacing: 0.8
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: parent.value
            color: parent.accent ? "#4E9F75" : "white"
            font.pixelSize: 22
            font.weight: Font.ExtraBold
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 12
        }
    }
    component Divider: Rectangle {
        width: 1; height: 34
        anchors.verticalCenter: parent.verticalCenter
        color: Qt.rgba(1, 1, 1, 0.16)
    }

    Row {
        anchors.fill: parent
        Stat { objectName: "arStatHeading"; label: Tr.t("arModeCompass", Tr.revision); value: hud.headingText }
        Divider { }
        Stat { objectName: "arStatQibla"; label: Tr.t("arStatQibla", Tr.revision); value: hud.qiblaText; accent: true }
        Divider { }
        Stat { objectName: "arStatKaaba"; label: Tr.t("arStatKaaba", Tr.revision); value: hud.distanceText }
    }
}
