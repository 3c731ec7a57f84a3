import QtQuick
import Zenvoro.Engage 1.0
import "../atoms"

// The settings page's banner card: a remote picture on a black rounded card,
// a white progress ring while it loads, the built-in banner when it fails.
// A tap opens its link and reports its event.
Item {
    id: root
    objectName: "bannerCard"
    visible: BannerCards.cardVisible
    implicitWidth: parent ? parent.width : 360
    implicitHeight: visible ? Math.max(screenUtil.h(200), card.width * 0.42) + 40 : 0

    Rectangle {
        id: card
        anchors.horizontalCenter: parent.horizontalCenter
        y: 20
        width: Math.min(root.width - 30, screenUtil.w(760))
        height: root.implicitHeight - 40
        radius: 18
        color: "black"
        clip: true

        // Loaded in C++: a picture that cannot be had is a state of the card
        // (its built-in banner shows), not a warning.
        RemotePicture {
            id: picture
            objectName: "bannerPicture"
            anchors.fill: parent
            source: BannerCards.imageLink
            visible: status === Image.Ready
        }
        Image {
            objectName: "bannerFallback"
            anchors.fill: parent
            // Drawn only when it shows (a 1200 x 480 picture).
            source: visible ? "image://asset/asset/image/banner_en.png" : ""
            fillMode: Image.PreserveAspectCrop
            visible: picture.status === Image.Error
        }
        Spinner {
            anchors.centerIn: parent
            width: 40; height: 40
            strokeWidth: 4
            running: picture.status === Image.Loading
            progress: picture.progress
        }
        MouseArea { anchors.fill: parent; onClicked: BannerCards.tapCard() }
    }
    // Rounds the picture's corners: a frame in the page's colour over them
    // (clipping alone keeps square corners).
    Rectangle {
        anchors.fill: card
        anchors.margins: -10
        radius: card.radius + 10
        color: "transparent"
        border.width: 10
        border.color: themeViewModel ? themeViewModel.scaffoldBackgroundColor : "white"
    }
}
