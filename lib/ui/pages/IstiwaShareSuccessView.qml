import QtQuick
import Zenvoro.Shell 1.0
import "../molecules"

// After a verification by the sun's shadow: congratulations, the share card
// and the actions (share the poster, save it, back to the AR page).
Rectangle {
    id: page
    objectName: "istiwaShareSuccessView"
    property var route: ({})
    readonly property var th: themeViewModel
    color: th ? th.istiwaShareBg : "#121418"

    IstiwaShareSuccessState { id: success; objectName: "istiwaShareSuccessState" }
    Component.onCompleted: success.start()
    Connections {
        target: Tr
        function onChanged() { success.refreshTexts() }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.topMargin: screenUtil.sh * 40
        contentHeight: column.height + screenUtil.sh * 80
        clip: true

        Column {
            id: column
            x: screenUtil.sw * 48
            width: scroller.width - 2 * screenUtil.sw * 48
            spacing: screenUtil.sh * 28

            Text {
                objectName: "istiwaShareTitle"
                width: parent.width
                height: screenUtil.sp * 59.45 * 2.6
                text: Tr.t("istiwaShareSuccessTitle", Tr.revision)
                color: page.th ? page.th.istiwaShareTitleGreen : "#9FF4C6"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.bold: true
                font.pixelSize: screenUtil.sp * 59.45
                fontSizeMode: Text.Fit
                minimumPixelSize: 16
                maximumLineCount: 2
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
            }
            Text {
                width: parent.width
                height: screenUtil.sp * 33.97 * 2.6
                text: Tr.t("istiwaShareSuccessSubtitle", Tr.revision)
                color: page.th ? page.th.istiwaShareSubtitle : "#C4C7C8"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: screenUtil.sp * 33.97
                fontSizeMode: Text.Fit
                minimumPixelSize: 11
                maximumLineCount: 2
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
            }
            IstiwaShareCard {
                id: card
                objectName: "istiwaShareCard"
                width: parent.width
                height: heightFor(width)
                locationLabel: success.placeLabel
                badge: Tr.t("istiwaEventBadge", Tr.revision)
                dateTimeLabel: success.dateTimeLabel
                headline: Tr.t("istiwaShareCardHeadline", Tr.revision)
                verified: Tr.t("istiwaVerifiedAlignment", Tr.revision)
                brandName: "Zenvoro"
                photo: success.photo
                dark: success.dark
            }
            IstiwaActionButton {
                objectName: "istiwaShareButton"
                width: parent.width
                icon: "share"
                label: Tr.t("istiwaShareButton", Tr.revision)
                enabled: !success.busy
                onTapped: success.share()
            }
            IstiwaActionButton {
                objectName: "istiwaDownloadButton"
                width: parent.width
                filled: false
                icon: "download"
                label: Tr.t("istiwaDownloadImage", Tr.revision)
                onTapped: success.download()
            }
            Text {
                objectName: "istiwaReturnButton"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: Tr.t("istiwaReturnToDashboard", Tr.revision)
                color: page.th ? page.th.istiwaShareSubtitle : "#C4C7C8"
                font.pixelSize: screenUtil.sp * 30
                textFormat: Text.PlainText
                TapHandler { onTapped: success.returnToDashboard() }
            }
        }
    }
}
