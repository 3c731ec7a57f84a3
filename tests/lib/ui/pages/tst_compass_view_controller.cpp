#include "lib/managers/macca_found.h"
#include "lib/ui/pages/compass_view_controller.h"
#include "tests/support/compass_fixture.h"
#include "tests/support/shell_fixture.h"
#include "runtime/testing/test_support.h"

#include <QSignalSpy>
#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {
struct Page : ShellFixture, CompassFeed, FoundState, DialDesigns {
    StreamController<CompassViewController::HeadingEvent> events;
    StreamController<bool> positionChanges;
    std::optional<double> bearing = 1.0;
    bool macca = false;
    int style = 1;
    int filterResets = 0;
    int tracked = 0;
    QList<QPair<bool, double>> maccaCalls;
    QList<int> designSent;
    bool sendFails = false;
    QiblaFoundGate gate;
    std::unique_ptr<CompassViewController> page;

    std::optional<QString> sensorError; // came before the page listened
    Subscription listen(std::function<void(const Reading&)> onReading, std::function<void(const QString&)> onError) override
    {
        return events.stream().listen(std::move(onReading), [onError](const StreamError& e) { onError(e.message); });
    }
    std::optional<QString> currentError() override { return sensorError; }
    double filterHeading(double v) override { return v; }
    void resetHeadingFilter() override { ++filterResets; }
    double declination() override { return 0.0; }
    std::optional<double> degreeOfQibla() override { return bearing; }
    Subscription listenPosition(std::function<void()> onChange) override
    {
        return positionChanges.stream().listen([onChange](bool) { onChange(); });
    }
    void moveTo(std::optional<double> newBearing)
    {
        bearing = newBearing;
        positionChanges.add(true);
    }
    bool isFound(bool f, double peak) override
    {
        maccaCalls.append({f, peak});
        const bool changed = f != macca;
        macca = f;
        return changed && f;
    }
    bool found() override { return macca; }
    int compassStyle() override { return style; }
    Task<void> changeCompassUi(int i) override
    {
        designSent << i;
        style = i;
        if (sendFails)
            throw std::runtime_error("host missing");
        co_return;
    }

    Page()
    {
        AppManager::instance().seedCurrentIndex(1);
        build();
    }
    // The page built (again): its first visit.
    void build()
    {
        page = std::make_unique<CompassViewController>();
        page->setCollaborators({this, &gate, this, this});
        page->start();
    }
    void sensorFails(const QString& text) { events.addError(StreamError{QStringLiteral("sensor_failure"), text}); }
    void heading(std::optional<double> h)
    {
        CompassViewController::HeadingEvent e;
        e.heading = h;
        e.trackAnomalies = [this] { ++tracked; };
        events.add(e);
    }
};
// The page on the app's found state, its gate attached to it as the app
// root attaches it. A sensor failure reaches the found state first (the
// location manager tells it before the error goes out on the stream), then
// the page.
struct OnAppFoundState : FoundState {
    Page& p;
    FakeHaptics haptics;
    MaccaFound state;
    Subscription link;
    explicit OnAppFoundState(Page& page) : p(page)
    {
        p.host.provide<HapticsPlatform>(&haptics);
        link = state.attachGate(p.gate);
        p.page->setCollaborators({&p, &p.gate, this, &p});
    }
    bool isFound(bool f, double peak) override { return state.isFound(f, peak); }
    bool found() override { return state.found(); }
    void sensorFails()
    {
        state.headingLost();
        p.sensorFails(QStringLiteral("sensor gone"));
    }
};
} // namespace

class TestCompassViewController : public QObject {
    Q_OBJECT
private slots:
    // 359 and 1 are 2 degrees apart: the arrow lights before the found state.
    void arrowActiveAcrossNorthBeforeFound()
    {
        Page p;
        p.bearing = 1;
        p.page->rebuild();
        p.heading(359);
        QVERIFY(!p.page->found());
        QVERIFY(p.page->arrowActive());
        QVERIFY(p.page->arrowSource().toString().endsWith("compass2-arrow-active.png"));
        p.heading(5); // 4 degrees: above 0.05 rad
        QVERIFY(!p.page->arrowActive());
        QVERIFY(p.page->arrowSource().toString().endsWith("compass2-arrow.png"));
    }

    // A compass held still sends the same heading over and over: the page is
    // told nothing, so nothing on screen changes and no frame is drawn. A
    // move tells the dial only; the arrow hears of it when it lights.
    void stillHeadingNotifiesNothing()
    {
        Page p;
        p.bearing = 90;
        p.page->rebuild();
        p.heading(40);
        p.frame();
        QSignalSpy dial(p.page.get(), &CompassViewController::dialChanged);
        QSignalSpy rest(p.page.get(), &CompassViewController::headingChanged);
        QSignalSpy design(p.page.get(), &CompassViewController::designChanged);
        for (int i = 0; i < 50; ++i) {
            p.heading(40);
            p.frame();
        }
        QCOMPARE(dial.count(), 0);
        QCOMPARE(rest.count(), 0);
        QCOMPARE(design.count(), 0);
        QCOMPARE(p.tracked, 51); // every sample still reaches the anomaly tracker

        p.heading(41);
        p.frame();
        QCOMPARE(dial.count(), 1);
        QCOMPARE(rest.count(), 0);
        p.heading(90); // at the qibla: the arrow lights
        QCOMPARE(rest.count(), 1);
        QVERIFY(p.page->arrowActive());
        p.frame(); // found after the frame: the notice shows
        QVERIFY(p.page->found());
        QCOMPARE(rest.count(), 2);
        p.heading(90);
        p.frame();
        QCOMPARE(dial.count(), 2);
        QCOMPARE(rest.count(), 2);
    }

    void negativeHeadingDrawnAsPositive()
    {
        Page p;
        p.heading(-10);
        QCOMPARE(p.page->heading(), 350.0);
        QCOMPARE(p.page->dialRotation(), -350.0);
    }

    void eventWithoutHeadingDrawsZeroAndIsStillTracked()
    {
        Page p;
        p.heading(120);
        p.heading(std::nullopt);
        QCOMPARE(p.page->heading(), 0.0);
        p.frame();
        QCOMPARE(p.tracked, 2);
        QCOMPARE(p.maccaCalls.size(), 1); // only the event with a heading was evaluated
    }

    void foundStateChangesOnlyAfterTheFrame()
    {
        Page p;
        p.heading(13); // 12 degrees off: the gate's peak
        p.frame();
        p.maccaCalls.clear();
        p.heading(1);
        QVERIFY(p.maccaCalls.isEmpty());
        QVERIFY(!p.page->found());
        p.frame();
        QCOMPARE(p.maccaCalls.size(), 1);
        QCOMPARE(p.maccaCalls.first().second, 12.0);
        QVERIFY(p.page->found());
        QCOMPARE(p.gate.peakDelta, 0.0); // it vibrated: the gate's peak is reset
    }

    void hiddenPageOnlyResetsTheFilter()
    {
        Page p;
        AppManager::instance().seedCurrentIndex(0);
        p.heading(1);
        p.frame();
        QCOMPARE(p.filterResets, 1);
        QVERIFY(p.maccaCalls.isEmpty());
        QCOMPARE(p.tracked, 0);
    }

    void streamErrorShowsTextUntilNextEvent()
    {
        Page p;
        p.page->onError("sensor gone");
        QVERIFY(p.page->hasError());
        QCOMPARE(p.page->errorText(), QStringLiteral("Error reading heading: sensor gone"));
        p.heading(10);
        QVERIFY(!p.page->hasError());
    }

    // A sensor error ends "found" at once on the page and in the app-wide
    // state; the next reading decides afresh, so a heading only within the
    // margin a found direction keeps is not found again.
    void sensorErrorEndsFoundUntilANewReadingDecides()
    {
        Page p;
        OnAppFoundState app(p);
        p.heading(13);
        p.frame();
        p.heading(1);
        p.frame();
        QVERIFY(p.page->found() && p.page->arrowActive());
        QSignalSpy rest(p.page.get(), &CompassViewController::headingChanged);
        app.sensorFails();
        QVERIFY(!p.page->found());
        QVERIFY(!p.page->arrowActive());
        QVERIFY(rest.count() > 0);
        QVERIFY(!app.state.found());
        p.frame();
        QVERIFY(!app.state.found());
        p.heading(5); // 4 degrees off: kept while found, not enough to enter
        p.frame();
        QVERIFY(!p.page->hasError());
        QVERIFY(!p.page->found());
        p.heading(2);
        p.frame();
        QVERIFY(p.page->found());
    }

    // The app-wide state changes after the frame. A reading that enters
    // found and a sensor error before that frame: the reading's verdict
    // went with the failure, so nothing pulses and nothing is sent; the
    // next reading after the error decides, before that frame or later.
    void readingThatEntersFoundAndAnErrorInOneFrame_data()
    {
        QTest::addColumn<std::optional<double>>("nextInFrame"); // a reading after the error, same frame
        QTest::addColumn<bool>("found");
        QTest::newRow("nothing after the error") << std::optional<double>() << false;
        QTest::newRow("4 off after the error") << std::optional<double>(5) << false;
        QTest::newRow("on the qibla after the error") << std::optional<double>(1) << true;
    }
    void readingThatEntersFoundAndAnErrorInOneFrame()
    {
        QFETCH(std::optional<double>, nextInFrame);
        QFETCH(bool, found);
        Page p;
        OnAppFoundState app(p);
        p.heading(40);
        p.frame();
        p.heading(1); // enters the gate
        app.sensorFails();
        if (nextInFrame)
            p.heading(*nextInFrame);
        p.frame();
        QCOMPARE(app.state.found(), found);
        QCOMPARE(p.page->found(), found);
        QCOMPARE(app.haptics.vibrations, found ? 1 : 0);
        QCOMPARE(p.analytics.count(QStringLiteral("qibla_found")), found ? 1 : 0);
    }

    // The sensor's error stands until its next reading, whichever page was
    // shown when it came: one that came while another page was shown, or
    // before the page was first built, shows when the page does.
    void errorStandsUntilTheNextReadingWhateverPageShows()
    {
        Page p;
        p.heading(10);
        AppManager::instance().seedCurrentIndex(0);
        p.sensorFails(QStringLiteral("sensor gone"));
        AppManager::instance().seedCurrentIndex(1);
        QVERIFY(p.page->hasError());
        QCOMPARE(p.page->errorText(), QStringLiteral("Error reading heading: sensor gone"));
        p.heading(20);
        QVERIFY(!p.page->hasError());

        AppManager::instance().seedCurrentIndex(0);
        p.sensorFails(QStringLiteral("sensor gone"));
        p.heading(30); // read again while hidden: the error is over
        AppManager::instance().seedCurrentIndex(1);
        QVERIFY(!p.page->hasError());

        p.sensorError = QStringLiteral("sensor gone");
        p.build();
        QVERIFY(p.page->hasError());
        QCOMPARE(p.page->errorText(), QStringLiteral("Error reading heading: sensor gone"));
    }

    // Without a heading (no compass sends any, or a reading comes without
    // one) the phone faces nothing: the arrow stays unlit, even with the
    // qibla due north where the dial stands.
    void withoutHeadingTheArrowIsUnlit()
    {
        Page p;
        p.bearing = 0.5;
        p.page->rebuild();
        QVERIFY(!p.page->arrowActive());
        p.heading(0.2);
        QVERIFY(p.page->arrowActive());
        p.heading(std::nullopt);
        QVERIFY(!p.page->arrowActive());
    }

    // Before a fix or a stored position the position is the Kaaba's own:
    // pointing north must not count as pointing at the qibla.
    void withoutPositionNothingIsFound()
    {
        Page p;
        p.moveTo(std::nullopt);
        QVERIFY(!p.page->hasPosition());
        QCOMPARE(p.page->degreeText(), QString());
        for (double h : {0.0, 0.5, 359.8}) {
            p.heading(h);
            p.frame();
            QCOMPARE(p.page->heading(), h); // the dial still turns
        }
        QVERIFY(p.maccaCalls.isEmpty());
        QVERIFY(!p.page->arrowActive());
        QVERIFY(!p.page->found());
        QCOMPARE(p.tracked, 3); // health tracking goes on
    }

    // The bearing follows the position without a rebuild of the page: the
    // degree text, the Kaaba mark and the found gate all take the new one.
    void bearingFollowsThePosition()
    {
        Page p;
        p.moveTo(std::nullopt);
        QSignalSpy spy(p.page.get(), &CompassViewController::designChanged);
        p.moveTo(151.62); // first fix, Istanbul
        QVERIFY(spy.count() >= 1);
        QVERIFY(p.page->hasPosition());
        QCOMPARE(p.page->degreeText(), QStringLiteral("151.6°"));
        QCOMPARE(p.page->qiblaBearing(), 151.62);
        p.heading(151.6);
        p.frame();
        QVERIFY(p.page->found());
        p.moveTo(295.16); // a journey to Jakarta
        QCOMPARE(p.page->degreeText(), QStringLiteral("295.2°"));
        p.heading(151.6);
        p.frame();
        QVERIFY(!p.page->found());
        p.heading(295.1);
        p.frame();
        QVERIFY(p.page->found());
        // A notification that changes nothing is no rebuild.
        spy.clear();
        p.moveTo(295.16);
        QCOMPARE(spy.count(), 0);
    }

    void degreeTextHasOneDecimal()
    {
        Page p;
        p.bearing = 151.634;
        p.page->rebuild();
        QCOMPARE(p.page->degreeText(), QStringLiteral("151.6°"));
    }

    // Just west of north the bearing reads 0.0, as it does just east of it.
    void degreeTextWrapsAtNorth_data()
    {
        QTest::addColumn<double>("bearing");
        QTest::addColumn<QString>("text");
        QTest::newRow("359.94") << 359.94 << QStringLiteral("359.9°");
        QTest::newRow("359.95") << 359.95 << QStringLiteral("0.0°");
        QTest::newRow("359.98, at 10 N 39.83 E") << 359.98 << QStringLiteral("0.0°");
        QTest::newRow("0.04") << 0.04 << QStringLiteral("0.0°");
    }
    void degreeTextWrapsAtNorth()
    {
        QFETCH(double, bearing);
        QFETCH(QString, text);
        Page p;
        p.bearing = bearing;
        p.page->rebuild();
        QCOMPARE(p.page->degreeText(), text);
    }

    void reselectingTheSameDesignDoesNothing()
    {
        Page p;
        QSignalSpy spy(p.page.get(), &CompassViewController::designChanged);
        p.page->selectDesign(1);
        QVERIFY(p.designSent.isEmpty());
        QCOMPARE(spy.count(), 0);
    }

    void newDesignSwitchesAndAHostFailureIsOnlyLogged()
    {
        Page p;
        LogCapture logs;
        p.sendFails = true;
        p.page->selectDesign(4);
        QCOMPARE(p.designSent, QList<int>{4});
        QCOMPARE(p.page->design(), 4);
        QVERIFY(p.page->dialSource().toString().endsWith("compass/compass5.png"));
        QVERIFY(logs.noted("design change not sent"));
    }

    void fixedColoursForDesignsOneAndThree_data()
    {
        QTest::addColumn<int>("design");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<QColor>("background");
        QTest::newRow("design 1") << 1 << true << QColor::fromRgba(0xFF444444);
        QTest::newRow("design 3") << 3 << true << QColor::fromRgba(0xFF5F3C20);
        QTest::newRow("design 0") << 0 << false << QColor(Qt::transparent);
    }
    void fixedColoursForDesignsOneAndThree()
    {
        QFETCH(int, design);
        QFETCH(bool, fixed);
        QFETCH(QColor, background);
        Page p;
        p.style = design;
        p.page->rebuild();
        QCOMPARE(p.page->hasFixedColors(), fixed);
        QCOMPARE(p.page->fixedBackground(), background);
    }

    void outOfRangeDesignIgnored()
    {
        Page p;
        p.page->selectDesign(9);
        p.page->selectDesign(-1);
        QVERIFY(p.designSent.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCompassViewController)
#include "tst_compass_view_controller.moc"
