import QtQuick

// No network where it is needed: with buttons, Settings and Compass.
BlockingCard {
    property bool showButtons: true
    signal compass()
    signal settings()
    dim: 0.3
    cardWidth: 0.9
    cardHeight: screenUtil.sh * 500
    iconName: "antenna"
    buttons: showButtons ? [Tr.t("FlyingMenuSettings", Tr.revision), Tr.t("FlyingMenuCompass", Tr.revision)] : []
    onButtonTapped: (i) => i === 0 ? settings() : compass()
}
