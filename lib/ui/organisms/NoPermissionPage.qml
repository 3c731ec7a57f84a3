import QtQuick

// Location permission refused for good: one button to the app's settings.
BlockingCard {
    signal settings()
    dim: 0.2
    cardWidth: 0.9
    cardHeight: parent ? parent.height * 0.5 : 0
    readonly property bool dark: themeViewModel ? themeViewModel.isDarkMode : false
    picture: dark ? "asset/image/locationImage.png" : "asset/image/location-icon.png"
    pictureOnDarkCircle: dark
    message: Tr.t("LocationPermissionDeniedDialogueText", Tr.revision)
    buttons: [Tr.t("FlyingMenuSettings", Tr.revision)]
    onButtonTapped: settings()
}
