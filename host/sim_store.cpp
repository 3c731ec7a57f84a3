// Simulated app store: the review sheet and the version check.
//
// Options:
//   --set review=available|unavailable|fail    the review service (default available)
//   --set store_version=3.5.0                  the store's current version (default: none)
//   --set store_release_notes=TEXT             the listing's release notes
//   --set store_check=ok|fail                  the version check
// A requested review is an events line "review_requested" and a sample sheet
// over the window for 3 s (what the phone's sheet would show).
#include "host/events_log.h"
#include "host/simulated_platform.h"
#include "lib/platform/device_platform.h"
#include "lib/platform/store_platform.h"
#include "runtime/clock.h"
#include "runtime/log.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <stdexcept>

namespace zenvoro::host {

namespace {

// The outer rectangle dims the whole window, and its MouseArea takes the clicks so they do not
// reach the app below. The stars and "Not Now" are plain text without handlers; the sheet goes
// away only by the timer in showSheet().
const char* kSheet = R"(import QtQuick
Rectangle {
    objectName: "simReviewSheet"
    color: "#66000000"
    MouseArea { anchors.fill: parent }
    Rectangle {
        anchors.centerIn: parent
        width: parent.width * 0.74; height: column.implicitHeight + 40; radius: 16
        color: "#F2F2F7"
        Column {
            id: column
            anchors.centerIn: parent
            width: parent.width - 32; spacing: 10
            Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: 56; height: 56; radius: 14; color: "#65CC96" }
            Text { width: parent.width; horizontalAlignment: Text.AlignHCenter; font.pixelSize: 17; font.bold: true; text: "Enjoying Zenvoro?" }
            Text { width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.WordWrap; font.pixelSize: 13; color: "#3C3C43"; text: "Tap a star to rate it on the App Store." }
            Text { anchors.horizontalCenter: parent.horizontalCenter; font.pixelSize: 30; color: "#0A84FF"; text: "\u2606\u2606\u2606\u2606\u2606" }
            Text { anchors.horizontalCenter: parent.horizontalCenter; font.pixelSize: 17; color: "#0A84FF"; text: "Not Now" }
        }
    }
})";

// One object serves both the review and the version interface, so simSetStoreVersion() can reach
// it through the latter.
class SimStore : public QObject, public StoreReviewPlatform, public StoreVersionPlatform {
public:
    SimStore(const HostOptions& o, Host& host) : _host(host)
    {
        _review = o.value(QStringLiteral("review")).trimmed().toLower();
        const QString v = o.value(QStringLiteral("store_version")).trimmed();
        // An empty option leaves the optional unset, so check() reports no store version instead
        // of an empty one.
        if (!v.isEmpty())
            _storeVersion = v;
        _notes = o.value(QStringLiteral("store_release_notes"));
        _checkFails = o.value(QStringLiteral("store_check")).trimmed().toLower() == QLatin1String("fail");
    }

    // Any value but "fail" and "unavailable", an unset one included, means available.
    Task<bool> isAvailable() override
    {
        if (_review == QLatin1String("fail"))
            return Task<bool>::fromError(std::make_exception_ptr(std::runtime_error("review service error")));
        return Task<bool>::fromValue(_review != QLatin1String("unavailable"));
    }

    // Runs whatever the review option says, since only isAvailable() answers by it. The task is
    // done at once and does not wait for the sheet to close.
    Task<void> requestReview() override
    {
        EventsLog::instance().write(QStringLiteral("review_requested"), {});
        log::console(QStringLiteral("[Host] store review sheet requested"));
        showSheet();
        return Task<void>::done();
    }

    Task<StoreVersionInfo> check() override
    {
        // This is a coroutine, so the throw goes to the task's promise; isAvailable() is a plain
        // function and has to build its failed task with fromError().
        if (_checkFails)
            throw std::runtime_error("store unreachable");
        StoreVersionInfo info;
        // Without a device info platform the installed version keeps its default and the check
        // still answers.
        if (auto* d = _host.get<DeviceInfoPlatform>())
            info.installedVersion = (co_await d->packageInfo()).version;
        // Read after the await, so a version set by setStoreVersion() while the package info was
        // pending is the one reported.
        info.storeVersion = _storeVersion;
        info.releaseNotes = _notes;
        co_return info;
    }

    void setStoreVersion(const QString& version) { _storeVersion = version; }

private:
    void showSheet()
    {
        // Without a window or a QML engine there is nothing to draw on; the request has already
        // been logged by then.
        if (!_host.window || !_host.engine)
            return;
        QQmlComponent c(_host.engine);
        c.setData(kSheet, QUrl());
        // A QPointer, because the window may delete the sheet before the timer fires; it then
        // reads as null. It is also null when the QML fails to load, and no sheet is shown.
        QPointer<QQuickItem> sheet = qobject_cast<QQuickItem*>(c.create());
        if (!sheet)
            return;
        QQuickItem* content = _host.window->contentItem();
        // Two parents are needed: the QObject parent deletes the sheet along with the window's
        // content, the item parent makes it visible.
        sheet->setParent(content);
        sheet->setParentItem(content);
        sheet->setZ(1e6);
        // The size is taken once, so the sheet does not follow a window resized during its 3 s.
        sheet->setSize(content->size());
        Clock::instance().singleShot(sheet, 3000, [sheet] {
            if (sheet)
                sheet->deleteLater();
        });
    }

    Host& _host;
    QString _review;
    std::optional<QString> _storeVersion;
    QString _notes;
    bool _checkFails = false;
};

} // namespace

void simSetStoreVersion(Host& host, const QString& version)
{
    // Does nothing when the host has no version platform or one of another type, as the cast then
    // gives null.
    if (auto* store = dynamic_cast<SimStore*>(host.get<StoreVersionPlatform>()))
        store->setStoreVersion(version);
}

namespace {

const bool registered = SimulatedPlatform::registerInstaller("store", [](SimulatedPlatform& p, Host& host) {
    // Kept once, though provided under two interfaces, so it has a single owner.
    auto* s = p.keep(std::make_unique<SimStore>(p.options(), host));
    host.provide<StoreReviewPlatform>(s);
    host.provide<StoreVersionPlatform>(s);
});

} // namespace
} // namespace zenvoro::host
