import QtQuick
import "../atoms"
import "../pages"
import "../molecules"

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
        sourceComponent: PlaceholderPage {
            title: Tr.t("FlyingMenuSettings", Tr.revision); iconName: "settings"; objectName: "settingsPage"
            PrivacyOptionsSettingsButton { anchors.left: parent.left; anchors.right: parent.right; y: parent.height * 0.62 }
        }
    }
    Loader {
        objectName: "slotAr"
        active: pages.index === 4
        sourceComponent: PlaceholderPage { title: Tr.t("flyingMenuAR", Tr.revision); iconName: "ar"; objectName: "arPage" }
    }
}
