import QtQuick
import "../molecules"

// The row of story cards, in reading order.
ListView {
    id: row
    objectName: "liveStoriesField"
    property var pageState
    orientation: ListView.Horizontal
    layoutDirection: pageState && pageState.rtl ? Qt.RightToLeft : Qt.LeftToRight
    boundsBehavior: Flickable.DragAndOvershootBounds
    model: pageState ? pageState.cards : []
    delegate: LiveStoryCard {
        model: modelData
        onTapped: row.pageState.tapCard(modelData.index)
    }
}
