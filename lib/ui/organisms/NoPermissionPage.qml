import QtQuick

// Location permission refused for good: one button to the app's settings.
BlockingCard {
    signal settings()
    dim: 0.2
    cardWidth: 0.9
    cardHeight: parent ? parent.height * 0.5 : 0
    iconName: "location"
    message: Tr.t("LocationPermissionDeniedDialogueText", Tr.revision)
    buttons: [Tr.t("FlyingMenuSettings", Tr.revision)]
    onButtonTapped: settings()
}
