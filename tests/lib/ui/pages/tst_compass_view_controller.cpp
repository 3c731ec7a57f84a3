#include "lib/ui/pages/compass_view_controller.h"
#include "tests/support/shell_fixture.h"
#include "runtime/testing/test_support.h"

#include <QSignalSpy>
#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {
struct Page : ShellFixture, CompassFeed, FoundState, DialDesigns {
    StreamController<CompassViewController::HeadingEvent> events;
    double bearing = 1.0;
    bool macca = false;
    int style = 1;
    int filterResets = 0;
    int tracked = 0;
    QList<QPair<bool, double>> maccaCalls;
    QList<int> designSent;
    bool sendFails = false;
    QiblaFoundGate gate;
    std::unique_ptr<CompassViewController> page;

    Subscription listen(std::function<void(const Reading&)> onReading, std::function<void(const QString&)>) override
    {
        return events.stream().listen(std::move(onReading));
    }
    double filterHeading(double v) override { return v; }
    void resetHeadingFilter() override { ++filterResets; }
    double declination() override { return 0.0; }
    std::optional<double> degreeOfQibla() override { return bearing; }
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
        page = std::make_unique<CompassViewController>();
        page->setCollaborators({this, &gate, this, this});
        page->start();
    }
    void heading(std::optional<double> h)
    {
        CompassViewController::HeadingEvent e;
        e.heading = h;
        e.trackAnomalies = [this] { ++tracked; };
        events.add(e);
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

    void degreeTextHasOneDecimal()
    {
        Page p;
        p.bearing = 151.634;
        p.page->rebuild();
        QCOMPARE(p.page->degreeText(), QStringLiteral("151.6°"));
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
        QVERIFY(logs.contains("design change not sent"));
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
