import QtQuick
import Zenvoro.Engage 1.0
import Zenvoro.Shell 1.0
import Zenvoro.Map 1.0
import "../atoms"
import "../molecules"

// The map page: the native map with the user, the Kaaba and the qibla line,
// the zoom button, the turn pill and the upper controls. Everything it shows
// comes from the map manager; the page only lays out and binds.
Item {
    id: page
    objectName: "mapPage"
    readonly property bool found: maccaFound ? maccaFound.found : false
    readonly property real sw: screenUtil ? screenUtil.sw : 1
    readonly property real sh: screenUtil ? screenUtil.sh : 1
    readonly property real sr: screenUtil ? screenUtil.sr : 1
    // The zoom button is the page's lowest control: notices keep above it.
    readonly property real noticeClearance: height - zoomButton.y
    // The app bar's reach over the page's top (the mosque header while it
    // shows): the upper controls keep below it.
    property real topInset: 0

    // 1. The map; it rebuilds whenever the manager's layer changes.
    AppleMap {
        id: map
        objectName: "appleMap"
        anchors.fill: parent
        source: mapManager
    }

    // 2. The zoom button: a round face that cross-fades between the zoomed-in
    // picture and the zoomed-out one (the map's snapshot, or the placeholder
    // with the user's marker), the latter enlarged 1.8 times inside the circle.
    Item {
        id: zoomButton
        objectName: "mapZoomButton"
        x: 40 * page.sw
        y: page.height - 230 * page.sh - height
        width: 280 * page.sh
        height: width
        readonly property bool zoomedIn: mapManager ? mapManager.zoomedIn : true
        Rectangle {
            objectName: "mapZoomProgress"
            anchors.centerIn: parent
            width: parent.width + 8; height: width; radius: width / 2
            color: "transparent"
            border.color: "#4E9F75"; border.width: 4
            visible: mapManager && mapManager.takingSnapshot
        }
        RoundAssetImage {
            objectName: "mapZoomInFace"
            anchors.fill: parent
            opacity: zoomButton.zoomedIn ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 700 } }
            source: "asset/image/zoomout_map.png"
        }
        Item {
            objectName: "mapZoomOutFace"
            anchors.fill: parent
            opacity: zoomButton.zoomedIn ? 0 : 1
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 700 } }
            readonly property bool hasSnapshot: mapManager ? mapManager.hasSnapshot : false
            RoundAssetImage {
                anchors.fill: parent
                zoom: 1.8
                source: parent.hasSnapshot ? "image://mapsnapshot/" + mapManager.snapshotRevision : "asset/image/zoom_in.jpg"
            }
            Image {
                anchors.centerIn: parent
                visible: !parent.hasSnapshot
                height: 40 * page.sh * 1.8
                fillMode: Image.PreserveAspectFit
                source: "image://asset/asset/image/marker_" + (mapManager ? mapManager.markerStyle : 0) + ".png"
                sourceSize: Qt.size(height, height)
            }
        }
        // A white rim sets either face off from the map around it.
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: "transparent"
            border.color: "white"; border.width: 3
        }
        MouseArea {
            anchors.fill: parent
            objectName: "mapZoomButtonArea"
            onClicked: if (mapManager) mapManager.zoomButtonTap()
        }
    }

    // 3. The turn pill.
    QiblaTurnPill {
        anchors.fill: parent
        reading: mapManager ? mapManager.turnHint : undefined
        found: page.found
        shown: mapManager ? mapManager.showTurnPill : false
    }

    // 4. The upper controls.
    Column {
        objectName: "mapUpperControls"
        // On the right in every language: the map's north indicator sits at
        // the top left.
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        anchors.right: parent.right
        anchors.rightMargin: 50 * page.sw
        y: Math.max(44, page.topInset) + 16 * page.sh
        spacing: 50 * page.sh
        Rectangle {
            objectName: "mapUpperButtonsGroup"
            width: 100 * page.sw
            height: 230 * page.sw
            radius: 30 * page.sh
            color: themeViewModel ? themeViewModel.bottomNavBarColor : "white"
            Column {
                anchors.centerIn: parent
                spacing: (parent.height - 2 * 60 * page.sr) / 3
                ShellIcon {
                    objectName: "changeMapTypeButton"
                    width: 60 * page.sr; height: width
                    name: mapManager && mapManager.displayMode === "normal" ? "map" : "layers"
                    color: themeViewModel ? themeViewModel.mapUpperButtonItemsColor : "#333333"
                    MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: if (mapManager) mapManager.toggleMapDisplayMode() }
                }
                ShellIcon {
                    objectName: "setCameraLocationButton"
                    width: 60 * page.sr; height: width
                    name: "my_location"
                    color: themeViewModel ? themeViewModel.mapUpperButtonItemsColor : "#333333"
                    MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: if (mapManager) mapManager.setLocation() }
                }
            }
        }
        // The nearby-mosques button, and the event button 14 below it while
        // an in-app event can be shown.
        Column {
            objectName: "mapLowerButtons"
            width: 100 * page.sw
            spacing: 14 * page.sh
            Rectangle {
                objectName: "mosqueButton"
                visible: mapManager && mapManager.mosqueButtonAvailable
                readonly property bool active: mapManager ? mapManager.mosquesShown : false
                width: 100 * page.sw
                height: width
                radius: width / 2
                // Shown mosques: the theme's mosque colour in a white ring;
                // hidden ones: fill and ring in the bar's colour.
                color: active ? (themeViewModel ? themeViewModel.mosqueButtoncolor : "#4E9F75")
                              : (themeViewModel ? themeViewModel.bottomNavBarColor : "white")
                border.width: Math.max(2, 6 * page.sw)
                border.color: active ? "white" : color
                // A soft shadow under the button, falling a little below it;
                // darker in the dark look, where the map around is dark too.
                SoftShadow {
                    objectName: "mosqueButtonShadow"
                    z: -1
                    anchors.centerIn: parent
                    anchors.verticalCenterOffset: blur / 4
                    blur: Math.max(6, 24 * page.sw)
                    width: parent.width + 2 * blur
                    height: parent.height + 2 * blur
                    radius: parent.radius
                    color: themeViewModel ? themeViewModel.mapButtonShadowColor : "#66000000"
                }
                ShellIcon {
                    anchors.centerIn: parent
                    width: 56 * page.sr; height: width
                    visible: !(mapManager && mapManager.mosqueLoading)
                    name: "mosque"
                    filled: mapManager && mapManager.mosquesShown
                    color: mapManager && mapManager.mosquesShown ? "white" : (themeViewModel ? themeViewModel.mapUpperButtonItemsColor : "#333333")
                }
                Spinner {
                    objectName: "mosqueButtonBusy"
                    anchors.centerIn: parent
                    width: 56 * page.sr; height: width
                    running: mapManager ? mapManager.mosqueLoading : false
                    strokeWidth: 3
                    color: themeViewModel ? themeViewModel.mapUpperButtonItemsColor : "#333333"
                }
                MouseArea { anchors.fill: parent; onClicked: if (mapManager) mapManager.mosqueButtonTapped() }
            }
            EventButton {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: InAppEvents.displayable
                onTapped: InAppEvents.openFromButton()
            }
        }
    }
}
