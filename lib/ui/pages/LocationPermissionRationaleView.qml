import QtQuick
import Zenvoro.FirstRun 1.0
import "../atoms"

// Where a user lands who refused location access: why the app needs it, a
// button to the system settings; it moves on by itself once access is granted.
Rectangle {
    id: page
    objectName: "locationRationaleView"
    property var route: ({})
    color: themeViewModel ? themeViewModel.scaffoldBackgroundColor : "white"
    focus: true
    Keys.onBackPressed: (event) => event.accepted = true

    LocationRationaleState { id: pageState; objectName: "locationRationaleState" }

    Column {
        anchors.fill: parent
        anchors.topMargin: screenUtil.h(110)
        anchors.bottomMargin: screenUtil.h(90)
        anchors.leftMargin: screenUtil.w(60)
        anchors.rightMargin: screenUtil.w(60)
        readonly property real gap: Math.max(0, (height - title.height - earth.height - body.height - badge.height - button.height) / 4)
        spacing: gap
        AutoLocaleText {
            id: title
            width: parent.width
            text: Tr.t("LocationRationaleTitle", Tr.revision)
            fullPixelSize: screenUtil.fs(60)
            font.weight: Font.Bold
            color: themeViewModel ? themeViewModel.textColor : "black"
            horizontalAlignment: Text.AlignHCenter
        }
        EarthAnimation {
            id: earth
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(screenUtil.w(728), parent.width)
            height: width
        }
        AutoLocaleText {
            id: body
            width: parent.width
            maxLines: 4
            text: Tr.t("LocationRationaleBody", Tr.revision)
            fullPixelSize: screenUtil.fs(36)
            color: themeViewModel ? themeViewModel.textColor : "black"
            horizontalAlignment: Text.AlignHCenter
        }
        Row {
            id: badge
            width: parent.width
            spacing: screenUtil.w(16)
            RowIcon {
                id: lock
                width: screenUtil.w(40); height: width
                name: "lock"
                color: "#4E9F75"
            }
            Text {
                width: parent.width - lock.width - parent.spacing
                text: Tr.t("LocationRationaleBadge", Tr.revision)
                font.pixelSize: screenUtil.fs(26)
                color: "#8A8A8A"
                wrapMode: Text.WordWrap
            }
        }
        Rectangle {
            id: button
            objectName: "allowLocationButton"
            width: parent.width
            height: screenUtil.h(120)
            radius: screenUtil.r(24)
            color: "#4E9F75"
            Text {
                anchors.centerIn: parent
                text: Tr.t("LocationRationaleButton", Tr.revision).toLocaleUpperCase(Qt.locale(Tr.language))
                color: "white"
                font.pixelSize: screenUtil.fs(36)
                font.weight: Font.DemiBold
            }
            MouseArea { anchors.fill: parent; onClicked: pageState.allowLocationTapped() }
        }
    }
}
