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

// A scene of a 414 x 600 page with a property `done`: true once what it
// shows has come to rest.
struct Scene {
    QTemporaryDir dir;
    testing::QmlHarness qml;
    QQuickItem* root = nullptr;
    explicit Scene(const QByteArray& body)
    {
        QFile f(dir.filePath("Scene.qml"));
        if (f.open(QIODevice::WriteOnly))
            f.write("import QtQuick\nRectangle {\n    color: \"white\"\n" + body + "\n}\n");
        f.close();
        root = qml.load(QUrl::fromLocalFile(f.fileName()), QSize(414, 600));
    }
};

class TestTourSettle : public QObject {
    Q_OBJECT
private slots:
    // What changes few pixels between two looks still holds the picture
    // back until it is over: a slow fade of a small item, a thin line easing
    // to its colour, a short animation of a dot, the native map's camera on
    // its way. An endless spinner does not.
    void waitsUntilNothingMoves_data()
    {
        QTest::addColumn<QByteArray>("scene");
        // The change starts a moment after the first look.
        QTest::newRow("a small item fading in by its behaviour")
            << QByteArray("property bool done: dot.opacity === 1\n"
                          "Rectangle { id: dot; x: 40; y: 40; width: 20; height: 20; color: \"#4E9F75\"; opacity: 0\n"
                          "    Behavior on opacity { NumberAnimation { duration: 1200 } } }\n"
                          "Timer { interval: 1; running: true; onTriggered: dot.opacity = 1 }");
        QTest::newRow("a thin line easing to its colour")
            << QByteArray("property bool done: Qt.colorEqual(line.color, \"#00FF00\")\n"
                          "Rectangle { id: line; x: 20; y: 300; width: 370; height: 2; color: \"#FF0000\"\n"
                          "    Behavior on color { ColorAnimation { duration: 1200 } } }\n"
                          "Timer { interval: 1; running: true; onTriggered: line.color = \"#00FF00\" }");
        QTest::newRow("a dot's short animation")
            << QByteArray("property bool done: dot.x === 300\n"
                          "Rectangle { id: dot; y: 40; width: 12; height: 12; color: \"black\"\n"
                          "    NumberAnimation on x { from: 280; to: 300; duration: 1200 } }");
        QTest::newRow("a camera on its way")
            << QByteArray("property bool done: !map.moving\n"
                          "Item { id: map; anchors.fill: parent; property bool moving: true\n"
                          "    Timer { interval: 1200; running: true; onTriggered: map.moving = false } }");
        QTest::newRow("an endless spinner beside a still page")
            << QByteArray("property bool done: true\n"
                          "Rectangle { x: 40; y: 40; width: 16; height: 16; color: \"black\"\n"
                          "    RotationAnimation on rotation { from: 0; to: 360; duration: 800; loops: Animation.Infinite } }");
        // Driven by the app's own ticker, not by an animation of the scene.
        QTest::newRow("a found mat pulsing beside a still page")
            << QByteArray("property bool done: true\n"
                          "Rectangle { id: mat; x: 100; y: 200; width: 200; height: 200; property bool pulsing: true\n"
                          "    property int tick: 0; color: Qt.hsla((tick % 7) / 7, 0.5, 0.4, 1)\n"
                          "    Timer { interval: 37; repeat: true; running: true; onTriggered: ++mat.tick } }");
    }
    void waitsUntilNothingMoves()
    {
        QFETCH(QByteArray, scene);
        Scene page(scene);
        QVERIFY2(page.root, qPrintable(page.qml.errors()));
        QVERIFY(host::settleWindow(page.qml.window()));
        QVERIFY(page.root->property("done").toBool());
    }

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
