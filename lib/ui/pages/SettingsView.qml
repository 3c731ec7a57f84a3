import QtQuick
import Zenvoro.FirstRun 1.0
import "../atoms"
import "../molecules"
import "../organisms"

// Page 3 of the main screen: the product's name and the settings rows, with
// the marker sheet, the language picker and the rate waiting dialog.
Rectangle {
    id: page
    objectName: "settingsView"
    color: themeViewModel ? themeViewModel.scaffoldBackgroundColor : "white"
    readonly property color textColor: themeViewModel ? themeViewModel.textColor : "black"
    // The main screen's layer over its menu and banner row, where the sheets
    // and dialogs below go; alone (a test), the page itself.
    property Item sheetLayer: null
    readonly property Item overlayParent: sheetLayer ? sheetLayer : page

    SettingsPageState { id: settings; objectName: "settingsState" }

    Text {
        id: appBar
        objectName: "settingsTitle"
        anchors.top: parent.top
        anchors.topMargin: screenUtil.h(90)
        anchors.horizontalCenter: parent.horizontalCenter
        text: Tr.t("AppBarTitle", Tr.revision)
        font.family: "Montserrat"; font.weight: Font.Bold
        font.pixelSize: screenUtil.fs(40)
        color: page.textColor
    }

    Flickable {
        id: list
        anchors.top: appBar.bottom
        anchors.topMargin: screenUtil.h(40)
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: rowsColumn.height + screenUtil.h(300)
        clip: true
        Column {
            id: rowsColumn
            width: list.width
            // First: the version gate's test row, which draws nothing.
            UpdateGateTestPanel {}
            // The remote banner card above the rows (nothing when it is off).
            BannerCard { width: rowsColumn.width }
            Repeater {
                model: settings.rows
                SettingsButton {
                    objectName: "settingsRow_" + modelData.id
                    title: Tr.t(modelData.title, Tr.revision)
                    iconName: modelData.icon
                    showDivider: modelData.divider
                    trailing: modelData.trailing === "arrow" ? arrow
                            : modelData.trailing === "language" ? languageTrailing
                            : modelData.trailing === "vibrationSwitch" ? vibrationSwitch
                            : modelData.trailing === "darkSwitch" ? darkSwitch
                            : modelData.trailing === "updatePill" ? updatePill : null
                    onTapped: settings.tap(modelData.id)
                }
            }
        }
    }

    Component {
        id: arrow
        Item {
            width: screenUtil.w(40) + screenUtil.w(15); height: screenUtil.w(40)
            RowIcon { width: screenUtil.w(40); height: width; name: "chevron"; color: themeViewModel ? themeViewModel.settingsArrowColor : "#9E9E9E"; rotation: Tr.rtl ? 180 : 0 }
        }
    }
    Component {
        id: languageTrailing
        Row {
            spacing: screenUtil.w(12)
            Image {
                objectName: "languageFlag"
                anchors.verticalCenter: parent.verticalCenter
                width: screenUtil.w(40); height: width * 3 / 4
                source: settings.flagSource(settings.languageCode)
                sourceSize: Qt.size(width, height)
                fillMode: Image.PreserveAspectCrop
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: settings.languageName
                font.pixelSize: screenUtil.fs(28); font.weight: Font.Medium
                color: page.textColor
            }
            Item { width: screenUtil.w(40) + screenUtil.w(15); height: screenUtil.w(40)
                RowIcon { width: screenUtil.w(40); height: width; name: "chevron"; color: themeViewModel ? themeViewModel.settingsArrowColor : "#9E9E9E"; rotation: Tr.rtl ? 180 : 0 }
            }
        }
    }
    // A row's switch, kept off the row's end by the chevrons' margin.
    component RowSwitch: Item {
        property alias name: toggle.objectName
        property alias checked: toggle.checked
        signal toggled()
        width: toggle.implicitWidth + screenUtil.w(24); height: toggle.implicitHeight
        ToggleSwitch { id: toggle; anchors.left: parent.left; onToggled: parent.toggled() }
    }
    Component {
        id: vibrationSwitch
        RowSwitch { name: "vibrationSwitch"; checked: settings.vibrationOn; onToggled: settings.setVibration(checked) }
    }
    Component {
        id: darkSwitch
        RowSwitch { name: "darkModeSwitch"; checked: themeViewModel ? themeViewModel.isDarkMode : false; onToggled: settings.toggleDarkMode() }
    }
    // The store's update pill, kept off the row's end as far as the switches.
    Component {
        id: updatePill
        Item {
            width: pill.implicitWidth + screenUtil.w(24); height: pill.implicitHeight
            UpdateAppButton { id: pill; anchors.left: parent.left }
        }
    }

    // --- marker sheet: 4 columns of the 13 marker styles ---
    BottomSheet {
        id: markerSheet
        objectName: "markerSheet"
        parent: page.overlayParent
        shown: page.visible
        open: settings.markerSheetOpen
        maxHeightRatio: 0.55
        onDismissed: settings.closeMarkerSheet()
        Grid {
            width: parent.width
            columns: 4
            Repeater {
                model: settings.markerImages
                Item {
                    objectName: "markerTile" + index
                    width: markerSheet.contentWidth / 4; height: width
                    // A white circle ringed green for the chosen style and
                    // in the theme's marker border colour for the others,
                    // holding the style's plain picture; the tick over the
                    // chosen one.
                    Rectangle {
                        objectName: "markerTileCircle"
                        anchors.fill: parent
                        anchors.margins: screenUtil.w(30)
                        radius: width / 2
                        color: "white"
                        border.width: screenUtil.h(7)
                        border.color: settings.markerStyle === index ? "#4E9F75"
                                      : (themeViewModel ? themeViewModel.markerBorderColor : "#DDDDDD")
                        Image {
                            anchors.centerIn: parent
                            width: parent.width * 0.62; height: width
                            // Drawn once the sheet shows, at the tile's size.
                            source: visible && width > 0 ? modelData : ""
                            sourceSize: Qt.size(width, height)
                            fillMode: Image.PreserveAspectFit
                        }
                    }
                    DoneIcon {
                        anchors.right: parent.right; anchors.bottom: parent.bottom
                        anchors.margins: screenUtil.w(30) - width / 4
                        visible: settings.markerStyle === index
                    }
                    MouseArea { anchors.fill: parent; onClicked: settings.selectMarker(index) }
                }
            }
        }
    }

    // --- language picker ---
    BottomSheet {
        id: languageSheet
        objectName: "languageSheet"
        parent: page.overlayParent
        shown: page.visible
        open: settings.languageSheetOpen
        maxHeightRatio: 0.7
        onDismissed: settings.closeLanguageSheet()
        Column {
            width: parent.width
            Text {
                width: parent.width
                leftPadding: screenUtil.w(40); rightPadding: screenUtil.w(40)
                bottomPadding: screenUtil.h(20)
                text: Tr.t("language", Tr.revision)
                font.family: "Montserrat"; font.weight: Font.Bold
                font.pixelSize: screenUtil.fs(40)
                color: page.textColor
                horizontalAlignment: Text.AlignLeft
            }
            // The sheet scrolls the whole list.
            Repeater {
                model: settings.languages
                delegate: Item {
                    objectName: "language_" + modelData.code
                    width: parent.width
                    height: screenUtil.h(100)
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.left: parent.left
                        anchors.leftMargin: screenUtil.w(40)
                        spacing: screenUtil.w(20)
                        Image {
                            anchors.verticalCenter: parent.verticalCenter
                            width: screenUtil.w(46); height: width * 3 / 4
                            source: modelData.flag
                            sourceSize: Qt.size(width, height)
                            fillMode: Image.PreserveAspectCrop
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.name
                            font.family: "Montserrat"
                            font.weight: modelData.current ? Font.Bold : Font.Medium
                            font.pixelSize: screenUtil.fs(32)
                            color: page.textColor
                        }
                        RowIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            width: screenUtil.w(40); height: width
                            visible: modelData.current
                            name: "check"; color: "#4E9F75"
                        }
                    }
                    MouseArea { anchors.fill: parent; onClicked: settings.chooseLanguage(modelData.code) }
                }
            }
        }
    }

    // The waiting dialog of a language change: nothing gets past it.
    Rectangle {
        objectName: "languageWaiting"
        parent: page.overlayParent
        readonly property bool modal: true
        anchors.fill: parent
        visible: settings.languageBusy && page.visible
        color: "#66000000"
        z: 20
        MouseArea { anchors.fill: parent }
        Spinner { anchors.centerIn: parent; width: 48; height: 48; strokeWidth: 4; running: parent.visible }
    }
    // The rate flow's short waiting dialog.
    Rectangle {
        objectName: "rateWaiting"
        parent: page.overlayParent
        readonly property bool modal: true
        anchors.fill: parent
        visible: settings.rateDialogOpen && page.visible
        color: "#33000000"
        z: 20
        MouseArea { anchors.fill: parent; onClicked: settings.closeRateDialog() }
        Rectangle {
            anchors.centerIn: parent
            width: 80; height: 80; radius: 14
            color: "#F2F2F2"
            Spinner { anchors.centerIn: parent; width: 28; height: 28; color: "#666666"; strokeWidth: 3; running: parent.visible }
        }
    }
}
