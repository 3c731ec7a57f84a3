// The camera view's HUD values: heading, bearing and distance texts folded
// into [0, 360), the direction pill, the layout reserves and the surfaces.
#include "lib/ui/organisms/ar/ar_hud.h"
#include "tests/support/ar_fixture.h"

#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

// Feeds fixed inputs to the heading, bearing, distance and pill functions and to the layout and
// colour value types, and compares what comes back with literal results. Where a check has many
// cases, a slot ending in _data fills a table and Qt Test runs the slot of the same name once for
// each row. No state passes from one slot to the next, so they can run alone or in another order.
class TestArHud : public QObject {
    Q_OBJECT
private slots:
    void headingText_data()
    {
        QTest::addColumn<double>("heading");
        QTest::addColumn<QString>("text");
        QTest::newRow("half rounds up") << 12.5 << QStringLiteral("13\u00B0");
        QTest::newRow("just below half") << 12.49 << QStringLiteral("12\u00B0");
        QTest::newRow("359.49") << 359.49 << QStringLiteral("359\u00B0");
        // The fold has to follow the rounding: 359.5 rounds to 360, which must read 0. Folding
        // first would leave 359.5 as it is and print 360.
        QTest::newRow("359.5 folds to 0") << 359.5 << QStringLiteral("0\u00B0");
        QTest::newRow("359.95 folds to 0") << 359.95 << QStringLiteral("0\u00B0");
        QTest::newRow("0") << 0.0 << QStringLiteral("0\u00B0");
    }
    void headingText()
    {
        QFETCH(double, heading);
        QFETCH(QString, text);
        QCOMPARE(arHeadingText(heading), text);
    }

    void bearingText_data()
    {
        QTest::addColumn<double>("bearing");
        QTest::addColumn<QString>("text");
        QTest::newRow("istanbul") << 151.62 << QStringLiteral("151.6\u00B0");
        QTest::newRow("359.94") << 359.94 << QStringLiteral("359.9\u00B0");
        // With one decimal the fold starts later than for the heading: 359.95 rounds to 360.0 and
        // shows 0.0, while 359.5 is left alone.
        QTest::newRow("359.95 folds to 0.0") << 359.95 << QStringLiteral("0.0\u00B0");
        QTest::newRow("359.5 stays") << 359.5 << QStringLiteral("359.5\u00B0");
    }
    void bearingText()
    {
        QFETCH(double, bearing);
        QFETCH(QString, text);
        QCOMPARE(arBearingText(bearing), text);
    }

    void dashesWithoutValues()
    {
        // A missing value gives the dash alone; for the distance the unit is dropped too.
        QCOMPARE(arHeadingText(std::nullopt), QStringLiteral("\u2014"));
        QCOMPARE(arDistanceText(std::nullopt, QStringLiteral("km")), QStringLiteral("\u2014"));
        QCOMPARE(arDistanceText(2407.76, QStringLiteral("km")), QStringLiteral("2408 km"));
    }

    void pill_data()
    {
        QTest::addColumn<bool>("hasReading");
        QTest::addColumn<bool>("aligned");
        QTest::addColumn<double>("rel");
        // The kind travels as an int, a type the table can hold without a metatype declaration for
        // the enum.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("no reading") << false << false << 0.0 << int(ArPillKind::finding) << QString();
        QTest::newRow("aligned") << true << true << 2.0 << int(ArPillKind::found) << QString();
        QTest::newRow("right 12.5") << true << false << 12.5 << int(ArPillKind::turnRight) << QStringLiteral("  \u200E13\u00B0\u200E");
        // The sign only picks the side. The number shown is the rounded size of the angle, so
        // -12.5 and 12.5 both read 13. The U+200E marks around it keep digits and degree sign in
        // left-to-right order inside right-to-left text.
        QTest::newRow("left -12.5") << true << false << -12.5 << int(ArPillKind::turnLeft) << QStringLiteral("  \u200E13\u00B0\u200E");
        QTest::newRow("exactly 0 not aligned turns left") << true << false << 0.0 << int(ArPillKind::turnLeft) << QStringLiteral("  \u200E0\u00B0\u200E");
    }
    void pill()
    {
        QFETCH(bool, hasReading);
        QFETCH(bool, aligned);
        QFETCH(double, rel);
        QFETCH(int, kind);
        QFETCH(QString, text);
        ArFixture f;
        const ArPillKind k = arPillKind(hasReading, aligned, rel);
        QCOMPARE(int(k), kind);
        const QString shown = arPillText(k, rel);
        if (k == ArPillKind::turnRight)
            QVERIFY(shown.startsWith(translate(QStringLiteral("arTurnRight"), QStringLiteral("en"))));
        if (k == ArPillKind::turnLeft)
            QVERIFY(shown.startsWith(translate(QStringLiteral("arTurnLeft"), QStringLiteral("en"))));
        if (k == ArPillKind::finding)
            QCOMPARE(shown, translate(QStringLiteral("arFindingDirection"), QStringLiteral("en")));
        else if (!text.isEmpty())
            QVERIFY2(shown.endsWith(text), qPrintable(shown));
    }

    void layoutReserves()
    {
        // At 1792 the near reserve is 152 + 94 = 246. At 896 the bar bottom halves to 76 and the
        // reserve is 170, not the 123 that scaling the whole sum would give.
        const ArLayout l{1792};
        QCOMPARE(l.arStatBarBottom(), 152.0);
        QCOMPARE(l.arMatNearReserve(), 246.0);
        QCOMPARE(l.arDockedMatReserve(), 186.0);
        QCOMPARE(l.arBottomBarReserve(), 294.0);
        const ArLayout half{896};
        QCOMPARE(half.arMatNearReserve(), 76.0 + 94.0); // the 94 does not scale
    }

    void surfaces()
    {
        const ArHudColors dark{true};
        const ArHudColors light{false};
        auto near = [](double a, double b) { return std::abs(a - b) < 0.003; };
        QVERIFY(near(dark.surface(0.55).alphaF(), 0.55));
        // The light theme raises the alpha, but not by a fixed amount: 0.55 becomes 0.87, while
        // 0.9 becomes 0.96, since adding the same 0.32 would pass 1.
        QVERIFY(near(light.surface(0.55).alphaF(), 0.87));
        QVERIFY(near(light.surface(0.9).alphaF(), 0.96));
        QCOMPARE(dark.panel().rgb(), QColor(0x18, 0x18, 0x18).rgb());
        QVERIFY(near(light.chipFill().alphaF(), 0.05));
        QVERIFY(near(dark.chipFill().alphaF(), 0.10));
    }
};

QTEST_GUILESS_MAIN(TestArHud)
#include "tst_ar_hud.moc"
