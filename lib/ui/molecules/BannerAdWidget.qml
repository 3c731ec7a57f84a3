import QtQuick

// The bottom banner ad. Hidden in landscape and while no banner is loaded;
// otherwise a box 50 px plus 40 design units tall with the ad's view at its
// bottom centre and 20 design units of space under it.
Item {
    id: root
    objectName: "bannerAdWidget"
    property var ads: typeof bannerAds !== "undefined" ? bannerAds : null
    property bool landscape: false
    readonly property bool shown: !!ads && ads.hasBanner && !landscape
    visible: shown
    height: shown ? 50 + screenUtil.sh * 40 : 0

    Item {
        id: adView
        objectName: "bannerAdView"
        width: root.ads ? root.ads.bannerWidth : 320
        height: root.ads ? root.ads.bannerHeight : 50
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: screenUtil.sh * 20
    }

    function attach() {
        if (root.shown)
            root.ads.attachView(adView)
    }
    onShownChanged: attach()
    Component.onCompleted: attach()
}
