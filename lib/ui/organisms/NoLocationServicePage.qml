import QtQuick

// The location service is off: one button to the system's location settings.
BlockingCard {
    signal settings()
    dim: 0.2
    cardWidth: 0.8
    cardHeight: parent ? parent.height * 0.4 : 0
    cardColor: "white"
    picture: "asset/image/location-icon.png"
    message: Tr.t("TurnonLocationServices", Tr.revision)
    buttons: [Tr.t("FlyingMenuSettings", Tr.revision)]
    onButtonTapped: settings()
}
