import QtQuick
import "../atoms"

// One story card: the picture ring (filled green when selected), the
// spinner / play overlay and the caption. All values come from LivePageState.
Item {
    id: card
    property var model: ({})
    signal tapped()
    readonly property real s: screenUtil ? screenUtil.sw : 0.5
    readonly property color accent: "#4E9F75"
    readonly property color pageColor: themeViewModel ? themeViewModel.scaffoldBackgroundColor : "white"
    objectName: "liveStoryCard" + (model.index !== undefined ? model.index : "")
    width: (model.spaceLeft ? 45 * s : 0) + 150 * s + (model.spaceRight ? 45 * s : 0)
    height: column.height

    Column {
        id: column
        x: model.spaceLeft ? 45 * card.s : 0
        width: 150 * card.s
        spacing: 8 * card.s
        Rectangle {
            id: ring
            anchors.horizontalCenter: parent.horizontalCenter
            width: 2 * (68 * card.s + 4); height: width; radius: width / 2
            color: card.model.selected ? card.accent : card.pageColor
            border.color: card.accent; border.width: 2
            Rectangle {
                id: picture
                anchors.centerIn: parent
                width: 2 * 68 * card.s; height: width; radius: width / 2
                color: "black"
                // The picture, cut to the circle (drawn, so it works with
                // every scene-graph backend).
                Canvas {
                    id: storyImage
                    anchors.fill: parent
                    property string src: card.model.image || ""
                    onSrcChanged: { if (src !== "") loadImage(src); requestPaint() }
                    Component.onCompleted: if (src !== "") loadImage(src)
                    onImageLoaded: requestPaint()
                    onPaint: {
                        var ctx = getContext("2d")
                        ctx.reset()
                        if (src === "" || !isImageLoaded(src))
                            return
                        ctx.save()
                        ctx.beginPath()
                        ctx.arc(width / 2, height / 2, width / 2, 0, 2 * Math.PI)
                        ctx.closePath()
                        ctx.clip()
                        ctx.drawImage(src, 0, 0, width, height)
                        ctx.restore()
                    }
                }
            }
            Spinner {
                objectName: "liveCardSpinner"
                anchors.centerIn: parent
                width: 40 * card.s * 1.6; height: width
                running: card.model.overlay === "spinner"
                color: "white"
                strokeWidth: 2
            }
            Canvas {
                id: playIcon
                anchors.centerIn: parent
                width: 56 * card.s; height: width
                visible: card.model.overlay === "play"
                onPaint: {
                    var ctx = getContext("2d"); ctx.reset(); ctx.fillStyle = "white"
                    ctx.beginPath(); ctx.moveTo(width * 0.25, height * 0.15); ctx.lineTo(width * 0.85, height * 0.5)
                    ctx.lineTo(width * 0.25, height * 0.85); ctx.closePath(); ctx.fill()
                }
            }
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: card.model.title || ""
            elide: Text.ElideNone
            clip: false
            color: card.model.selected ? card.accent : (themeViewModel ? themeViewModel.textColor : "black")
            font.pixelSize: Math.max(8, 27 * card.s)
            font.weight: card.model.selected ? Font.Medium : Font.Normal
            font.family: themeViewModel ? themeViewModel.fontFamily : ""
        }
    }
    MouseArea { anchors.fill: parent; onClicked: card.tapped() }
}
