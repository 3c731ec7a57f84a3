import QtQuick

// The first-visit intro: hold the phone upright. An animation card, the
// title, the body and one wide button, on a dark scrim in both themes.
Rectangle {
    id: intro
    objectName: "arUprightIntro"
    signal dismiss()
    readonly property bool dark: themeViewModel ? themeViewModel.isDarkMode : false
    readonly property real sw: screenUtil ? screenUtil.sw : 1
    color: Qt.rgba(0, 0, 0, 0.82)

    // Catches every touch under the intro.
    MouseArea { anchors.fill: parent }

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: cta.top
        anchors.margins: 24
        Item { width: 1; height: Math.max(0, (parent.height - content.height) * 39 / 54) }
        Column {
            id: content
            width: parent.width
            spacing: 16
            Loader {
                objectName: "arIntroAnimation"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, 467 * intro.sw)
                height: 446 * intro.sw
                enabled: false
                source: "ArUprightWebCard.qml"
                onLoaded: item.dark = Qt.binding(function() { return intro.dark })
            }
            Text {
                objectName: "arIntroTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: Tr.t("arUprightIntroTitle", Tr.revision)
                color: "white"
                font.pixelSize: 26
                font.weight: Font.ExtraBold
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: Tr.t("arUprightIntroBody", Tr.revision)
                color: Qt.rgba(1, 1, 1, 0.82)
                font.pixelSize: 16
            }
        }
    }
    Rectangle {
        id: cta
        objectName: "arIntroButton"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 24
        anchors.bottomMargin: Math.max(48, parent.height * 0.08)
        height: 54
        radius: height / 2
        color: "#4E9F75"
        Text {
            anchors.centerIn: parent
            text: Tr.t("arUprightIntroCta", Tr.revision)
            color: "white"
            font.pixelSize: 17
            font.weight: Font.Bold
        }
        MouseArea { anchors.fill: parent; onClicked: intro.dismiss() }
    }
}
