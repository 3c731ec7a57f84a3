import QtQuick
import Zenvoro.Engage 1.0
import "../atoms"

// The in-app event modal over the whole app: a card on a screen dimmed to 72%
// black (tapping outside does nothing), fading in while it grows from 0.92.
// Every text comes from the remote event and is shown as plain text.
Item {
    id: host
    objectName: "inAppEventModalHost"
    anchors.fill: parent
    z: 900
    visible: InAppEvents.modalOpen && InAppEvents.modal !== null
    readonly property var m: InAppEvents.modal
    // Nothing below the modal takes a tap while it is up.
    readonly property bool modal: true
    readonly property bool dark: themeViewModel ? themeViewModel.isDarkMode : false
    readonly property color accent: "#4E9F75"
    // The card is made when a modal first opens, not with the app's root:
    // most starts show none, and its texts, canvas and animations were about
    // a fifth of the root's build.
    property bool opened: false
    onVisibleChanged: if (visible) opened = true

    Loader {
        anchors.fill: parent
        active: host.visible || host.opened
        sourceComponent: content
    }

    Component {
        id: content
        Item {
            // Made as the modal opens, it fades and grows in from there.
            property bool shown: false
            Component.onCompleted: shown = Qt.binding(function() { return host.visible })

            Rectangle {
                anchors.fill: parent
                color: Qt.rgba(0, 0, 0, 0.72)
                MouseArea { anchors.fill: parent; preventStealing: true }
            }

            Flickable {
                anchors.fill: parent
                contentHeight: Math.max(height, card.height + 48)
                boundsBehavior: Flickable.StopAtBounds

                Rectangle {
                    id: card
                    objectName: "inAppEventCard"
                    width: Math.min(host.width - 40, screenUtil.w(760))
                    height: column.implicitHeight + 24
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: Math.max(24, (host.height - height) / 2)
                    radius: 24
                    clip: true
                    color: host.dark ? "#1A1D21" : "white"
                    opacity: shown ? 1 : 0
                    scale: shown ? 1 : 0.92
                    Behavior on opacity { NumberAnimation { duration: 220 } }
                    Behavior on scale { NumberAnimation { duration: 320; easing.type: Easing.OutBack } }

                    Column {
                        id: column
                        width: parent.width
                        spacing: 14

                        // Header: the picture, a spinner while it loads, a green
                        // gradient when there is none or it fails.
                        Item {
                            width: parent.width
                            height: screenUtil.h(360)
                            // The picture is drawn by the canvas below, cut to the
                            // card's rounded top (clipping an item clips to its box).
                            Image {
                                id: picture
                                objectName: "inAppEventPicture"
                                visible: false
                                source: host.m ? host.m.image : ""
                                asynchronous: true
                                cache: true
                                onStatusChanged: header.requestPaint()
                            }
                            Canvas {
                                id: header
                                objectName: "inAppEventHeader"
                                anchors.fill: parent
                                onWidthChanged: requestPaint()
                                onHeightChanged: requestPaint()
                                onPaint: {
                                    var ctx = getContext("2d")
                                    ctx.reset()
                                    var w = width, h = height, r = card.radius
                                    ctx.save()
                                    ctx.beginPath()
                                    ctx.moveTo(0, h)
                                    ctx.lineTo(0, r)
                                    ctx.arcTo(0, 0, r, 0, r)
                                    ctx.lineTo(w - r, 0)
                                    ctx.arcTo(w, 0, w, r, r)
                                    ctx.lineTo(w, h)
                                    ctx.closePath()
                                    ctx.clip()
                                    if (picture.status === Image.Ready && picture.implicitWidth > 0 && picture.implicitHeight > 0) {
                                        // Scaled to cover the header, centred.
                                        var iw = picture.implicitWidth, ih = picture.implicitHeight
                                        var k = Math.max(w / iw, h / ih)
                                        var sw = w / k, sh = h / k
                                        ctx.drawImage(picture, (iw - sw) / 2, (ih - sh) / 2, sw, sh, 0, 0, w, h)
                                    } else if (picture.status === Image.Loading) {
                                        ctx.fillStyle = "#202326"
                                        ctx.fillRect(0, 0, w, h)
                                    } else {
                                        var g = ctx.createLinearGradient(0, 0, w, h)
                                        g.addColorStop(0, "#57A77D")
                                        g.addColorStop(1, "#2F6B4F")
                                        ctx.fillStyle = g
                                        ctx.fillRect(0, 0, w, h)
                                    }
                                    var shade = ctx.createLinearGradient(0, 0, 0, h)
                                    shade.addColorStop(0, "rgba(0,0,0,0)")
                                    shade.addColorStop(1, "rgba(0,0,0,0.28)")
                                    ctx.fillStyle = shade
                                    ctx.fillRect(0, 0, w, h)
                                    ctx.restore()
                                }
                            }
                            Spinner {
                                anchors.centerIn: parent
                                running: picture.status === Image.Loading
                                color: "white"
                                strokeWidth: 3
                            }
                            // "Live" badge with a fading dot.
                            Rectangle {
                                objectName: "inAppEventLiveBadge"
                                visible: host.m ? host.m.live : false
                                x: 14; y: 14
                                height: 28; width: badgeRow.implicitWidth + 20; radius: 14
                                color: Qt.rgba(0, 0, 0, 0.45)
                                Row {
                                    id: badgeRow
                                    anchors.centerIn: parent
                                    spacing: 6
                                    Rectangle {
                                        width: 8; height: 8; radius: 4; color: host.accent
                                        anchors.verticalCenter: parent.verticalCenter
                                        SequentialAnimation on opacity {
                                            running: host.visible && host.m && host.m.live
                                            loops: Animation.Infinite
                                            NumberAnimation { from: 1; to: 0.35; duration: 1100 }
                                            NumberAnimation { from: 0.35; to: 1; duration: 1100 }
                                        }
                                    }
                                    Text { text: "Live"; color: "white"; font.bold: true; font.pixelSize: 13; textFormat: Text.PlainText }
                                }
                            }
                        }

                        Text {
                            objectName: "inAppEventTitle"
                            visible: text !== ""
                            x: 20; width: parent.width - 40
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WordWrap
                            textFormat: Text.PlainText
                            text: host.m ? host.m.title : ""
                            font.family: "Montserrat"
                            font.pixelSize: 22; font.bold: true
                            color: host.dark ? "white" : "#1A1D21"
                        }
                        Text {
                            objectName: "inAppEventBody"
                            visible: text !== ""
                            x: 20; width: parent.width - 40
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WordWrap
                            textFormat: Text.PlainText
                            lineHeight: 1.35
                            text: host.m ? host.m.body : ""
                            font.pixelSize: 15
                            color: "#8A9099"
                        }

                        // Countdown band: days, hours, minutes, seconds.
                        Rectangle {
                            objectName: "inAppEventCountdown"
                            visible: host.m ? host.m.showCountdown : false
                            x: 20; width: parent.width - 40; height: 72; radius: 14
                            color: host.accent
                            Row {
                                anchors.fill: parent
                                Repeater {
                                    model: 4
                                    Item {
                                        width: parent.width / 4; height: parent.height
                                        // On the side of the segment before it: the row and
                                        // this anchor are mirrored together.
                                        Rectangle {
                                            objectName: "inAppEventCountdownSep" + index
                                            visible: index > 0
                                            anchors.left: parent.left
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: 1; height: parent.height * 0.5
                                            color: Qt.rgba(1, 1, 1, 0.35)
                                        }
                                        Column {
                                            anchors.centerIn: parent
                                            Text {
                                                anchors.horizontalCenter: parent.horizontalCenter
                                                textFormat: Text.PlainText
                                                text: host.m ? host.m.countdownParts[index] : ""
                                                font.pixelSize: 24; font.bold: true
                                                color: "white"
                                            }
                                            Text {
                                                anchors.horizontalCenter: parent.horizontalCenter
                                                textFormat: Text.PlainText
                                                text: host.m ? host.m.countdownLabels[index] : ""
                                                font.pixelSize: 11
                                                color: Qt.rgba(1, 1, 1, 0.85)
                                            }
                                        }
                                    }
                                }
                            }
                        }

                        // The action, pulsing with halo rings while live.
                        Item {
                            objectName: "inAppEventCta"
                            visible: host.m ? host.m.hasCta : false
                            x: 20; width: parent.width - 40; height: 52
                            property real pulse: 0
                            property real ripple: 0
                            SequentialAnimation on pulse {
                                running: host.visible && host.m && host.m.live
                                loops: Animation.Infinite
                                NumberAnimation { from: 0; to: 1; duration: 1100; easing.type: Easing.InOutSine }
                                NumberAnimation { from: 1; to: 0; duration: 1100; easing.type: Easing.InOutSine }
                            }
                            NumberAnimation on ripple { running: host.visible && host.m && host.m.live; loops: Animation.Infinite; from: 0; to: 1; duration: 1600 }
                            Repeater {
                                model: (host.m && host.m.live) ? [2 / 3, 1 / 3, 0] : []
                                Rectangle {
                                    readonly property real t: (parent.ripple + modelData) % 1
                                    anchors.centerIn: parent
                                    width: parent.width * (1 + 0.12 * t); height: parent.height * (1 + 0.85 * t)
                                    radius: 14; color: host.accent
                                    opacity: (1 - t) * (1 - t) * 0.3
                                }
                            }
                            Rectangle {
                                anchors.fill: parent
                                radius: 14
                                color: host.accent
                                scale: 1 + 0.035 * (host.m && host.m.live ? parent.pulse : 0)
                                Text {
                                    anchors.centerIn: parent
                                    width: parent.width - 24
                                    horizontalAlignment: Text.AlignHCenter
                                    elide: Text.ElideRight
                                    textFormat: Text.PlainText
                                    text: host.m ? host.m.ctaText : ""
                                    font.family: "Montserrat"; font.bold: true; font.pixelSize: 16
                                    color: "white"
                                }
                                MouseArea { anchors.fill: parent; onClicked: host.m.ctaTapped() }
                            }
                        }

                        Item {
                            objectName: "inAppEventClose"
                            width: parent.width; height: 40
                            Text {
                                anchors.centerIn: parent
                                textFormat: Text.PlainText
                                text: host.m ? host.m.closeText : ""
                                font.pixelSize: 15
                                color: "#8A9099"
                            }
                            MouseArea { anchors.fill: parent; onClicked: host.m.closeTapped() }
                        }
                    }
                }
            }
        }
    }
}
