// The tour takes a page's picture once the window has come to rest: not in the
// middle of a fade or a move, and not later than its ceiling when something on
// screen never stops.
#include "host/host_runner.h"
#include "runtime/testing/qml_harness.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zenvoro;

namespace {
// A page that fades in and slides for 600 ms, then rests; or that never rests.
QByteArray scene(bool endless)
{
    return QByteArray(R"(import QtQuick
Rectangle {
    color: "white"
    property bool moving: slide.running
    Rectangle {
        id: box
        width: 200; height: 300; color: "#4E9F75"
        NumberAnimation on x { id: slide; from: 0; to: 200; duration: 600; running: true; loops: )") +
           (endless ? "Animation.Infinite" : "1") + R"( }
        NumberAnimation on opacity { from: 0; to: 1; duration: 600 }
    }
})";
}
} // namespace

// The scene loaded in an offscreen window.
struct Page {
    QTemporaryDir dir;
    testing::QmlHarness qml;
    QQuickItem* root = nullptr;
    explicit Page(bool endless)
    {
        QFile f(dir.filePath("Page.qml"));
        if (f.open(QIODevice::WriteOnly))
            f.write(scene(endless));
        f.close();
        root = qml.load(QUrl::fromLocalFile(f.fileName()), QSize(414, 600));
    }
    bool moving() const { return root->property("moving").toBool(); }
};

class TestTourSettle : public QObject {
    Q_OBJECT
private slots:
    void waitsForTheMoveToEnd()
    {
        Page page(false);
        QVERIFY2(page.root, qPrintable(page.qml.errors()));
        QVERIFY(page.moving());
        QVERIFY(host::settleWindow(page.qml.window()));
        QVERIFY(!page.moving());
    }

    void givesUpAtTheCeilingWhenNothingRests()
    {
        Page page(true);
        QVERIFY2(page.root, qPrintable(page.qml.errors()));
        QVERIFY(!host::settleWindow(page.qml.window(), 800));
        QVERIFY(page.moving());
    }
};

QTEST_MAIN(TestTourSettle)
#include "tst_tour_settle.moc"
