import QtQuick

// The magnetic-interference toast: shown and timed by MagnetismController,
// laid out here. Sizes are design units of the 828 x 1792 frame.
Item {
    id: root
    objectName: "magneticToast"
    // The MagnetismController.
    property var magnetism: null
    // The lowest edge of a notice at the top of the page (the compass page's
    // qibla-found notice): the toast keeps below it, so neither hides the
    // other.
    property real clearBelow: 0
    readonly property real wu: width / 828
    readonly property real hu: height / 1792

    anchors.fill: parent
    visible: magnetism !== null && magnetism.toastVisible

    Rectangle {
        id: box
        objectName: "magneticToastBox"
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.max(10 + 65 * root.hu, root.clearBelow > 0 ? root.clearBelow + 12 * root.hu : 0)
        width: Math.min(root.width - 2 * 180 * root.wu, label.implicitWidth + 2 * 15 * root.wu)
        height: label.implicitHeight + 2 * 12 * root.hu
        radius: 12 * root.hu
        color: "#2F63CF"

        Text {
            id: label
            objectName: "magneticToastText"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, root.width - 2 * 180 * root.wu - 2 * 15 * root.wu)
            text: root.magnetism ? root.magnetism.toastText : ""
            color: "white"
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            LayoutMirroring.enabled: root.magnetism ? root.magnetism.toastRightToLeft : false
        }
    }
}
