import QtQuick
import QtQuick.Controls
import QtQuick.Window

// Nine swipeable dial pages; the page shown is the model's selectedCompass and
// a swipe writes the new page back to it.
Item {
    id: view
    objectName: "compassView"
    property QtObject compass
    property real heading: compass ? compass.heading : 0
    property real kaabaInitDegree: compass ? compass.kaabaInitDegree : 0

    SwipeView {
        id: swipe
        objectName: "compassPages"
        anchors.fill: parent
        clip: true
        Binding on currentIndex { value: view.compass ? view.compass.selectedCompass : 0 }

        Repeater {
            model: 9
            Item {
                id: page
                required property int index
                readonly property int n: index + 1
                // Images are drawn at the size they are shown, and only for
                // the page on screen and its neighbours (the ones a swipe
                // reveals); the others hold no pixels.
                readonly property bool near: Math.abs(index - swipe.currentIndex) <= 1
                readonly property real side: Math.min(width, height) * Screen.devicePixelRatio
                readonly property size imageSize: Qt.size(Math.ceil(side), Math.ceil(side))
                function imageUrl(name) { return near && side > 0 ? "image://dial/" + name : "" }
                Image {
                    objectName: "dial" + page.n
                    anchors.fill: parent
                    fillMode: Image.PreserveAspectFit
                    sourceSize: page.imageSize
                    source: page.imageUrl("compass" + page.n)
                    rotation: -view.heading
                    smooth: true
                }
                Image {
                    objectName: "kaabe" + page.n
                    anchors.fill: parent
                    fillMode: Image.PreserveAspectFit
                    sourceSize: page.imageSize
                    source: page.imageUrl("kaabe" + page.n)
                    rotation: view.kaabaInitDegree - view.heading
                    smooth: true
                }
                Image {
                    objectName: "overlay" + page.n
                    anchors.fill: parent
                    fillMode: Image.PreserveAspectFit
                    sourceSize: page.imageSize
                    source: page.imageUrl("compass" + page.n + (view.compass && view.compass.overlayActive ? "active" : "negative"))
                }
            }
        }
    }

    Connections {
        target: swipe.contentItem
        function onMovementEnded() {
            if (view.compass && swipe.currentIndex !== view.compass.selectedCompass)
                view.compass.selectedCompass = swipe.currentIndex
        }
    }

    PageIndicator {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        count: swipe.count
        currentIndex: swipe.currentIndex
        delegate: Rectangle {
            required property int index
            width: 5; height: 5; radius: 2.5
            color: "white"
            opacity: index === swipe.currentIndex ? 0.95 : 0.35
        }
    }
}
