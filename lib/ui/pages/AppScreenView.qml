import QtQuick
import Zenvoro.Shell 1.0
import "../organisms"
import "../molecules"

// The main screen: one of five pages, the floating menu, the app bar and the
// blocking cards. Its start steps and life cycle live in AppScreenState.
Item {
    id: screen
    objectName: "appScreenView"
    property var route: ({})
    readonly property int currentIndex: appManager.currentIndex
    readonly property bool portrait: height >= width
    // How far from the screen's bottom the app's notices (toast, snack bar)
    // keep clear: above the floating menu, which sits above the banner row,
    // and above the shown page's own lower controls (the compass designs).
    readonly property real noticeClearance: bannerRow.height + Math.max(menuReach, pages.noticeClearance)
    // How far up from the pages' bottom the floating menu reaches.
    readonly property real menuReach: floatingMenu.visible ? floatingMenu.anchors.bottomMargin + floatingMenu.height : 0

    AppScreenState { id: screenState; objectName: "appScreenState" }
    onCurrentIndexChanged: screenState.notePageShown(currentIndex)

    ServiceWrapper {
        anchors.fill: parent
        isOnboarding: false

        Rectangle {
            objectName: "scaffold"
            anchors.fill: parent
            color: themeViewModel ? themeViewModel.compassBackgroundColor : "#E9E9E9"

            Item {
                id: stack
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: bannerRow.top

                AppPages {
                    id: pages
                    anchors.fill: parent
                    index: screen.currentIndex
                    visitedPages: screenState.visitedPages
                    sheetLayer: sheetLayer
                    // The pages keep their controls clear of the floating
                    // menu below and of the app bar above.
                    bottomInset: screen.menuReach
                    topInset: appBar.height
                }
                FloatingMenu {
                    id: floatingMenu
                    objectName: "floatingMenu"
                    visible: screen.portrait
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: screenUtil.sh * 40
                    currentIndex: screen.currentIndex
                    onTapped: (page) => appManager.selectPage(page)
                }
                CustomAppBar {
                    id: appBar
                    anchors.top: parent.top
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: parent.width
                }
            }
            MagneticToast {
                magnetism: magnetismController
                // The compass page's found notice: 60 below the top, 100 high.
                clearBelow: screen.currentIndex === 1 && maccaFound && maccaFound.found ? screenUtil.sh * (60 + 100) : 0
            }
            // The banner row has no height while no banner is loaded.
            BannerAdWidget { id: bannerRow; anchors.bottom: parent.bottom; width: parent.width; landscape: !screen.portrait }
            // Modal sheets and their dialogs lie over the pages, the floating
            // menu and the banner row, as on a phone; the blocking cards stay
            // above them.
            Item {
                id: sheetLayer
                objectName: "sheetLayer"
                anchors.fill: parent
            }
        }
    }
    // The store-update alert for installed versions the remote list names.
    UpgradeAlertSection { anchors.fill: parent }
}
