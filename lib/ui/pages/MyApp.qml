import QtQuick
import Zenvoro.Shell 1.0
import "../atoms"
import "../organisms"

// The app view: scaling frame, navigator (a mirror of NavigationService's
// route stack), toast overlay, theme and text direction.
Rectangle {
    id: app
    objectName: "myApp"
    readonly property bool dark: themeViewModel ? themeViewModel.isDarkMode : false
    color: themeViewModel ? themeViewModel.scaffoldBackgroundColor : "#FFFFFF"
    Behavior on color { ColorAnimation { duration: 200 } }

    LayoutMirroring.enabled: Tr.rtl
    LayoutMirroring.childrenInherit: true

    // The shown page's own bottom controls (the main screen's floating menu
    // and banner row) that notices must not cover.
    readonly property real noticeClearance: navigator.currentItem && navigator.currentItem.noticeClearance !== undefined
        ? navigator.currentItem.noticeClearance : 0
    readonly property real noticeGap: 12
    // A snack bar that stays until dismissed would hide what lies under it
    // for as long as it stays: the pages make room for it, in a band of
    // their own at the screen's bottom, instead.
    readonly property real stayingNoticeBand: snackBar.staying ? snackBar.height + 2 * noticeGap : 0

    onWidthChanged: screenUtil.setScreenSize(width, height)
    onHeightChanged: screenUtil.setScreenSize(width, height)

    PageStack {
        id: navigator
        objectName: "navigator"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.bottomMargin: app.stayingNoticeBand
        Component.onCompleted: {
            screenUtil.setScreenSize(app.width, app.height)
            myApp.startNavigator(navigator)
        }
        Connections {
            target: navigationService
            function onRoutePushed(route) {
                navigator.fadeMs = route.fade ? route.forwardMs : 0
                // The navigator's first page appears at once, like any app's
                // first screen; later pages slide or fade in. A route that is
                // not opaque leaves the page below painted.
                navigator.push(route.url, { route: route }, navigator.depth > 0, !route.opaque)
            }
            function onRoutePopped(route) {
                navigator.fadeMs = route.fade ? route.reverseMs : 0
                navigator.pop(true)
            }
            function onStackCleared(route) {
                navigator.replaceAll(route.url, { route: route })
            }
        }
    }

    // The in-app event modal, over every page.
    InAppEventModalHost {}

    // Toast overlay: white text, size 16. The notices' texts are made while
    // they show: made with the root, their fonts' loading was a fifth of the
    // root's build.
    Rectangle {
        id: toast
        objectName: "toast"
        // A notice: it keeps above the shown page's controls (noticeClearance).
        readonly property bool notice: true
        visible: opacity > 0
        opacity: myApp.toastVisible ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 180 } }
        anchors.horizontalCenter: parent.horizontalCenter
        // Measured from the pages' bottom: above a staying snack bar's band.
        anchors.bottom: navigator.bottom
        anchors.bottomMargin: Math.max(parent.height * 0.2, app.noticeClearance + app.noticeGap)
        width: Math.min(parent.width * 0.86, (toastText.item ? toastText.item.implicitWidth : 0) + 40)
        height: (toastText.item ? toastText.item.implicitHeight : 0) + 24
        radius: height / 2
        color: "#E6222222"
        Loader {
            id: toastText
            anchors.centerIn: parent
            active: toast.visible
            sourceComponent: Text {
                objectName: "toastText"
                width: Math.min(implicitWidth, app.width * 0.86 - 40)
                text: myApp.toastText
                color: "white"
                font.pixelSize: 16
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }

    // The short waiting dialog of flows started from outside a page.
    Rectangle {
        objectName: "waitingDialog"
        anchors.fill: parent
        visible: myApp.waitingDialogVisible
        color: "#33000000"
        MouseArea { anchors.fill: parent; onClicked: myApp.hideWaitingDialog() }
        Rectangle {
            anchors.centerIn: parent
            width: 80; height: 80; radius: 14
            color: "#F2F2F2"
            Spinner { anchors.centerIn: parent; width: 28; height: 28; color: "#666666"; strokeWidth: 3; running: parent.visible }
        }
    }

    // Snack bar: a message at the bottom over every page, with the optional
    // settings action; a tap elsewhere on it dismisses it. One that leaves by
    // itself floats over the page above its controls (noticeClearance); one
    // that stays sits in its band below the pages.
    Rectangle {
        id: snackBar
        objectName: "snackBar"
        // A notice: it keeps above the shown page's controls (noticeClearance).
        readonly property bool notice: true
        // Until dismissed: nothing of a page lies under it.
        readonly property bool staying: SnackBar.staying
        visible: SnackBar.visible
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: app.noticeGap
        anchors.bottomMargin: staying ? app.noticeGap : Math.max(parent.height * 0.12, app.noticeClearance + app.noticeGap)
        height: (snackRow.item ? snackRow.item.implicitHeight : 0) + 28
        radius: 8
        color: app.dark ? "#F2F2F2" : "#323232"
        MouseArea { anchors.fill: parent; onClicked: SnackBar.dismiss() }
        Loader {
            id: snackRow
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            active: snackBar.visible
            sourceComponent: Row {
                spacing: 8
                Text {
                    objectName: "snackBarText"
                    width: parent.width - (snackAction.visible ? snackAction.width + 8 : 0)
                    anchors.verticalCenter: parent.verticalCenter
                    text: SnackBar.text
                    wrapMode: Text.WordWrap
                    color: app.dark ? "black" : "white"
                    font.pixelSize: 15
                }
                Text {
                    id: snackAction
                    objectName: "snackBarAction"
                    visible: SnackBar.actionText !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    text: SnackBar.actionText
                    color: "#65CC96"
                    font.pixelSize: 15
                    font.weight: Font.Bold
                    MouseArea { anchors.fill: parent; anchors.margins: -10; onClicked: SnackBar.triggerAction() }
                }
            }
        }
    }
}
