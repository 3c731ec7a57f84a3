import QtQuick
import "../atoms"
import "../pages"

// The five page slots: a slot is built on its first visit and then kept; the
// AR page exists only while it is the current page.
AnimatedIndexedStack {
    id: pages
    objectName: "appPages"
    property var visitedPages: []
    function built(i) { return visitedPages.indexOf(i) >= 0 || index === i }

    Loader {
        objectName: "slotMap"
        active: pages.built(0)
        sourceComponent: AppMapViewApple { }
    }
    Loader {
        objectName: "slotCompass"
        active: pages.built(1)
        sourceComponent: CompassView { }
    }
    Loader {
        objectName: "slotLive"
        active: pages.built(2)
        sourceComponent: PlaceholderPage { title: Tr.t("FlyingMenuLive", Tr.revision); iconName: "live"; objectName: "livePage" }
    }
    Loader {
        objectName: "slotSettings"
        active: pages.built(3)
        sourceComponent: SettingsView { objectName: "settingsPage" }
    }
    Loader {
        objectName: "slotAr"
        active: pages.index === 4
        sourceComponent: ArQiblaView { objectName: "arPage" }
    }
}
