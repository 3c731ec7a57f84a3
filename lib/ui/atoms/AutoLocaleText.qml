import QtQuick

// Text that shrinks its font, step by step down to 12, to fit maxLines.
Text {
    property int maxLines: 2
    maximumLineCount: maxLines
    wrapMode: maxLines > 1 ? Text.WordWrap : Text.NoWrap
    fontSizeMode: Text.HorizontalFit
    minimumPixelSize: 12
}
