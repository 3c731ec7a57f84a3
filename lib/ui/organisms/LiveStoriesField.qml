import QtQuick
import "../molecules"

// The row of story cards, in reading order.
ListView {
    id: row
    objectName: "liveStoriesField"
    property var pageState
    orientation: ListView.Horizontal
    // Left to right as written: the app's mirroring turns the row for a
    // right-to-left language (the first card at the right).
    layoutDirection: Qt.LeftToRight
    boundsBehavior: Flickable.DragAndOvershootBounds
    model: pageState ? pageState.cards : []
    delegate: LiveStoryCard {
        model: modelData
        onTapped: row.pageState.tapCard(modelData.index)
    }
}
