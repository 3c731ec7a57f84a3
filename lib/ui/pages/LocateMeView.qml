import QtQuick
import Zenvoro.FirstRun 1.0
import "../atoms"
import "../organisms"

// The first onboarding page: why the app needs the position, and one button
// that asks for it.
Rectangle {
    id: page
    objectName: "locateMeView"
    property var route: ({})
    color: themeViewModel ? themeViewModel.scaffoldBackgroundColor : "white"
    focus: true
    Keys.onBackPressed: (event) => event.accepted = true

    LocateMePageState { id: pageState; objectName: "locateMeState" }

    ServiceWrapper {
        anchors.fill: parent
        isOnboarding: true
        Column {
            anchors.fill: parent
            anchors.topMargin: screenUtil.h(120)
            anchors.bottomMargin: screenUtil.h(90)
            anchors.leftMargin: screenUtil.w(60)
            anchors.rightMargin: screenUtil.w(60)
            readonly property real gap: Math.max(0, (height - title.height - earth.height - description.height - buttonBox.height) / 3)
            spacing: gap
            AutoLocaleText {
                id: title
                objectName: "locateMeTitle"
                width: parent.width
                text: Tr.t("FirstTitle", Tr.revision)
                fullPixelSize: screenUtil.fs(64)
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
                id: description
                objectName: "locateMeDescription"
                width: parent.width
                maxLines: 3
                text: Tr.t("LocationDescription", Tr.revision)
                fullPixelSize: screenUtil.fs(36)
                color: themeViewModel ? themeViewModel.textColor : "black"
                horizontalAlignment: Text.AlignHCenter
            }
            Item {
                id: buttonBox
                width: parent.width
                height: screenUtil.h(120)
                Rectangle {
                    id: button
                    objectName: "locateMeButton"
                    anchors.fill: parent
                    radius: screenUtil.r(24)
                    color: "#4E9F75"
                    readonly property bool isEnabled: locationManager ? locationManager.locateMeEnabled : true
                    Text {
                        anchors.centerIn: parent
                        visible: button.isEnabled
                        text: Tr.t("LocateMeButton", Tr.revision).toLocaleUpperCase(Qt.locale(Tr.language))
                        color: "white"
                        font.pixelSize: screenUtil.fs(36)
                        font.weight: Font.DemiBold
                    }
                    ElevatedButtonAnimation {
                        anchors.centerIn: parent
                        visible: !button.isEnabled
                        dotSize: screenUtil.w(18)
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: if (button.isEnabled) pageState.tap()
                    }
                }
            }
        }
    }
}
