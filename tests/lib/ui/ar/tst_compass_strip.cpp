// The compass strip: ticks and labels across north, the Kaaba marker and its
// clamp, the glow, the unwrapped heading and its easing, the halo pulse.
#include "lib/generated/tr.h"
#include "lib/ui/organisms/ar/qibla_compass_strip.h"
#include "runtime/fake_clock.h"
#include "runtime/testing/qml_harness.h"

#include <QTest>

using namespace zenvoro;

namespace {
// The pointer leads into the caller's list, so that list must outlive it. Null means the strip
// drew no tick at that bearing, which the tests use to check its outer limits.
const StripTick* tickAt(const QList<StripTick>& ticks, int bearing)
{
    for (const StripTick& t : ticks)
        if (t.bearing == bearing)
            return &t;
    return nullptr;
}
// The camera view's reading as the top indicator sees it: every value behind
// one change signal, as the view's state object has them.
class Reading : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasReading MEMBER hasReading NOTIFY readingChanged)
    Q_PROPERTY(double heading MEMBER heading NOTIFY readingChanged)
    Q_PROPERTY(double qiblaBearing MEMBER qiblaBearing NOTIFY readingChanged)
    Q_PROPERTY(bool aligned MEMBER aligned NOTIFY readingChanged)
    Q_PROPERTY(int pillKind MEMBER pillKind NOTIFY readingChanged)
    Q_PROPERTY(QString pillText MEMBER pillText NOTIFY readingChanged)
public:
    bool hasReading = false;
    double heading = 0;
    double qiblaBearing = 151;
    bool aligned = false;
    int pillKind = 0;
    QString pillText;
signals:
    // Setting a field from C++ emits nothing by itself. The test therefore writes all the new
    // values first and emits once, so no binding sees a new flag with an old heading.
    void readingChanged();
};
} // namespace

// The geometry is checked first through static functions on a 390 by 116 strip, then the item on a
// fake clock, and last the same item inside its QML parent.
class TestCompassStrip : public QObject {
    Q_OBJECT
private slots:
    void ticksAroundNorth()
    {
        const QSizeF s(390, 116);
        const auto ticks = QiblaCompassStripGeometry::ticks(s, 0);
        // The heading sits at the centre, 390 / 2 = 195. The other ticks follow at 3.25 px per
        // degree: 45 degrees is 146.25 px, which gives 341.25.
        QCOMPARE(tickAt(ticks, 0)->x, 195.0);
        QCOMPARE(tickAt(ticks, 0)->label, QStringLiteral("N"));
        QVERIFY(tickAt(ticks, 0)->major);
        QVERIFY(!tickAt(ticks, 90)); // beyond 66
        QCOMPARE(tickAt(ticks, 45)->x, 341.25);
        QCOMPARE(tickAt(ticks, 45)->label, QStringLiteral("45"));
        // 345 counts as 15 degrees left of north, not 345 right of it: 195 - 15 * 3.25 = 146.25.
        QCOMPARE(tickAt(ticks, 345)->x, 146.25);
        QVERIFY(!tickAt(ticks, 345)->labelled);
        QCOMPARE(tickAt(ticks, 15)->x, 243.75);
        QCOMPARE(tickAt(ticks, 315)->x, 195.0 - 45 * 3.25);
        // Across north from the other side: heading 350 puts N 10 degrees right.
        const auto west = QiblaCompassStripGeometry::ticks(s, 350);
        QCOMPARE(tickAt(west, 0)->x, 195.0 + 10 * 3.25);
        QCOMPARE(tickAt(west, 315)->label, QStringLiteral("315"));
        QVERIFY(!tickAt(west, 270)); // 80 away
        // 285 is 65 degrees left of 350, just inside the limit of 66.
        QVERIFY(tickAt(west, 285));
        QVERIFY(!tickAt(west, 60)); // 70 away
    }

    void marker_data()
    {
        QTest::addColumn<double>("heading");
        QTest::addColumn<double>("qibla");
        QTest::addColumn<double>("x");
        // 30 degrees move the marker 130 px, about 4.33 px per degree, so it does not share the
        // 3.25 scale of the ticks.
        QTest::newRow("diff 30") << 10.0 << 40.0 << 325.0;
        // At that rate 60 degrees would be 260 px and off the strip, so the offset stops at
        // 159.19.
        QTest::newRow("clamped right") << 10.0 << 70.0 << 195.0 + 159.19;
        // From 10 to 300 the short way is 70 degrees left, so the marker is held at the left end
        // and not the right.
        QTest::newRow("clamped left across north") << 10.0 << 300.0 << 195.0 - 159.19;
        QTest::newRow("ahead") << 151.6 << 151.6 << 195.0;
    }
    void marker()
    {
        QFETCH(double, heading);
        QFETCH(double, qibla);
        QFETCH(double, x);
        const StripMarkerGeom m = QiblaCompassStripGeometry::marker(QSizeF(390, 116), heading, qibla);
        QVERIFY2(std::abs(m.center.x() - x) < 0.01, qPrintable(QString::number(m.center.x())));
        QVERIFY(std::abs(m.width - 51.16) < 0.01);
        // Without a heading there is no difference to draw, and the marker rests at the centre
        // whatever the bearing.
        QCOMPARE(QiblaCompassStripGeometry::marker(QSizeF(390, 116), std::nullopt, qibla).center.x(), 195.0);
    }

    void glow()
    {
        // The glow fades with distance: 30 degrees off gives half and 60 gives none. Being aligned
        // forces it to full, but a missing heading beats even that and gives 0.
        QCOMPARE(QiblaCompassStripGeometry::glow(10.0, 40.0, false), 0.5);
        QCOMPARE(QiblaCompassStripGeometry::glow(10.0, 70.0, false), 0.0);
        QCOMPARE(QiblaCompassStripGeometry::glow(10.0, 70.0, true), 1.0);
        QCOMPARE(QiblaCompassStripGeometry::glow(std::nullopt, 70.0, true), 0.0);
    }

    void unwrapTakesTheShortWay()
    {
        QCOMPARE(QiblaCompassStripGeometry::unwrap(std::nullopt, 350), 350.0);
        // The result may leave the range 0 to 360. From 350 to 10 is 20 degrees on, so 370; easing
        // towards a plain 10 would turn the tape 340 degrees backwards.
        QCOMPARE(QiblaCompassStripGeometry::unwrap(350.0, 10), 370.0);
        QCOMPARE(QiblaCompassStripGeometry::unwrap(359.0, 1), 361.0);
        QCOMPARE(QiblaCompassStripGeometry::unwrap(361.0, 340), 340.0);
    }

    void itemEasesAndPulses()
    {
        // The clock is declared before the strip, so it is in place when the strip is built and is
        // still there when the strip is destroyed.
        FakeClockScope clock;
        QiblaCompassStripItem strip;
        strip.setSize(QSizeF(390, 116));
        strip.setQiblaBearing(5);
        QVERIFY(!strip.shownHeading()); // absent until the first heading
        strip.setHeadingValue(QVariant());
        QVERIFY(!strip.shownHeading());
        strip.setHeading(350);
        QCOMPARE(*strip.shownHeading(), 350.0); // taken unchanged, no easing in
        strip.setHeading(10);
        QCOMPARE(*strip.unwrappedHeading(), 370.0);
        clock.clock.advance(140);
        const double mid = *strip.shownHeading();
        QVERIFY2(mid > 360 && mid < 370, qPrintable(QString::number(mid))); // ease-out: past halfway at half time
        // After 340 ms the ease is over and rests on the unwrapped 370, not folded back to 10.
        clock.clock.advance(200);
        QCOMPARE(*strip.shownHeading(), 370.0);

        QVERIFY(!strip.pulsing());
        strip.setAligned(true);
        QVERIFY(strip.pulsing());
        // The pulse reaches half at 700 ms and is at half again at 2100 ms, which fits a rise of
        // 1400 ms and an equal fall.
        clock.clock.advance(700);
        QVERIFY(std::abs(strip.pulseValue() - 0.5) < 0.02);
        clock.clock.advance(1400);
        QVERIFY(std::abs(strip.pulseValue() - 0.5) < 0.02); // on its way back
        strip.setAligned(false);
        QVERIFY(!strip.pulsing());
        // The pulse drops to 0 at once when alignment is lost; the clock has not moved since.
        QCOMPARE(strip.pulseValue(), 0.0);
    }

    // In the camera view's top indicator, the first reading of a visit shows
    // its heading at once: the tape does not spin in from north.
    void firstReadingInTheIndicatorDoesNotSpinIn()
    {
        FakeClockScope clock;
        testing::QmlHarness qml;
        Tr::install(qml.engine());
        Reading reading;
        qml.setContextObject(QStringLiteral("screenUtil"), nullptr);
        qml.setContextObject(QStringLiteral("reading"), &reading);
        QQuickItem* top = qml.load(QUrl(QStringLiteral("qrc:/ui/organisms/ar/ArTopIndicator.qml")), QSize(390, 300));
        QVERIFY2(top, qPrintable(qml.errors()));
        top->setProperty("viewState", QVariant::fromValue<QObject*>(&reading));
        auto* strip = qobject_cast<QiblaCompassStripItem*>(qml.find(QStringLiteral("arCompassStrip")));
        QVERIFY(strip);
        // The reading object already holds a heading of 0 here. Only its flag says there is no
        // reading, and if the strip took that 0 as its first heading, 200 would ease in from
        // north.
        QVERIFY(!strip->shownHeading());
        reading.hasReading = true;
        reading.heading = 200;
        emit reading.readingChanged();
        QVERIFY(strip->shownHeading());
        QCOMPARE(*strip->shownHeading(), 200.0);
        // A second look after 100 ms shows that no ease was started in the background.
        clock.clock.advance(100);
        QCOMPARE(*strip->shownHeading(), 200.0);
    }
};

// The items and the QML scene need a GUI application, which this macro creates when the widgets or
// GUI module is in use.
QTEST_MAIN(TestCompassStrip)
#include "tst_compass_strip.moc"
