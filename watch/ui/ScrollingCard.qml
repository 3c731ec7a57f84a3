import QtQuick
import QtQuick.Controls

// A card's text in a vertical scroll view whose scroll bar always shows. Made
// only while the card is on screen: the compass pages show no text, so until a
// card shows the watch lays out none (and loads no font for it).
ScrollView {
    id: scroll
    property alias text: card.text
    property real cardWidth: 180
    ScrollBar.vertical.policy: ScrollBar.AlwaysOn
    InfoCard {
        id: card
        width: scroll.cardWidth
    }
}
