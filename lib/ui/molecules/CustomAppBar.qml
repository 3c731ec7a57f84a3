import QtQuick
import "../atoms"
import "."

// The slim bar at the top: the selected mosque's header or the offline strip
// on the map page, else nothing.
Item {
    id: bar
    objectName: "customAppBar"
    readonly property string content: shellRules.appBarFor(appManager.currentIndex,
        mosqueManager ? mosqueManager.mosquesVisible : false,
        mosqueManager ? !!mosqueManager.selectedMosque : false,
        connectivityManager ? connectivityManager.isOnline : true)
    height: childrenRect.height
    MosqueDataHeader {
        width: bar.width
        visible: bar.content === "mosqueHeader"
        height: visible ? implicitHeight : 0
    }
    InternetConnectionAlert {
        width: bar.width
        visible: bar.content === "offline"
        height: visible ? screenUtil.sh * 200 : 0
    }
}
