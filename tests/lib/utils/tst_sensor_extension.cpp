/*
 * Checks the angle, great-circle and distance helpers and the stateful signal filters against
 * fixed numbers. The table-driven tests come in pairs: a slot ending in _data fills the rows, and
 * Qt Test runs the slot of the same name once for each row. Computed angles are compared within a
 * tolerance, since trigonometry leaves rounding noise, while the shown bearing is compared as
 * text. The filter tests feed samples in time order to one filter object, because its verdict on a
 * sample depends on those before it.
 */
#include "lib/managers/location_manager.h"
#include "lib/utils/sensor_extension.h"
#include "lib/utils/signal_filters.h"

#include <QTest>
#include <cmath>

using namespace zenvoro;

class TestSensorExtension : public QObject {
    Q_OBJECT
private slots:
    // The signed difference is b minus a, folded into [-180, 180), and the unsigned one is its
    // magnitude. For 10 and 350 the raw 340 folds to -20, so a negative sign means that b lies
    // anticlockwise of a.
    void angleDifference_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("unsignedDiff");
        QTest::addColumn<double>("signedDiff");
        QTest::newRow("across north 350->10") << 350.0 << 10.0 << 20.0 << 20.0;
        QTest::newRow("across north 10->350") << 10.0 << 350.0 << 20.0 << -20.0;
        QTest::newRow("359 vs 1") << 359.0 << 1.0 << 2.0 << 2.0;
        QTest::newRow("1 vs 359") << 1.0 << 359.0 << 2.0 << -2.0;
        // Half a turn has no shorter way round. The range is closed at -180 and open at 180, so
        // swapping the two arguments does not change the sign: 0/180 and 180/0 both give -180.
        QTest::newRow("opposite 10/190") << 10.0 << 190.0 << 180.0 << -180.0;
        QTest::newRow("opposite 0/180") << 0.0 << 180.0 << 180.0 << -180.0;
        QTest::newRow("opposite 180/0") << 180.0 << 0.0 << 180.0 << -180.0;
        QTest::newRow("-180 vs 180 same direction") << -180.0 << 180.0 << 0.0 << 0.0;
        QTest::newRow("negative angles") << -30.0 << 30.0 << 60.0 << 60.0;
        // The raw difference is -719.5; two full turns have to be added to reach 0.5, so a single
        // correction by 360 would not be enough.
        QTest::newRow("several turns") << 720.0 << 0.5 << 0.5 << 0.5;
        QTest::newRow("-179 vs 179") << -179.0 << 179.0 << 2.0 << -2.0;
    }
    void angleDifference()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(double, unsignedDiff);
        QFETCH(double, signedDiff);
        QVERIFY(std::fabs(zenvoro::angleDifference(a, b) - unsignedDiff) < 1e-9);
        QVERIFY(std::fabs(zenvoro::signedAngleDifference(a, b) - signedDiff) < 1e-9);
        const double s = zenvoro::signedAngleDifference(a, b);
        // The tolerance above would also let through a value a hair below -180. This line pins the
        // half-open range itself.
        QVERIFY(s >= -180 && s < 180);
    }

    void lowPassHeading_data()
    {
        QTest::addColumn<bool>("hasPrevious");
        QTest::addColumn<double>("previous");
        QTest::addColumn<double>("heading");
        QTest::addColumn<double>("alpha");
        QTest::addColumn<double>("expected");
        // Without a previous value there is nothing to blend, so the heading is only folded into
        // [0, 360) and alpha has no effect. The 0.0 in the previous column is not passed on.
        QTest::newRow("first value wraps") << false << 0.0 << 370.0 << 0.5 << 10.0;
        QTest::newRow("first negative wraps") << false << 0.0 << -10.0 << 0.5 << 350.0;
        // A plain average of 350 and 10 would be 180, the opposite direction. Blending on the
        // circle gives 0.
        QTest::newRow("across north gives 0") << true << 350.0 << 10.0 << 0.5 << 0.0;
        QTest::newRow("0 and 90") << true << 0.0 << 90.0 << 0.5 << 45.0;
        // The two headings are blended as unit vectors weighted 0.8 and 0.2: the sines add to
        // 0.2921 and the cosines to 0.9164, whose angle is 17.681. A linear blend would give 18.
        QTest::newRow("circular, not linear") << true << 10.0 << 50.0 << 0.2 << 17.681;
        QTest::newRow("340 and 20 stays north") << true << 340.0 << 20.0 << 0.5 << 0.0;
    }
    void lowPassHeading()
    {
        QFETCH(bool, hasPrevious);
        QFETCH(double, previous);
        QFETCH(double, heading);
        QFETCH(double, alpha);
        QFETCH(double, expected);
        const double r = zenvoro::lowPassHeading(hasPrevious ? std::optional<double>(previous) : std::nullopt, heading, alpha);
        // Compared as angles, because a result expected at 0 may come out as 359.9999 through
        // rounding and still be right.
        QVERIFY2(zenvoro::angleDifference(r, expected) < 1e-3, qPrintable(QString::number(r)));
        QVERIFY(r >= 0 && r < 360);
    }

    void lowPassAcrossNorthNeverJumps()
    {
        // A device turning steadily through north: the filtered value moves
        // by small steps, never swinging round the dial.
        std::optional<double> f = 350.0;
        // The samples run from 352 to 378 and are folded by fmod, so 360 arrives as 0. With alpha
        // 0.5 the filtered value trails by about 2 degrees and moves at most about 2 per sample; a
        // linear blend of 356 and 0 would jump to 178.
        for (double h = 352; h < 380; h += 2) {
            const double next = zenvoro::lowPassHeading(f, std::fmod(h, 360), 0.5);
            QVERIFY(zenvoro::angleDifference(*f, next) < 5);
            f = next;
        }
    }

    void greatCircle()
    {
        // A quarter of the equator, from longitude 0 to 90; half way along is 45, still at
        // latitude 0.
        const GeoPoint mid = greatCircleInterpolate(0, 0, 0, 90, 0.5);
        QVERIFY(std::fabs(mid.latitude) < 1e-9);
        QVERIFY(std::fabs(mid.longitude - 45) < 1e-9);
        // With both ends equal the angle between them is zero, and the usual interpolation divides
        // by its sine. The point itself must come back at the start, inside and at the end, not
        // NaN.
        for (double f : {0.0, 0.3, 1.0}) {
            const GeoPoint same = greatCircleInterpolate(12.5, 33.0, 12.5, 33.0, f);
            QCOMPARE(same.latitude, 12.5);
            QCOMPARE(same.longitude, 33.0);
        }
        const auto pts = greatCirclePoints(51.5, -0.13, kKaabaPosition.latitude, kKaabaPosition.longitude);
        // 64 steps need 65 points, since both ends are included.
        QCOMPARE(pts.size(), 65);
        QVERIFY(std::fabs(pts.first().latitude - 51.5) < 1e-9 && std::fabs(pts.first().longitude + 0.13) < 1e-9);
        QVERIFY(std::fabs(pts.last().latitude - kKaabaPosition.latitude) < 1e-9);
        QVERIFY(std::fabs(pts.last().longitude - kKaabaPosition.longitude) < 1e-9);
    }

    // The qibla bearing from well-known places (published values).
    void bearingTable_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("bearing");
        QTest::newRow("equator at 0,0") << 0.0 << 0.0 << 58.5;
        QTest::newRow("New York") << 40.7128 << -74.0060 << 58.48;
        QTest::newRow("London") << 51.5074 << -0.1278 << 118.99;
        QTest::newRow("Jakarta") << -6.2088 << 106.8456 << 295.15;
        QTest::newRow("Sydney") << -33.8688 << 151.2093 << 277.50;
        QTest::newRow("Istanbul") << 41.0082 << 28.9784 << 151.62;
        QTest::newRow("Medina, almost due south") << 24.4672 << 39.6024 << 176.08;
        // From the goal to itself there is no direction; the row fixes the answer at 0 rather than
        // NaN.
        QTest::newRow("the Kaaba itself") << kKaabaPosition.latitude << kKaabaPosition.longitude << 0.0;
    }
    void bearingTable()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(double, bearing);
        const double b = initialBearing(lat, lon, kKaabaPosition.latitude, kKaabaPosition.longitude);
        // A plain subtraction, not an angular difference: 359.99 where 0 is expected fails here
        // although it is nearly the same direction.
        QVERIFY2(std::fabs(b - bearing) < 0.1, qPrintable(QString::number(b, 'f', 3)));
        QVERIFY(b >= 0 && b < 360);
    }

    // The shown bearing: tenths, rounded before the fold into [0, 360).
    void bearingText_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<QString>("text");
        QTest::newRow("Istanbul") << 151.634 << QStringLiteral("151.6\u00B0");
        QTest::newRow("rounds half up") << 151.65 << QStringLiteral("151.7\u00B0");
        QTest::newRow("north") << 0.0 << QStringLiteral("0.0\u00B0");
        QTest::newRow("just east of north") << 0.04 << QStringLiteral("0.0\u00B0");
        QTest::newRow("359.5 stays") << 359.5 << QStringLiteral("359.5\u00B0");
        QTest::newRow("359.94 stays") << 359.94 << QStringLiteral("359.9\u00B0");
        // Rounding gives 360.0, which then folds to 0.0. Folding first would keep 359.95, as it is
        // already in range, and rounding would then show 360.0.
        QTest::newRow("359.95 wraps") << 359.95 << QStringLiteral("0.0\u00B0");
        QTest::newRow("359.99 wraps") << 359.99 << QStringLiteral("0.0\u00B0");
        QTest::newRow("360 wraps") << 360.0 << QStringLiteral("0.0\u00B0");
        QTest::newRow("a full turn on") << 361.26 << QStringLiteral("1.3\u00B0");
        QTest::newRow("negative") << -0.5 << QStringLiteral("359.5\u00B0");
        // Rounds to zero before the fold, so neither a minus sign nor 360.0 may show.
        QTest::newRow("just west of north, negative") << -0.04 << QStringLiteral("0.0\u00B0");
        // The start lies almost on the goal's meridian, so the bearing is within a twentieth of a
        // degree of north. On whichever side it falls, the text has to read 0.0.
        QTest::newRow("10 N 39.83 E") << initialBearing(10, 39.83, kKaabaPosition.latitude, kKaabaPosition.longitude)
                                      << QStringLiteral("0.0\u00B0");
    }
    void bearingText()
    {
        QFETCH(double, degrees);
        QFETCH(QString, text);
        QCOMPARE(zenvoro::bearingText(degrees), text);
    }

    void bearingAtPolesAndAntipode()
    {
        // At the poles every way leads south (north); the formula measures
        // from the pole's meridian. Opposite the Kaaba every way is as good:
        // the result only has to be a usable angle.
        const double north = initialBearing(90, 0, kKaabaPosition.latitude, kKaabaPosition.longitude);
        // With the start on meridian 0, the bearing from the north pole is 180 minus the goal's
        // longitude; from the south pole it is that longitude itself.
        QVERIFY(std::fabs(north - (180 - kKaabaPosition.longitude)) < 1e-6);
        const double south = initialBearing(-90, 0, kKaabaPosition.latitude, kKaabaPosition.longitude);
        QVERIFY(std::fabs(south - kKaabaPosition.longitude) < 1e-6);
        const double anti = initialBearing(-kKaabaPosition.latitude, kKaabaPosition.longitude - 180,
                                           kKaabaPosition.latitude, kKaabaPosition.longitude);
        QVERIFY(std::isfinite(anti) && anti >= 0 && anti < 360);
    }

    void haversine()
    {
        // One degree of latitude on the 6,378,137 m sphere.
        QVERIFY(std::fabs(haversineDistance(0, 0, 1, 0) - 111319.49) < 0.5);
        // QCOMPARE allows doubles a relative error, which shrinks to nothing against 0, so only an
        // exact zero passes.
        QCOMPARE(haversineDistance(10, 10, 10, 10), 0.0);
    }

    // Spike filter with the map's parameters (1200 deg/s, 2 rejects, 25 deg, 300 ms).
    void spikeFilterRejectsFastTurnsThenMeasuresFromLastAccepted()
    {
        // The arguments are the accuracy, the time in milliseconds and the heading. An accepted
        // heading is returned; a rejected one gives nullopt and does not become the reference for
        // the next.
        HeadingSpikeFilter f;
        QCOMPARE(f.accept(10.0, 0, 10), std::optional<double>(10));
        QCOMPARE(f.accept(10.0, 100, 150), std::nullopt);                // 1400 deg/s
        QCOMPARE(f.accept(10.0, 200, 150), std::optional<double>(150));  // 700 deg/s from 10 over 200 ms
    }
    void spikeFilterBelievesThirdFastSample()
    {
        HeadingSpikeFilter f;
        f.accept(10.0, 0, 10);
        QCOMPARE(f.accept(10.0, 20, 170), std::nullopt);
        QCOMPARE(f.accept(10.0, 40, 172), std::nullopt);
        // From 10 the three samples turn at 8000, 4050 and about 2733 deg/s, all over the limit.
        // After two rejects in a row the third is taken as a real turn.
        QCOMPARE(f.accept(10.0, 60, 174), std::optional<double>(174));
        QCOMPARE(f.rejectCount(), 0);
        // Measured from 174 now.
        QCOMPARE(f.accept(10.0, 80, 175), std::optional<double>(175));
    }
    void spikeFilterRateLimitBoundary()
    {
        HeadingSpikeFilter f;
        f.accept(10.0, 0, 0);
        // 120 degrees in 100 ms is just at the limit, which is inclusive; the next step of 120.5
        // degrees is over it.
        QCOMPARE(f.accept(10.0, 100, 120), std::optional<double>(120)); // exactly 1200 deg/s passes
        QCOMPARE(f.accept(10.0, 200, 240.5), std::nullopt);              // 1205 deg/s does not
    }
    void spikeFilterRecoveringCompassMayJump_data()
    {
        QTest::addColumn<bool>("previousHasAccuracy");
        QTest::addColumn<double>("previousAccuracy");
        QTest::newRow("after 40") << true << 40.0;
        QTest::newRow("after absent") << false << 0.0;
        QTest::newRow("after negative") << true << -1.0;
    }
    void spikeFilterRecoveringCompassMayJump()
    {
        QFETCH(bool, previousHasAccuracy);
        QFETCH(double, previousAccuracy);
        HeadingSpikeFilter f;
        f.accept(previousHasAccuracy ? std::optional<double>(previousAccuracy) : std::nullopt, 0, 10);
        // Half a turn in 20 ms is 9000 deg/s, yet it passes: a previous accuracy that is above 25,
        // absent or negative makes the old heading no basis for judging the new one.
        QCOMPARE(f.accept(10.0, 20, 190), std::optional<double>(190));
    }
    void spikeFilterWindowAndSameTime()
    {
        HeadingSpikeFilter f;
        f.accept(10.0, 0, 10);
        QCOMPARE(f.accept(10.0, 301, 190), std::optional<double>(190)); // outside the window
        // No time has passed, so no rate can be formed and the half turn is accepted. The
        // reference is now 10 again, which makes the next step 170 degrees.
        QCOMPARE(f.accept(10.0, 301, 10), std::optional<double>(10));   // same time stamp
        QCOMPARE(f.accept(10.0, 400, 180), std::nullopt);                // 170 deg in 99 ms
        f.reset();
        QCOMPARE(f.accept(10.0, 401, 300), std::optional<double>(300));
    }

    void medianWindow()
    {
        MedianWindow w(7);
        for (double v : {5.0, 1.0, 9.0, 3.0, 7.0, 2.0})
            w.add(v);
        // Six samples of seven: a partly filled window gives no median.
        QVERIFY(!w.value());
        w.add(100.0);
        QCOMPARE(*w.value(), 5.0); // 1 2 3 5 7 9 100
        w.add(0.0);                // drops the oldest (5)
        QCOMPARE(*w.value(), 3.0); // 0 1 2 3 7 9 100
        w.reset();
        QVERIFY(!w.value());
    }

    void sustainedBoolFlipsAfterFourOpposites()
    {
        // The state starts as false, and update() returns the state after the sample has been
        // counted.
        SustainedBool s(4);
        QVERIFY(!s.update(true));
        QVERIFY(!s.update(true));
        // This sample equals the current state and so sets the run back to zero. Without that, the
        // second true after it would be the fourth and would flip the state too early.
        QVERIFY(!s.update(false)); // run broken
        QVERIFY(!s.update(true));
        QVERIFY(!s.update(true));
        QVERIFY(!s.update(true));
        QVERIFY(s.update(true));
        QVERIFY(s.value());
        // Going back to false takes four opposites in a row as well.
        QVERIFY(!s.update(false));
        QVERIFY(!s.update(false));
        QVERIFY(!s.update(false));
        QVERIFY(s.update(false));
        QVERIFY(!s.value());
    }
};

// Runs the slots under a QCoreApplication, with no display. The moc include after it is needed
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSensorExtension)
#include "tst_sensor_extension.moc"
