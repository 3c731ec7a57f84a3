/*
 * Checks that both static bridge calls hand the look to the host as a word, and that the caller
 * sees no error when the host declines, nobody handles the channel or no host is set. A fixture
 * records each call as a pair of method name and argument, which the first test compares in order.
 * The returned tasks are inspected straight after the calls, so they must finish without an event
 * loop.
 */
#include "lib/managers/map_style_bridge.h"
#include "tests/support/theme_fixture.h"

#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

class TestMapStyleBridge : public QObject {
    Q_OBJECT
private slots:
    void sendsTheLookByName_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("sent");
        QTest::newRow("dark") << true << "dark";
        QTest::newRow("light") << false << "light";
    }
    void sendsTheLookByName()
    {
        QFETCH(bool, dark);
        QFETCH(QString, sent);
        ThemeHostFixture f;
        auto a = MapStyleBridge::forceMapStyle(dark);
        auto b = MapStyleBridge::setNativeTheme(dark);
        QVERIFY(a.isDone() && !a.hasError());
        QVERIFY(b.isDone() && !b.hasError());
        QCOMPARE(f.calls.size(), 2);
        // The size check comes first because indexing an empty list would end the run instead of
        // failing the row.
        QCOMPARE(f.calls[0], qMakePair(QStringLiteral("forceMapStyle"), sent));
        QCOMPARE(f.calls[1], qMakePair(QStringLiteral("setNativeTheme"), sent));
    }

    void failuresStayInside()
    {
        {
            // The inner braces end one fixture before the next is built, so the two never overlap.
            ThemeHostFixture f;
            f.hostAnswers = false;
            auto a = MapStyleBridge::forceMapStyle(true);
            QVERIFY(a.isDone() && !a.hasError());
        }
        {
            ThemeHostFixture f(false); // nobody handles the channel
            auto a = MapStyleBridge::forceMapStyle(true);
            auto b = MapStyleBridge::setNativeTheme(false);
            QVERIFY(a.isDone() && !a.hasError());
            QVERIFY(b.isDone() && !b.hasError());
        }
        // No host at all.
        Host::setCurrent(nullptr);
        auto c = MapStyleBridge::setNativeTheme(true);
        QVERIFY(c.isDone() && !c.hasError());
    }
};

QTEST_GUILESS_MAIN(TestMapStyleBridge)
#include "tst_map_style_bridge.moc"
