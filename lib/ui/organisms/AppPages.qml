import QtQuick
import "../atoms"
import "../pages"

// The five page slots: a slot is built on its first visit and then kept; the
// AR page exists only while it is the current page.
AnimatedIndexedStack {
    id: pages
    objectName: "appPages"
    property var visitedPages: []
    // Where the settings page lays its sheets and dialogs: over the whole
    // screen, the floating menu and the banner row included.
    property Item sheetLayer: null
    // How far from the bottom the floating menu reaches and how far down
    // from the top the app bar (the mosque header, the offline strip) does:
    // the pages keep their controls clear of both.
    property real bottomInset: 0
    property real topInset: 0
    function built(i) { return visitedPages.indexOf(i) >= 0 || index === i }
    // How far from its bottom the shown page has controls a person taps
    // (its `noticeClearance`): notices keep above them.
    readonly property real noticeClearance: {
        var slot = [slotMap, slotCompass, slotLive, slotSettings, slotAr][shownIndex]
        return slot && slot.item && slot.item.noticeClearance !== undefined ? slot.item.noticeClearance : 0
    }

    Loader {
        id: slotMap
        objectName: "slotMap"
        active: pages.built(0)
        sourceComponent: AppMapViewApple { topInset: pages.topInset }
    }
    Loader {
        id: slotCompass
        objectName: "slotCompass"
        active: pages.built(1)
        sourceComponent: CompassView { bottomInset: pages.bottomInset }
    }
    Loader {
        id: slotLive
        objectName: "slotLive"
        active: pages.built(2)
        // Loaded by address so the web engine is not touched before the
        // live page is first opened.
        source: "../pages/LiveKaabaView.qml"
    }
    Loader {
        id: slotSettings
        objectName: "slotSettings"
        active: pages.built(3)
        sourceComponent: SettingsView { objectName: "settingsPage"; sheetLayer: pages.sheetLayer }
    }
    Loader {
        id: slotAr
        objectName: "slotAr"
        active: pages.index === 4
        sourceComponent: ArQiblaView { objectName: "arPage"; bottomInset: pages.bottomInset }
    }
}
