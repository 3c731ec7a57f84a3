import QtQuick
import Zenvoro.FirstRun 1.0

// The calibration view shared by both calibration pages: title, instruction,
// the figure of eight, the status row and the two buttons. `state` holds
// every rule; this view only binds.
Item {
    id: view
    objectName: "compassCalibrationView"
    property alias calibration: calibrationModel
    property string funnel: "onboarding"
    property bool blendOnBackground: false
    readonly property bool dark: themeViewModel ? themeViewModel.isDarkMode : false
    readonly property color primaryText: dark ? "white" : "black"
    readonly property color secondaryText: dark ? Qt.rgba(1, 1, 1, 0.7) : Qt.rgba(0, 0, 0, 0.54)
    readonly property color pageColor: themeViewModel ? themeViewModel.scaffoldBackgroundColor : "white"

    CalibrationState { id: calibrationModel; objectName: "calibrationState"; funnel: view.funnel }

    // One turn of the figure (and of the sync icon) every 2600 ms.
    property real t: 0
    NumberAnimation on t { from: 0; to: 1; duration: 2600; loops: Animation.Infinite; running: view.visible }

    Column {
        anchors.fill: parent
        anchors.topMargin: screenUtil.h(140)
        anchors.leftMargin: screenUtil.w(50)
        anchors.rightMargin: screenUtil.w(50)
        anchors.bottomMargin: screenUtil.h(80)
        spacing: screenUtil.h(30)
        Text {
            width: parent.width
            text: Tr.t("AppBarCalibrateTitle", Tr.revision)
            font.pixelSize: screenUtil.fs(48); font.weight: Font.Bold
            color: view.primaryText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        Text {
            width: parent.width
            text: Tr.t("arCalibrationInstruction", Tr.revision)
            font.pixelSize: screenUtil.fs(32)
            color: view.secondaryText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        Figure8Painter {
            objectName: "figure8"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, screenUtil.w(780), screenUtil.h(560) * 1.4)
            height: width / 1.4
            t: view.t
            color: calibrationModel.progressColor
            baseColor: view.blendOnBackground ? view.pageColor : "transparent"
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: screenUtil.w(16)
            RowIcon {
                width: screenUtil.w(48); height: width
                color: calibrationModel.progressColor
                name: calibrationModel.status === "finding" ? "calibration" : (calibrationModel.status === "calibrated" ? "check" : "sync")
                rotation: calibrationModel.status === "calibrating" ? view.t * 360 : 0
            }
            Text {
                objectName: "calibrationStatus"
                anchors.verticalCenter: parent.verticalCenter
                text: calibrationModel.status === "finding" ? Tr.t("arFindingDirection", Tr.revision)
                    : calibrationModel.status === "calibrated" ? Tr.t("arCalibrated", Tr.revision) : Tr.t("arCalibrating", Tr.revision)
                color: calibrationModel.progressColor
                font.pixelSize: screenUtil.fs(34)
                font.weight: calibrationModel.calibrated ? Font.DemiBold : Font.Normal
            }
        }
        Text {
            width: parent.width
            height: screenUtil.h(110)
            text: Tr.t("MagneticToast", Tr.revision)
            opacity: calibrationModel.interference && !calibrationModel.calibrated ? 1 : 0
            color: view.secondaryText
            font.pixelSize: screenUtil.fs(26)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
    }
    Column {
        anchors.bottom: parent.bottom
        anchors.bottomMargin: screenUtil.h(80)
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - screenUtil.w(100)
        spacing: screenUtil.h(20)
        Rectangle {
            id: continueButton
            objectName: "calibrateContinue"
            enabled: calibrationModel.calibrated
            width: parent.width
            height: screenUtil.h(120)
            radius: screenUtil.r(24)
            color: enabled ? "#4A8B6A" : Qt.rgba(0x4A / 255, 0x8B / 255, 0x6A / 255, 0.38)
            Text {
                anchors.centerIn: parent
                text: Tr.t("CalibrateButtonText", Tr.revision).toLocaleUpperCase(Qt.locale(Tr.language))
                font.family: "Montserrat"; font.weight: Font.Bold
                font.pixelSize: screenUtil.fs(34)
                color: continueButton.enabled ? "white" : Qt.rgba(1, 1, 1, 0.75)
            }
            MouseArea { anchors.fill: parent; onClicked: calibrationModel.continueTapped() }
        }
        Item {
            objectName: "calibrateLater"
            width: parent.width
            height: screenUtil.h(100)
            Text {
                anchors.centerIn: parent
                text: Tr.t("CalibrateLaterButton", Tr.revision)
                font.family: "Montserrat"; font.underline: true
                font.pixelSize: screenUtil.fs(32)
                color: view.primaryText
            }
            MouseArea { anchors.fill: parent; onClicked: calibrationModel.laterTapped() }
        }
    }
}
