import QtQuick

// The player area: the player in a 16:9 box, or the error view once no
// stream is left.
Item {
    id: area
    objectName: "liveKaabaWidget"
    property var pageState
    property bool fillHeight: false
    implicitHeight: pageState && pageState.showFallback ? errorLoader.implicitHeight : width / 1.7777777777777777

    Loader {
        id: playerLoader
        objectName: "livePlayerLoader"
        active: !!area.pageState && !area.pageState.showFallback
        anchors.centerIn: parent
        width: area.fillHeight ? Math.min(area.width, area.height * 1.7777777777777777) : area.width
        height: width / 1.7777777777777777
        source: "RawYoutubePlayer.qml"
        onLoaded: item.controller = Qt.binding(function() { return area.pageState ? area.pageState.playerController : null })
    }
    Loader {
        id: errorLoader
        active: !!area.pageState && area.pageState.showFallback
        anchors.fill: parent
        sourceComponent: LiveStreamErrorFallback { pageState: area.pageState }
    }
}
