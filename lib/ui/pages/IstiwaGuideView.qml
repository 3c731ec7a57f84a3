import QtQuick
import Zenvoro.Shell 1.0

// How to find the qibla by the sun's shadow: the day, what an upright stick's
// shadow shows, and the three steps. Left with the back arrow.
Rectangle {
    id: page
    objectName: "istiwaGuideView"
    property var route: ({})
    readonly property var th: themeViewModel
    color: th ? th.istiwaGuideBg : "#0E1113"

    IstiwaGuideState { id: guide }
    Component.onCompleted: guide.opened()

    Flickable {
        id: scroller
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: column.height + 2 * screenUtil.sh * 50.95
        clip: true

        Column {
            id: column
            x: screenUtil.sw * 33.97
            y: screenUtil.sh * 50.95
            width: scroller.width - 2 * screenUtil.sw * 33.97
            spacing: 0

            Rectangle {
                objectName: "istiwaDatePill"
                anchors.horizontalCenter: parent.horizontalCenter
                width: pillText.implicitWidth + screenUtil.sw * 48
                height: pillText.implicitHeight + screenUtil.sh * 20
                radius: height / 2
                color: "#9FF4C6"
                Text {
                    id: pillText
                    anchors.centerIn: parent
                    text: Tr.t("istiwaGuideDatePill", Tr.revision)
                    color: "#056946"
                    font.weight: Font.DemiBold
                    font.pixelSize: screenUtil.sp * 28
                    textFormat: Text.PlainText
                }
            }
            Item { width: 1; height: screenUtil.sh * 50.95 }
            Item {
                objectName: "istiwaIllustration"
                width: parent.width
                height: screenUtil.sh * 407.63
                IstiwaRoundedAsset {
                    anchors.fill: parent
                    source: "asset/image/istiwa_guide_illustration.png"
                    radius: 25.48
                    fade: page.th ? page.th.istiwaGuideIllustrationFade : "transparent"
                }
            }
            Item { width: 1; height: screenUtil.sh * 50.95 }
            Text {
                width: parent.width
                text: Tr.t("istiwaGuideTitle", Tr.revision)
                color: page.th ? page.th.istiwaGuideText : "white"
                font.pixelSize: screenUtil.sp * 42.46
                font.weight: Font.DemiBold
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
            }
            Item { width: 1; height: screenUtil.sh * 33.97 }
            Column {
                width: parent.width
                spacing: screenUtil.sh * 33.97
                Repeater {
                    model: [
                        { icon: "sun", key: "istiwaGuideStep1", sub: "" },
                        { icon: "ruler", key: "istiwaGuideStep2", sub: "" },
                        { icon: "compass", key: "istiwaGuideStep3", sub: "istiwaGuideStep3Subtitle" }
                    ]
                    delegate: Rectangle {
                        id: card
                        objectName: "istiwaStepCard"
                        required property var modelData
                        readonly property bool compass: modelData.icon === "compass"
                        width: parent.width
                        height: Math.max(circle.height, texts.implicitHeight) + 2 * screenUtil.sw * 36.09
                        radius: 25.48
                        color: page.th ? page.th.istiwaGuideCardBg : "#1A1D21"
                        border.width: 1
                        border.color: page.th ? page.th.istiwaGuideCardBorder : "transparent"
                        Rectangle {
                            id: circle
                            objectName: "istiwaStepIcon"
                            // At the card's reading start: mirrored with the page.
                            anchors.left: parent.left
                            anchors.leftMargin: screenUtil.sw * 36.09
                            anchors.verticalCenter: parent.verticalCenter
                            width: screenUtil.sw * 84.92; height: width; radius: width / 2
                            color: card.compass ? (page.th ? page.th.istiwaGuideBrandGreen : "#4A9D75")
                                                : (page.th ? page.th.istiwaGuideStepIconBg : "#252A2E")
                            IstiwaIcon {
                                anchors.centerIn: parent
                                width: screenUtil.sp * 38.22; height: width
                                name: card.modelData.icon
                                color: card.compass ? "white" : (page.th ? page.th.istiwaGuideText : "white")
                            }
                        }
                        Column {
                            id: texts
                            objectName: "istiwaStepTexts"
                            anchors.left: circle.right
                            anchors.leftMargin: screenUtil.sw * 33.97
                            anchors.right: parent.right
                            anchors.rightMargin: screenUtil.sw * 36.09
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: screenUtil.sh * 8.49
                            Text {
                                width: parent.width
                                text: Tr.t(card.modelData.key, Tr.revision)
                                color: page.th ? page.th.istiwaGuideText : "white"
                                font.pixelSize: screenUtil.sp * 33.97
                                font.weight: card.compass ? Font.DemiBold : Font.Normal
                                wrapMode: Text.WordWrap
                                textFormat: Text.PlainText
                            }
                            Text {
                                visible: card.modelData.sub !== ""
                                width: parent.width
                                text: card.modelData.sub !== "" ? Tr.t(card.modelData.sub, Tr.revision) : ""
                                color: page.th ? page.th.istiwaGuideSubtitle : "#9CA3AF"
                                font.pixelSize: screenUtil.sp * 29.72
                                wrapMode: Text.WordWrap
                                textFormat: Text.PlainText
                            }
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        id: header
        objectName: "istiwaGuideHeader"
        anchors.top: parent.top
        width: parent.width
        height: screenUtil.sh * 135.88
        color: page.th ? page.th.istiwaGuideHeaderBg : "#CC0E1113"
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Qt.rgba(1, 1, 1, 0.1) }
        Item {
            id: backButton
            objectName: "istiwaGuideBack"
            // At the reading start, pointing back against the reading
            // direction: the right edge, pointing right, when mirrored.
            anchors.left: parent.left
            width: screenUtil.sw * 84.92
            height: parent.height
            IstiwaIcon {
                objectName: "istiwaGuideBackArrow"
                anchors.centerIn: parent
                width: screenUtil.sp * 44; height: width
                rotation: LayoutMirroring.enabled ? 180 : 0
                name: "back"
                color: page.th ? page.th.istiwaGuideText : "white"
            }
            TapHandler { onTapped: guide.back() }
        }
        Text {
            anchors.centerIn: parent
            width: parent.width - 2 * backButton.width
            horizontalAlignment: Text.AlignHCenter
            text: Tr.t("istiwaEventBrandName", Tr.revision)
            color: page.th ? page.th.istiwaGuideBrandGreen : "#4A9D75"
            font.pixelSize: screenUtil.sp * 50.95
            font.weight: Font.Bold
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
    }
}
