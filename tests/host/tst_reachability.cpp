// What a finger meets, checked on small scenes: a notice (a toast, a snack
// bar) may lie over a page's content but not over a control in reach, even
// when taps pass through it; controls under a modal sheet are out of reach on
// purpose, and a notice's own controls are its own.
#include "host/reachability.h"
#include "runtime/testing/qml_harness.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zenvoro;

class TestReachability : public QObject {
    Q_OBJECT
private slots:
    void noticesKeepOffControls_data()
    {
        QTest::addColumn<QByteArray>("layers"); // QML over the page's button at (20, 400, 100 x 60)
        QTest::addColumn<QStringList>("faults");
        QTest::newRow("toast over the button")
            << QByteArray(R"(Rectangle { objectName: "toast"; property bool notice: true; x: 0; y: 380; width: 300; height: 100 })")
            << QStringList{"page/button: hidden by toast"};
        QTest::newRow("snack bar over the button")
            << QByteArray(R"(Rectangle { objectName: "snackBar"; property bool notice: true; x: 0; y: 380; width: 300; height: 100
                                   MouseArea { anchors.fill: parent; onClicked: {} } })")
            << QStringList{"page/button: hidden by snackBar"};
        QTest::newRow("toast above the button")
            << QByteArray(R"(Rectangle { objectName: "toast"; property bool notice: true; x: 0; y: 250; width: 300; height: 100 })")
            << QStringList{};
        QTest::newRow("toast over the edge of the button")
            << QByteArray(R"(Rectangle { objectName: "toast"; property bool notice: true; x: 0; y: 330; width: 300; height: 80 })")
            << QStringList{};
        QTest::newRow("toast over a modal sheet over the button")
            << QByteArray(R"(Rectangle { objectName: "sheet"; property bool modal: true; anchors.fill: parent
                                   MouseArea { anchors.fill: parent } }
                              Rectangle { objectName: "toast"; property bool notice: true; x: 0; y: 380; width: 300; height: 100 })")
            << QStringList{};
    }
    void noticesKeepOffControls()
    {
        QFETCH(QByteArray, layers);
        QFETCH(QStringList, faults);
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("Scene.qml")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"(import QtQuick
Item {
    Item {
        objectName: "page"
        anchors.fill: parent
        MouseArea { objectName: "button"; x: 20; y: 400; width: 100; height: 60; onClicked: {} }
    }
)" + layers + "\n}\n");
        f.close();
        testing::QmlHarness qml;
        QVERIFY2(qml.load(QUrl::fromLocalFile(f.fileName()), QSize(300, 600)), qPrintable(qml.errors()));
        qml.grab();
        QStringList found;
        for (const host::ReachabilityFault& fault : host::auditReachability(qml.window()))
            found << fault.control + QStringLiteral(": ") + fault.problem;
        QCOMPARE(found, faults);
    }
};

QTEST_MAIN(TestReachability)
#include "tst_reachability.moc"
