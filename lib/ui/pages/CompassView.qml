import QtQuick
import QtQuick.Layouts
import Zenvoro.Shell 1.0
import "../atoms"
import "../molecules"

// The compass page: the dial that turns with the heading and carries the
// Kaaba mark, the fixed arrow that lights at the qibla, the bearing, and the
// design selector. Everything it shows comes from CompassPageState.
Rectangle {
    id: page
    objectName: "compassView"
    // The design selector is the page's lowest row of controls: notices
    // keep above it.
    readonly property real noticeClearance: height - selector.y
    // How far up from the bottom the floating menu reaches: the page's
    // content, the design row with its ticks, keeps above it.
    property real bottomInset: 0
    // The theme's text colour: a label readable on the light and the dark page.
    readonly property color themedLabel: themeViewModel ? themeViewModel.textColor : "black"
    color: pageState.hasFixedColors ? pageState.fixedBackground : (themeViewModel ? themeViewModel.compassBackgroundColor : "#E9E9E9")

    CompassPageState { id: pageState; objectName: "compassPageState" }
    Connections {
        target: themeViewModel
        ignoreUnknownSignals: true
        function onChanged() { pageState.rebuild() }
    }
    Connections {
        target: Tr
        function onChanged() { pageState.rebuild() }
    }

    Item {
        anchors.fill: parent
        anchors.bottomMargin: page.bottomInset

        // CompassUI: 10 parts of the height
        Rectangle {
            id: compassUI
            objectName: "compassUI"
            width: parent.width
            height: parent.height * 10 / 14
            color: pageState.hasFixedColors ? pageState.fixedBackground
                                        : (themeViewModel ? themeViewModel.scaffoldBackgroundColor : "white")
            ColumnLayout {
                anchors.fill: parent
                spacing: 0
                Item { Layout.fillHeight: true; Layout.preferredHeight: 1 }

                // CompassWidget: a raised circle with the dial and the arrow.
                Item {
                    id: widget
                    objectName: "compassWidget"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: page.width - screenUtil.sw * 120
                    Layout.preferredHeight: Layout.preferredWidth / 1.05

                    readonly property real side: Math.min(width, height)
                    // Elevation 4: a soft shadow under the circle. The turning
                    // dial repaints what lies under it on every frame: the
                    // shadow is one flat picture, drawn once, so that costs a
                    // copy, not three round shapes drawn again, and it is the
                    // only picture kept of it. Only its rim is drawn: inside
                    // 0.40 of the side it lies under the dial's opaque bezel
                    // (0.42, whatever the design), and a copy skips
                    // transparent pixels but blends shaded ones.
                    CompassShadow {
                        objectName: "compassShadow"
                        anchors.fill: parent
                        anchors.margins: -8 // the shadow reaches past the circle
                        visible: surface.visible
                        side: widget.side
                    }
                    // The circle the dial turns in (draws nothing itself).
                    Item {
                        id: surface
                        anchors.centerIn: parent
                        width: widget.side; height: widget.side
                        visible: pageState.pageActive && !pageState.hasError
                        // CompassDial: turns by minus the heading, at once.
                        // The Kaaba mark (CompassQiblaIcon) is drawn into the
                        // dial's picture at the bearing, so a turn moves one
                        // picture. The picture is asked at the circle's size
                        // (Qt scales it by the screen's pixel ratio) and comes
                        // trimmed to what is drawn about its centre: each turn
                        // redraws the square the turned picture covers, and
                        // no transparent border widens it.
                        Image {
                            id: dial
                            objectName: "compassDial"
                            anchors.centerIn: parent
                            width: implicitWidth * surface.width / Math.max(1, Math.round(surface.width))
                            height: implicitHeight * surface.height / Math.max(1, Math.round(surface.height))
                            rotation: pageState.dialRotation
                            // Without a position there is no bearing: the dial alone.
                            // Asked for once the circle has its size: before that
                            // it would be drawn at its natural size, more than
                            // twice the shown one, for nothing.
                            source: surface.width <= 0 || surface.height <= 0 ? ""
                                    : String(pageState.dialSource) + "?trim=1"
                                    + (pageState.hasPosition
                                       ? "&mark=" + encodeURIComponent(String(pageState.qiblaSource).replace("image://asset/", ""))
                                         + "&turn=" + pageState.qiblaRotation.toFixed(2)
                                       : "")
                            sourceSize: Qt.size(Math.round(surface.width), Math.round(surface.height))
                            smooth: true
                        }
                    }
                    // CompassHead: the fixed arrow, never turns. Its box is
                    // sized from the screen; the picture comes trimmed to the
                    // needle about the box's centre and is drawn at its own
                    // size, never scaled or turned: the turning dial has it
                    // redrawn on every frame, and a copy of the needle alone
                    // is a small part of the box.
                    Item {
                        id: head
                        objectName: "compassHead"
                        anchors.centerIn: parent
                        height: (screenUtil ? screenUtil.screenHeight : page.height) / 2.5
                        width: height
                        visible: surface.visible
                        Image {
                            objectName: "compassArrow"
                            property bool active: pageState.arrowActive
                            anchors.centerIn: parent
                            source: String(pageState.arrowSource) + "?trim=1"
                            sourceSize: Qt.size(Math.round(head.width), Math.round(head.height))
                            smooth: false
                        }
                    }
                    Text {
                        objectName: "compassError"
                        anchors.centerIn: parent
                        width: parent.width
                        visible: pageState.hasError
                        text: pageState.errorText
                        wrapMode: Text.WordWrap
                        horizontalAlignment: Text.AlignHCenter
                        color: pageState.hasFixedColors ? pageState.fixedLabelColor : page.themedLabel
                    }
                }

                // Without a position there is no bearing yet.
                AutoLocaleText {
                    objectName: "findingPosition"
                    visible: !pageState.hasPosition
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: screenUtil.sh * 60
                    Layout.bottomMargin: screenUtil.sh * 60
                    Layout.preferredWidth: page.width * 0.8
                    text: Tr.t("FindingPosition", Tr.revision)
                    fullPixelSize: 16
                    horizontalAlignment: Text.AlignHCenter
                    color: pageState.hasFixedColors ? pageState.fixedLabelColor : page.themedLabel
                }

                // QiblaDegreeText
                Row {
                    objectName: "qiblaDegreeText"
                    visible: pageState.hasPosition
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: screenUtil.sh * 60
                    Layout.bottomMargin: screenUtil.sh * 60
                    spacing: screenUtil.sh * 10
                    AutoLocaleText {
                        id: degreeLabel
                        anchors.verticalCenter: parent.verticalCenter
                        // As wide as the text at its full size, at most 0.6
                        // of the page: a width read from the drawn (fitted)
                        // text would change with the size it decides.
                        width: Math.min(Math.ceil(degreeLabelFull.advanceWidth) + 1, page.width * 0.6)
                        text: Tr.t("DegreeOfKaaba", Tr.revision)
                        fullPixelSize: 14
                        TextMetrics {
                            id: degreeLabelFull
                            font.family: degreeLabel.font.family
                            font.pixelSize: degreeLabel.fullPixelSize
                            text: degreeLabel.text
                        }
                        horizontalAlignment: Text.AlignHCenter
                        color: pageState.hasFixedColors ? pageState.fixedLabelColor : page.themedLabel
                    }
                    Text {
                        objectName: "degreeValue"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "\u200E" + pageState.degreeText // a number reads left to right
                        font.pixelSize: 17
                        font.bold: true
                        color: "#ED741C"
                    }
                }
            }
        }

        // CompassSelector
        ListView {
            id: selector
            objectName: "compassSelector"
            y: compassUI.height + screenUtil.sh * 40
            width: parent.width
            height: parent.height * 4 / 14 - screenUtil.sh * 80
            orientation: ListView.Horizontal
            clip: true
            model: pageState.previewSources
            leftMargin: screenUtil.sw * 20
            rightMargin: screenUtil.sw * 20
            // The chosen design is the list's current item, which the list
            // scrolls into view when it is built off screen or changes; a
            // rebuild of the page with the same design leaves the scroll alone.
            currentIndex: pageState.design
            // Made current while the list had no width yet, the design was
            // scrolled to the very start, pushing the designs before it off
            // screen: once laid out, the list starts at its beginning and
            // scrolls only as far as the chosen design needs.
            onWidthChanged: if (width > 0) { positionViewAtBeginning(); positionViewAtIndex(currentIndex, ListView.Contain) }
            delegate: CompassSelectorListItem {
                objectName: "designTile" + index
                height: selector.height
                width: screenUtil.sw * 175
                source: modelData
                selected: pageState.design === index
                onTapped: pageState.selectDesign(index)
            }
        }
    }

    MapNotice {
        objectName: "qiblaFoundNotice"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: screenUtil.sh * 60
        visible: pageState.found
    }
}
