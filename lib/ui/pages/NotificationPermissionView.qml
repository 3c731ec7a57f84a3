import QtQuick
import Zenvoro.Engage 1.0
import "../atoms"

// The first run's notification page: a title, a sample notification, a short
// description, the Allow button and the Not-now link. Back is blocked: the
// user leaves only through one of the two choices.
Rectangle {
    id: page
    objectName: "notificationPermissionView"
    property var route: ({})
    focus: true
    color: themeViewModel ? themeViewModel.notificationPermissionBg : "white"

    NotificationPermissionState { id: state }
    Component.onCompleted: state.attachPage(page)
    Keys.onBackPressed: function(event) { event.accepted = true }

    Item {
        id: safe
        anchors.fill: parent
        anchors.topMargin: screenUtil.h(120)
        anchors.bottomMargin: screenUtil.h(60)
        anchors.leftMargin: screenUtil.w(56)
        anchors.rightMargin: screenUtil.w(56)

        Column {
            id: top
            width: parent.width
            spacing: screenUtil.h(64)

            Text {
                objectName: "notificationPermissionTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                text: Tr.t("notificationPermissionTitle", Tr.revision)
                font.pixelSize: screenUtil.fs(60)
                font.bold: true
                color: themeViewModel ? themeViewModel.notificationPermissionTitle : "#1B1B1B"
            }

            // A sample notification: the app icon beside the app name and a message.
            Rectangle {
                objectName: "notificationPreviewCard"
                width: parent.width
                height: previewRow.implicitHeight + screenUtil.h(48)
                radius: screenUtil.r(36)
                color: themeViewModel ? themeViewModel.notificationPermissionCardBg : "#F6F6F6"
                border.width: 1
                border.color: themeViewModel ? themeViewModel.notificationPermissionCardBorder : "#E3E3E3"
                Rectangle {
                    z: -1
                    anchors.fill: parent
                    anchors.topMargin: 6
                    anchors.bottomMargin: -6
                    radius: parent.radius
                    color: themeViewModel ? themeViewModel.notificationPermissionCardShadow : "#22000000"
                    opacity: 0.5
                }
                Row {
                    id: previewRow
                    anchors.verticalCenter: parent.verticalCenter
                    x: screenUtil.w(32)
                    width: parent.width - 2 * screenUtil.w(32)
                    spacing: screenUtil.w(28)
                    Rectangle {
                        width: screenUtil.w(96); height: width
                        radius: width * 0.24
                        clip: true
                        color: "#65CC96"
                        Image {
                            anchors.fill: parent
                            source: "image://asset/asset/image/splashIcon.png"
                            fillMode: Image.PreserveAspectFit
                            sourceSize: Qt.size(width, height)
                        }
                    }
                    Column {
                        width: parent.width - screenUtil.w(96) - parent.spacing
                        spacing: screenUtil.h(6)
                        Text {
                            objectName: "notificationPreviewAppName"
                            width: parent.width
                            // At the reading side, beside the icon, even for a
                            // Latin name in a right-to-left language.
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                            text: Tr.t("notificationPermissionAppName", Tr.revision)
                            font.pixelSize: screenUtil.fs(30)
                            font.bold: true
                            color: themeViewModel ? themeViewModel.notificationPermissionTitle : "#1B1B1B"
                        }
                        Text {
                            width: parent.width
                            wrapMode: Text.WordWrap
                            textFormat: Text.PlainText
                            lineHeight: 1.4
                            text: Tr.t("notificationPermissionBody", Tr.revision)
                            font.pixelSize: screenUtil.fs(28)
                            color: themeViewModel ? themeViewModel.notificationPermissionBody : "#444444"
                        }
                    }
                }
            }

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, screenUtil.w(620))
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                lineHeight: 1.6
                text: Tr.t("notificationPermissionDescription", Tr.revision)
                font.pixelSize: screenUtil.fs(32)
                color: themeViewModel ? themeViewModel.notificationPermissionDescription : "#555555"
            }
        }

        Column {
            anchors.bottom: parent.bottom
            width: parent.width
            spacing: screenUtil.h(16)
            Rectangle {
                objectName: "notificationPermissionAllow"
                width: parent.width
                height: screenUtil.h(120)
                radius: screenUtil.r(24)
                color: "#4A8B6A"
                Text {
                    anchors.centerIn: parent
                    width: parent.width - 24
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    text: Tr.t("notificationPermissionAllowButton", Tr.revision).toUpperCase()
                    color: "white"
                    font.bold: true
                    font.pixelSize: screenUtil.fs(32)
                }
                MouseArea { anchors.fill: parent; onClicked: state.allowTapped() }
            }
            Item {
                objectName: "notificationPermissionNotNow"
                width: parent.width
                height: screenUtil.h(96)
                Text {
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: Tr.t("notificationPermissionNotNow", Tr.revision)
                    font.pixelSize: screenUtil.fs(30)
                    font.weight: Font.DemiBold
                    color: themeViewModel ? themeViewModel.notificationPermissionNotNow : "#777777"
                }
                MouseArea { anchors.fill: parent; onClicked: state.notNowTapped() }
            }
        }
    }

    // While a choice is carried out: a barrier that takes every touch.
    Rectangle {
        objectName: "notificationPermissionBusy"
        // A layer over the page on purpose, for as long as the choice runs.
        readonly property bool modal: true
        anchors.fill: parent
        visible: state.busy
        color: Qt.rgba(0, 0, 0, 0.54)
        MouseArea { anchors.fill: parent; preventStealing: true }
        Spinner { anchors.centerIn: parent; width: 40; height: 40; strokeWidth: 4; running: parent.visible }
    }
}
