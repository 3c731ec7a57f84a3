/*
 * Checks the sun's azimuth and elevation against fixed reference values, then the rules that hold
 * for other inputs. Times enter either as a QDateTime through sunPosition or as epoch milliseconds
 * through sunPositionAtMs. Both are static calls, so the tests share no state and can run in any
 * order.
 */
#include "lib/utils/istiwa_sun_calculator.h"

#include <QTest>
#include <QTimeZone>

using namespace zenvoro;

class TstIstiwaSunCalculator : public QObject {
    Q_OBJECT
private slots:
    void anchors_data()
    {
        QTest::addColumn<QDateTime>("utc");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("azimuth");
        QTest::addColumn<double>("elevation");
        auto at = [](int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC); };
        // With the sun 0.11 degrees from the zenith, a tiny shift in its position swings the
        // azimuth widely. That makes the 0.01 degree azimuth check far stricter here than in the
        // rows with a lower sun.
        QTest::newRow("kaaba, July overhead") << at(2026, 7, 16, 9, 27) << 21.422522 << 39.826181 << 206.38 << 89.89;
        QTest::newRow("kaaba, May overhead") << at(2026, 5, 28, 9, 18) << 21.422522 << 39.826181 << 357.27 << 89.93;
        QTest::newRow("london equinox noon") << at(2026, 3, 20, 12, 0) << 51.5 << 0.0 << 177.63 << 38.43;
        QTest::newRow("equator solstice, sun north") << at(2026, 6, 21, 12, 0) << 0.0 << 0.0 << 1.05 << 66.56;
    }
    void anchors()
    {
        QFETCH(QDateTime, utc);
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(double, azimuth);
        QFETCH(double, elevation);
        const SunPosition p = IstiwaSunCalculator::sunPosition(utc, lat, lon);
        QVERIFY2(qAbs(p.azimuthDeg - azimuth) < 0.01, qPrintable(QString::number(p.azimuthDeg, 'f', 4)));
        QVERIFY2(qAbs(p.elevationDeg - elevation) < 0.01, qPrintable(QString::number(p.elevationDeg, 'f', 4)));
    }

    void sameInstantInAnyZone()
    {
        // The same instant reads 12:27:13.250 in Riyadh and 04:27:13.250 at five hours behind UTC,
        // so using the wall-clock fields unconverted would give another sun position.
        const QDateTime utc(QDate(2026, 7, 16), QTime(9, 27, 13, 250), Qt::UTC);
        const QDateTime riyadh = utc.toTimeZone(QTimeZone("Asia/Riyadh"));
        const QDateTime offset = utc.toOffsetFromUtc(-5 * 3600);
        const SunPosition a = IstiwaSunCalculator::sunPosition(utc, 41.0, 29.0);
        for (const QDateTime& t : {riyadh, offset}) {
            const SunPosition b = IstiwaSunCalculator::sunPosition(t, 41.0, 29.0);
            QCOMPARE(b.azimuthDeg, a.azimuthDeg);
            QCOMPARE(b.elevationDeg, a.elevationDeg);
        }
    }

    void nightIsNegativeAndRangesHold()
    {
        // Midnight UTC in London in March: well below the horizon, not clamped.
        const SunPosition night = IstiwaSunCalculator::sunPosition(QDateTime(QDate(2026, 3, 20), QTime(0, 0), Qt::UTC), 51.5, 0);
        QVERIFY(night.elevationDeg < -30);
        // Runs from 400 days before the epoch to 20000 days after it. The extra 5 hours in the 37
        // day step move the time of day along with the season. The poles are included because the
        // cosine of the latitude vanishes there, and a NaN would fail these comparisons.
        for (qint64 ms = -86400000LL * 400; ms < 86400000LL * 20000; ms += 86400000LL * 37 + 3600000 * 5 + 17) {
            for (double lat : {-90.0, -45.0, 0.0, 45.0, 90.0}) {
                const SunPosition p = IstiwaSunCalculator::sunPositionAtMs(ms, lat, 123.4);
                QVERIFY(p.azimuthDeg >= 0 && p.azimuthDeg < 360);
                QVERIFY(p.elevationDeg >= -90 && p.elevationDeg <= 90);
            }
        }
    }

    void beforeEpochUsesFlooredMilliseconds()
    {
        // -1 ms is one millisecond before midnight: the clock reads 23:59:59.999.
        const SunPosition before = IstiwaSunCalculator::sunPositionAtMs(-1, 0, 0);
        // Division that truncates would put -1 ms on day 0 with a negative time of day; flooring
        // gives day -1 and 86399999 ms. The sun hardly moves in one millisecond, so a wrong split
        // shows as a jump.
        const SunPosition after = IstiwaSunCalculator::sunPositionAtMs(0, 0, 0);
        QVERIFY(qAbs(before.elevationDeg - after.elevationDeg) < 0.01);
        QVERIFY(qAbs(before.azimuthDeg - after.azimuthDeg) < 0.05);
    }

    void norm360_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("expected");
        QTest::newRow("zero") << 0.0 << 0.0;
        QTest::newRow("full turn") << 360.0 << 0.0;
        QTest::newRow("negative") << -90.0 << 270.0;
        QTest::newRow("many turns") << 1085.5 << 5.5;
        // Three turns are added: -725 + 1080 = 355. A plain fmod would leave -5, outside the
        // range.
        QTest::newRow("many negative turns") << -725.0 << 355.0;
    }
    void norm360()
    {
        QFETCH(double, x);
        QFETCH(double, expected);
        QCOMPARE(IstiwaSunCalculator::_norm360(x), expected);
    }
};

QTEST_APPLESS_MAIN(TstIstiwaSunCalculator)
#include "tst_istiwa_sun_calculator.moc"
