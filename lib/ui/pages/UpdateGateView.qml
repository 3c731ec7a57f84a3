import QtQuick
import Zenvoro.Shell 1.0
import Zenvoro.Engage 1.0

// The update gate: one card over the splash (the route is not opaque). A soft
// gate can be put off with Later, the cross or back; a force gate only closes
// when the update is no longer required.
Item {
    id: page
    objectName: "updateGateView"
    property var route: ({})
    focus: true

    UpdateGateState { id: gate }
    Component.onCompleted: Qt.callLater(function() { gate.start(page.route ? page.route.arguments : undefined) })
    Keys.onBackPressed: function(event) { event.accepted = true; gate.backRequested() }
    Keys.onEscapePressed: function(event) { event.accepted = true; gate.backRequested() }

    // Takes every touch outside the card.
    MouseArea { anchors.fill: parent; enabled: gate.hasDecision }

    Flickable {
        anchors.fill: parent
        visible: gate.hasDecision
        contentHeight: Math.max(height, card.height + 2 * screenUtil.h(40))
        boundsBehavior: Flickable.StopAtBounds

        Rectangle {
            id: card
            objectName: "update_gate_card"
            width: Math.min(page.width * 0.86, 430)
            height: content.implicitHeight + (gate.force ? screenUtil.h(144) : screenUtil.h(200)) + screenUtil.h(72)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(screenUtil.h(40), (page.height - height) / 2)
            radius: screenUtil.r(56)
            color: themeViewModel ? themeViewModel.updateGateCardColor : "white"

            Column {
                id: content
                x: screenUtil.w(60)
                y: gate.force ? screenUtil.h(144) : screenUtil.h(200)
                width: card.width - 2 * screenUtil.w(60)

                Rectangle {
                    objectName: "update_gate_icon"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: screenUtil.w(176); height: width; radius: width / 2
                    color: themeViewModel ? themeViewModel.updateGateIconColor : "#4E9F75"
                    Accessible.ignored: true
                    // A downward arrow: a shaft over a chevron.
                    Item {
                        anchors.centerIn: parent
                        width: parent.width * 0.5; height: width
                        Rectangle { x: (parent.width - width) / 2; y: parent.height * 0.05; width: parent.width * 0.12; height: parent.height * 0.7; radius: width / 2; color: "white" }
                        Rectangle { x: parent.width * 0.5 - width + height / 2; y: parent.height * 0.75 - height / 2; width: parent.width * 0.42; height: parent.width * 0.12; radius: height / 2; color: "white"; rotation: 45; transformOrigin: Item.Right }
                        Rectangle { x: parent.width * 0.5 - height / 2; y: parent.height * 0.75 - height / 2; width: parent.width * 0.42; height: parent.width * 0.12; radius: height / 2; color: "white"; rotation: -45; transformOrigin: Item.Left }
                    }
                }
                Item { width: 1; height: screenUtil.h(44) }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    textFormat: Text.PlainText
                    text: Tr.t(gate.force ? "forceUpdateTitle" : "softUpdateTitle", Tr.revision)
                    font.pixelSize: screenUtil.fs(44)
                    font.bold: true
                    color: themeViewModel ? themeViewModel.updateGateTitleColor : "#222222"
                }
                Item { width: 1; height: screenUtil.h(24) }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    textFormat: Text.PlainText
                    lineHeight: 1.35
                    text: Tr.t(gate.force ? "forceUpdateBody" : "softUpdateBody", Tr.revision)
                    font.pixelSize: screenUtil.fs(30)
                    color: themeViewModel ? themeViewModel.updateGateBodyColor : "#555555"
                }
                Item { width: 1; height: screenUtil.h(16); visible: gate.storeFailed }
                Text {
                    objectName: "update_gate_failed"
                    visible: gate.storeFailed
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    textFormat: Text.PlainText
                    text: Tr.t("updateGateStoreFailed", Tr.revision)
                    font.pixelSize: screenUtil.fs(26)
                    color: "#D64545"
                }
                Item { width: 1; height: screenUtil.h(60) }
                Rectangle {
                    objectName: "update_gate_cta"
                    width: parent.width
                    height: screenUtil.h(112)
                    radius: screenUtil.r(28)
                    color: "#4E9F75"
                    Text {
                        anchors.fill: parent
                        anchors.leftMargin: 12; anchors.rightMargin: 12
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                        text: Tr.t("updateGateCta", Tr.revision)
                        color: "white"
                        font.bold: true
                        font.pixelSize: screenUtil.fs(32)
                    }
                    MouseArea { anchors.fill: parent; onClicked: gate.updateTapped() }
                }
                Item { width: 1; height: screenUtil.h(16); visible: !gate.force }
                Item {
                    objectName: "update_gate_later"
                    visible: !gate.force
                    width: parent.width
                    height: screenUtil.h(92)
                    Text {
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: Tr.t("updateGateLater", Tr.revision)
                        font.pixelSize: screenUtil.fs(30)
                        color: themeViewModel ? themeViewModel.updateGateBodyColor : "#555555"
                    }
                    MouseArea { anchors.fill: parent; onClicked: gate.laterTapped() }
                }
            }

            Item {
                objectName: "update_gate_close"
                visible: !gate.force
                width: screenUtil.w(94); height: width
                anchors.top: parent.top; anchors.topMargin: screenUtil.h(12)
                anchors.right: parent.right; anchors.rightMargin: screenUtil.w(12)
                Accessible.name: Tr.t("updateGateClose", Tr.revision)
                Repeater {
                    model: [45, -45]
                    Rectangle {
                        anchors.centerIn: parent
                        width: screenUtil.w(42); height: Math.max(2, screenUtil.w(5)); radius: height / 2
                        rotation: modelData
                        color: themeViewModel ? themeViewModel.updateGateBodyColor : "#555555"
                    }
                }
                MouseArea { anchors.fill: parent; onClicked: gate.closeTapped() }
            }
        }
    }
}
