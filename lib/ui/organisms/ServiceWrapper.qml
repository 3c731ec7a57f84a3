import QtQuick
import Zenvoro.FirstRun 1.0

// Lays the blocking card that the state calls for over its content.
Item {
    id: wrapper
    objectName: "serviceWrapper"
    property bool isOnboarding: false
    default property alias content: holder.data
    readonly property string overlay: shellRules.overlayFor(isOnboarding,
        connectivityManager ? connectivityManager.isOnline : true,
        locationManager ? locationManager.serviceEnabled : true,
        locationManager ? locationManager.permission === "deniedForever" : false,
        appManager.currentIndex)

    Item { id: holder; anchors.fill: parent }

    NoInternet {
        objectName: "noInternetCard"
        anchors.fill: parent
        visible: wrapper.overlay === "noInternet" || wrapper.overlay === "noInternetPlain"
        showButtons: wrapper.overlay === "noInternet"
        message: wrapper.overlay === "noInternetPlain" ? Tr.t("LocationPermissionInternetAlert", Tr.revision)
                                                        : Tr.t("HeaderAlertInternet", Tr.revision)
        onCompass: appManager.selectPage(1)
        onSettings: SystemSettings.openAppSettings()
    }
    NoLocationServicePage {
        objectName: "noLocationServiceCard"
        anchors.fill: parent
        visible: wrapper.overlay === "noLocationService"
        onSettings: SystemSettings.openLocationSettings()
    }
    NoPermissionPage {
        objectName: "noPermissionCard"
        anchors.fill: parent
        visible: wrapper.overlay === "noPermission"
        onSettings: SystemSettings.openAppSettings()
    }
}
