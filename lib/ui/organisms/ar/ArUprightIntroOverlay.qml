import QtQuick
import Zenvoro.Ar 1.0

// The first-visit intro: hold the phone upright. An animation card, the
// title, the body and one wide button, on a dark scrim in both themes.
Rectangle {
    id: intro
    objectName: "arUprightIntro"
    property bool webViews: false
    // The animation page's text; without it (or without web views) the
    // drawn phone stands in.
    property string cardHtml: ""
    readonly property bool webCard: webViews && cardHtml !== ""
    signal dismiss()
    // Nothing below the intro takes a tap while it is up.
    readonly property bool modal: true
    signal cardPlaying()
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
            // Without web views: the same idea drawn natively, a phone that
            // rises from flat to upright.
            Item {
                visible: !intro.webCard
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, 467 * intro.sw)
                height: visible ? 446 * intro.sw : 0
                ArGlyph {
                    id: phoneGlyph
                    anchors.centerIn: parent
                    width: parent.height * 0.55; height: width
                    name: "phone"
                    color: "white"
                    transform: Rotation {
                        origin.x: phoneGlyph.width / 2
                        origin.y: phoneGlyph.height
                        axis { x: 1; y: 0; z: 0 }
                        NumberAnimation on angle {
                            from: 70; to: 0; duration: 1400
                            loops: Animation.Infinite
                            easing.type: Easing.InOutQuad
                            running: intro.visible && !intro.webCard
                        }
                    }
                }
            }
            Loader {
                objectName: "arIntroAnimation"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, 467 * intro.sw)
                height: intro.webCard ? 446 * intro.sw : 0
                enabled: false
                source: intro.webCard ? "ArUprightWebCard.qml" : ""
                onLoaded: {
                    item.dark = Qt.binding(function() { return intro.dark })
                    item.html = intro.cardHtml
                    item.playing.connect(intro.cardPlaying)
                }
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
        anchors.bottomMargin: Math.max(48, (screenUtil ? screenUtil.sh : 0.5) * 230)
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
