import QtQuick
import Zenvoro.Shell 1.0

// Stand-in for a page that is built elsewhere: its title on the theme's
// page background.
Rectangle {
    id: page
    objectName: "placeholderPage"
    property var route: ({})
    property string title: route && route.page ? route.page : ""
    property string iconName: ""
    color: title === "SplashView" ? "#65CC96" : (themeViewModel ? themeViewModel.scaffoldBackgroundColor : "#FFFFFF")

    // The stand-in splash looks exactly like the boot placeholder, so the
    // hand-over from one to the other does not show.
    Image {
        anchors.centerIn: parent
        width: page.width * 320 / 828
        height: width
        fillMode: Image.PreserveAspectFit
        // Asked for once laid out and shown.
        source: width > 0 && visible ? "image://asset/asset/image/splashIcon.png" : ""
        visible: page.title === "SplashView"
        sourceSize: Qt.size(width, height)
    }

    Column {
        anchors.centerIn: parent
        spacing: 12
        visible: page.title !== "SplashView"
        ShellIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: page.iconName !== ""
            width: 72; height: 72
            name: page.iconName
            color: "#4E9F75"
        }
        Text {
            objectName: "placeholderTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.title
            color: page.title === "SplashView" ? "white" : (themeViewModel ? themeViewModel.textColor : "#222222")
            font.pixelSize: 22
            font.weight: Font.DemiBold
        }
    }
}
