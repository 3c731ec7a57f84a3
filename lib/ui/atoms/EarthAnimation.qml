import QtQuick
import Qt.labs.lottieqt 1.0

// The app's earth animation (asset/lottie/earth.json), looping.
Item {
    id: earth
    objectName: "earthAnimation"
    LottieAnimation {
        id: lottie
        anchors.centerIn: parent
        source: "qrc:/assets/lottie/earth.json"
        loops: LottieAnimation.Infinite
        autoPlay: true
        quality: LottieAnimation.MediumQuality
        scale: Math.min(earth.width, earth.height) / 512
    }
}
