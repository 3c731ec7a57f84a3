import QtQuick

// The watch's root screen. What is shown comes from contentView.screen:
// 0 start-up spinner, 1 permission card, 2 wait for the phone, 3 compass pages.
Item {
    id: root
    objectName: "contentView"
    focus: true
    property QtObject model: contentView
    property QtObject compass: contentView ? contentView.compassManager : null

    Keys.priority: Keys.BeforeItem
    Keys.onPressed: (event) => { if (device && device.handleKey(event.key)) event.accepted = true }

    // A card (ScrollingCard.qml) over the whole face, made while it shows.
    component CardLoader: Loader {
        id: card
        property string text
        anchors.fill: parent
        anchors.margins: 8
        active: visible
        source: "ScrollingCard.qml"
        onLoaded: {
            item.text = Qt.binding(() => card.text)
            item.cardWidth = Qt.binding(() => root.width - 30)
        }
    }

    Rectangle { anchors.fill: parent; color: "black" }

    WatchSpinner {
        objectName: "startupSpinner"
        anchors.centerIn: parent
        visible: root.model.screen === 0
        scale: 1.5
    }

    WatchSpinner {
        objectName: "phoneWaitSpinner"
        anchors.centerIn: parent
        visible: root.model.screen === 2
        scale: 2.0
    }

    CardLoader {
        objectName: "permissionCard"
        visible: root.model.screen === 1
        text: root.model.firstOpenText
    }

    Column {
        objectName: "compassColumn"
        anchors.centerIn: parent
        visible: root.model.screen === 3
        spacing: 4
        CompassView {
            compass: root.compass
            width: root.width - 8
            height: root.model.showDebugMenu ? root.height - 44 : root.height - 8
        }
        // Made only while shown, as the cards are (its label is the only
        // text under the pages).
        Loader {
            objectName: "debugButton"
            visible: root.model.showDebugMenu
            active: visible
            anchors.horizontalCenter: parent.horizontalCenter
            sourceComponent: Rectangle {
                width: debugLabel.implicitWidth + 20
                height: 28
                radius: 8
                color: "#0A84FF"
                Text {
                    id: debugLabel
                    anchors.centerIn: parent
                    text: root.model.debugButtonText
                    color: "white"
                    font.pixelSize: 11
                }
                TapHandler { onTapped: root.model.debugButtonPressed() }
            }
        }
    }

    // Slides in from the bottom edge and back out; it stays on the face (and
    // made) until its slide out has ended. The slide is a share of the face's
    // height, so a change of size moves nothing.
    CardLoader {
        id: warning
        objectName: "magneticWarning"
        readonly property bool shown: root.model.screen === 3 && root.model.showMagneticFieldWarning
        property real lowered: shown ? 0 : 1
        Behavior on lowered { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
        z: 10
        visible: root.model.screen === 3 && (shown || lowered < 1)
        text: root.model.magneticWarningText
        transform: Translate { y: warning.lowered * root.height }
    }

    // The haptic pulse, shown as a flash.
    Rectangle {
        id: flash
        objectName: "hapticFlash"
        anchors.fill: parent
        z: 20
        color: "#34C759"
        opacity: 0
        radius: 24
        SequentialAnimation {
            id: flashAnim
            NumberAnimation { target: flash; property: "opacity"; to: 0.45; duration: 80 }
            NumberAnimation { target: flash; property: "opacity"; to: 0; duration: 420 }
        }
    }
    Connections {
        target: haptics
        ignoreUnknownSignals: true
        function onPlayed() { flashAnim.restart() }
    }

    TapHandler {
        objectName: "screenTaps"
        onTapped: root.model.tap()
    }
}
