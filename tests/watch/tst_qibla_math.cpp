/*
 * Checks the qibla arithmetic with plain numbers: the bearing from a place to the Kaaba, whether a
 * heading counts as pointing along a bearing, and which headings are usable. The first two run
 * from data tables, one row at a time. Bearings are signed while headings run up to 360, so many
 * rows test where the two ranges meet.
 */
#include "watch/qibla_math.h"

#include <QTest>

using namespace zenvoro::watch;

class TstQiblaMath : public QObject {
    Q_OBJECT
private slots:
    void bearing_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("expected");
        QTest::newRow("istanbul") << 41.0082 << 28.9784 << 151.62;
        QTest::newRow("new york") << 40.7128 << -74.0060 << 58.48;
        // A bearing west of north stays negative; turned into 0 to 360 it would be 295.15 and fail
        // here.
        QTest::newRow("jakarta: west, kept negative") << -6.2088 << 106.8456 << -64.85;
        QTest::newRow("at the kaaba") << 21.4225 << 39.8262 << 0.0;
    }
    void bearing()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(double, expected);
        const double b = QiblaMath::bearing({lat, lon});
        // The expected values are rounded to two decimals, hence the tolerance. A NaN result fails
        // too, since it compares false.
        QVERIFY2(std::fabs(b - expected) < 0.05, qPrintable(QString::number(b)));
        QVERIFY(b >= -180 && b <= 180);
    }

    // Both limits are strict: a difference counts when it is below 5 or above 355, so exactly 5
    // and exactly 355 do not.
    void pointing_data()
    {
        QTest::addColumn<double>("heading");
        QTest::addColumn<double>("bearing");
        QTest::addColumn<bool>("pointing");
        QTest::newRow("4.9 off") << 14.9 << 10.0 << true;
        QTest::newRow("exactly 5 off") << 15.0 << 10.0 << false;
        QTest::newRow("exactly 5 off, below") << 5.0 << 10.0 << false;
        QTest::newRow("difference exactly 355") << 355.0 << 0.0 << false;
        QTest::newRow("difference 355.1 wraps") << 355.1 << 0.0 << true;
        // 179 minus -178 is 357, which is above 355, though the two directions are only 3 degrees
        // apart.
        QTest::newRow("-178 vs 179 across the seam") << 179.0 << -178.0 << true;
        QTest::newRow("heading 359, bearing 2") << 359.0 << 2.0 << true;
        // The difference is exactly 360, the same direction written in the two ranges.
        QTest::newRow("negative bearing vs heading near 360") << 208.0 << -152.0 << true;
        QTest::newRow("far away") << 90.0 << -90.0 << false;
    }
    void pointing()
    {
        QFETCH(double, heading);
        QFETCH(double, bearing);
        QFETCH(bool, pointing);
        QCOMPARE(QiblaMath::isPointing(heading, bearing), pointing);
    }

    void invalidHeading()
    {
        QVERIFY(!QiblaMath::isValidHeading(-1));
        QVERIFY(!QiblaMath::isValidHeading(std::nan("")));
        QVERIFY(QiblaMath::isValidHeading(0));
        QVERIFY(QiblaMath::isValidHeading(359.9));
    }
};

QTEST_GUILESS_MAIN(TstQiblaMath)
#include "tst_qibla_math.moc"
