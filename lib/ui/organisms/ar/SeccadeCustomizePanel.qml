import QtQuick

// The mat's palette swatches and motif chips. Holds no state: the host
// passes the current theme and stores what is chosen.
Rectangle {
    id: panel
    property string paletteId: "emerald"
    property int motif: 0
    property bool dark: true
    signal themeChosen(string paletteId, int motif)

    readonly property var palettes: [
        { id: "emerald", base: "#0E5E45", mid: "#1B7A5A" },
        { id: "crimson", base: "#7A1F2B", mid: "#9A2A38" },
        { id: "indigo", base: "#152149", mid: "#2C3A78" },
        { id: "ivory", base: "#ECE3CC", mid: "#DDD0AD" }
    ]
    readonly property var motifKeys: ["arMotifSade", "arMotifGirih", "arMotifArabesk"]

    width: Math.min(288, content.implicitWidth + 36)
    height: content.implicitHeight + 36
    radius: 20
    color: dark ? Qt.rgba(0.094, 0.094, 0.094, 0.95) : Qt.rgba(1, 1, 1, 0.96)
    // A soft drop shadow.
    Repeater {
        model: 4
        Rectangle {
            z: -1
            x: -index * 1.5; y: 4 - index * 1.5
            width: panel.width + index * 3; height: panel.height + index * 3
            radius: panel.radius + index * 1.5
            color: Qt.rgba(0, 0, 0, 0.07)
        }
    }
    // Taps on the card do not reach the layer that closes it.
    MouseArea { anchors.fill: parent }

    Column {
        id: content
        anchors.centerIn: parent
        spacing: 12
        Text {
            text: Tr.t("arRugColor", Tr.revision).toUpperCase()
            color: panel.dark ? Qt.rgba(1, 1, 1, 0.7) : Qt.rgba(0, 0, 0, 0.6)
            font.pixelSize: 11
            font.weight: Font.Bold
            font.letterSpacing: 1.2
        }
        Flow {
            width: 4 * 44 + 3 * 10
            spacing: 10
            Repeater {
                model: panel.palettes
                Item {
                    objectName: "swatch_" + modelData.id
                    readonly property bool chosen: modelData.id === panel.paletteId
                    width: 44; height: 44
                    // A diagonal gradient from base (top left) to mid (bottom right).
                    Canvas {
                        anchors.fill: parent
                        property string base: modelData.base
                        property string mid: modelData.mid
                        onBaseChanged: requestPaint()
                        onPaint: {
                            var ctx = getContext("2d")
                            ctx.reset()
                            var g = ctx.createLinearGradient(0, 0, width, height)
                            g.addColorStop(0, base)
                            g.addColorStop(1, mid)
                            ctx.fillStyle = g
                            ctx.beginPath()
                            ctx.roundedRect(0, 0, width, height, 12, 12)
                            ctx.fill()
                        }
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 12
                        color: "transparent"
                        border.width: parent.chosen ? 3 : 1
                        border.color: parent.chosen ? "#4E9F75" : (panel.dark ? Qt.rgba(1, 1, 1, 0.25) : Qt.rgba(0, 0, 0, 0.18))
                    }
                    MouseArea { anchors.fill: parent; onClicked: panel.themeChosen(modelData.id, panel.motif) }
                }
            }
        }
        Text {
            text: Tr.t("arPattern", Tr.revision).toUpperCase()
            color: panel.dark ? Qt.rgba(1, 1, 1, 0.7) : Qt.rgba(0, 0, 0, 0.6)
            font.pixelSize: 11
            font.weight: Font.Bold
            font.letterSpacing: 1.2
        }
        Flow {
            width: 4 * 44 + 3 * 10
            spacing: 8
            Repeater {
                model: 3
                Rectangle {
                    objectName: "chip_" + index
                    readonly property bool chosen: index === panel.motif
                    width: label.implicitWidth + 24
                    height: 30
                    radius: 11
                    color: chosen ? "#4E9F75" : (panel.dark ? Qt.rgba(1, 1, 1, 0.10) : Qt.rgba(0, 0, 0, 0.05))
                    Text {
                        id: label
                        anchors.centerIn: parent
                        text: Tr.t(panel.motifKeys[index], Tr.revision)
                        color: parent.chosen ? "white" : (panel.dark ? Qt.rgba(1, 1, 1, 0.7) : Qt.rgba(0, 0, 0, 0.6))
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }
                    MouseArea { anchors.fill: parent; onClicked: panel.themeChosen(panel.paletteId, index) }
                }
            }
        }
    }
}
