import QtQuick
import Zenvoro.Shell 1.0

// Text that keeps its full size (`fullPixelSize`) while it fits in `maxLines`
// lines of its width, and otherwise shrinks a pixel at a time until it does,
// never below `minimumPixelSize` (there it ends with an ellipsis). Set
// `fullPixelSize`, not `font.pixelSize`: the drawn size is the fitted one.
Text {
    id: label
    property int maxLines: 2
    property int fullPixelSize: 14
    readonly property int fittedPixelSize: fit.pixelSize
    minimumPixelSize: 12
    maximumLineCount: maxLines
    wrapMode: maxLines > 1 ? Text.WordWrap : Text.NoWrap
    elide: Text.ElideRight
    font.pixelSize: fit.pixelSize

    AutoTextFit {
        id: fit
        target: label
        fullPixelSize: label.fullPixelSize
        minimumPixelSize: label.minimumPixelSize
        maxLines: label.maxLines
    }
}
