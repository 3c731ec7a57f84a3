// The root screen: which screen shows when, what each appearance does, the
// bounded alternation with the phone wait, the debug taps, and the QML.
#include "runtime/fake_clock.h"
#include "runtime/testing/qml_harness.h"
#include "runtime/testing/test_support.h"
#include "tests/watch/watch_fakes.h"
#include "watch/content_view.h"
#include "watch/dial/dial_image_provider.h"
#include "watch/watch_keys.h"

#include <QTest>
#include <cmath>

using namespace zenvoro;
using namespace zenvoro::watch;
using namespace zenvoro::watch::testing;
using Screen = ContentView::Screen;

namespace {
// Members are destroyed in reverse order, so the view goes first, while the clock, the suite and
// the fakes it was given by reference or pointer are still alive. Keep the view last.
struct Fixture {
    FakeClockScope clock;
    SuiteScope suite;
    FakeLocationService locations;
    FakeHaptics haptics;
    FakeSession session;
    std::unique_ptr<ContentView> view;
    explicit Fixture(AuthorizationStatus status = AuthorizationStatus::AuthorizedWhenInUse, bool reachable = false)
    {
        // Status and reachability are set before the view is built, so that its construction
        // already meets them.
        locations.initialStatus = status;
        session.reachable = reachable;
        view = std::make_unique<ContentView>(locations, &haptics, &session);
    }
    // Heading and field samples go to manager 0, authorization changes to manager 1. A change in
    // the order in which the view gets its managers would make tests drive the wrong one.
    FakeLocationManager& compassLm() { return *locations.manager(0); }
    FakeLocationManager& permissionLm() { return *locations.manager(1); }
};

// The root view loaded in a window of the watch's size.
struct WatchFace {
    zenvoro::testing::QmlHarness harness;
    explicit WatchFace(Fixture& f)
    {
        // The engine takes ownership of the provider, so nothing deletes it here. It is added
        // before the load, as are the context objects, because bindings and image addresses are
        // resolved while the QML loads.
        harness.engine().addImageProvider(QStringLiteral("dial"), new DialImageProvider);
        harness.setContextObject(QStringLiteral("contentView"), f.view.get());
        harness.setContextObject(QStringLiteral("device"), nullptr);
        harness.setContextObject(QStringLiteral("haptics"), nullptr);
        QVERIFY2(harness.load(QUrl(QStringLiteral("qrc:/watch/ui/ContentView.qml")), QSize(208, 248)), qPrintable(harness.errors()));
    }
};
} // namespace

// Two kinds of time meet here. The model's delays run on the fake clock and pass only when a test
// advances it; slides, page turns and image loading run in real time, so they are awaited with the
// QTRY macros.
class TstContentView : public QObject {
    Q_OBJECT
private slots:
    // Permission is granted from the start and the phone is out of reach, so only the 3000 ms
    // delay holds the spinner: it is still there at 2999 and gone one millisecond later.
    void startupSpinnerStaysThreeSeconds()
    {
        Fixture f;
        f.view->appear();
        QCOMPARE(f.view->screen(), Screen::Loading);
        QVERIFY(f.view->locationPermissionManager().isLocationPermissionGranted());
        f.clock.clock.advance(2999);
        QCOMPARE(f.view->screen(), Screen::Loading);
        f.clock.clock.advance(1);
        QCOMPARE(f.view->screen(), Screen::CompassPages);
    }

    // The card has to wait for the start-up delay, but the grant brings the pages with no further
    // advance of the clock, so the view must follow the authorization change itself. Reaching the
    // pages by way of the card still counts as one opening of the app.
    void permissionCardUntilGranted()
    {
        Fixture f(AuthorizationStatus::NotDetermined);
        f.view->appear();
        f.clock.clock.advance(3000);
        QCOMPARE(f.view->screen(), Screen::PermissionCard);
        QVERIFY(f.permissionLm().authorizationRequests >= 1);
        f.permissionLm().changeAuthorization(AuthorizationStatus::AuthorizedWhenInUse);
        QCOMPARE(f.view->screen(), Screen::CompassPages);
        QCOMPARE(WatchEventLog::appOpenCount(), 1);
    }

    // The question sent on activation is still open when the start-up delay ends at 3000 ms, which
    // is why the wait comes before the pages here.
    void pagesAndWaitAlternateBoundedly()
    {
        // The phone is reachable and keeps answering the design the watch
        // shows: the pages may give way to the wait spinner, but not for ever.
        Fixture f(AuthorizationStatus::AuthorizedWhenInUse, true);
        f.view->appear();
        f.session.completeActivation(); // first request
        QCOMPARE(f.session.designRequests(), 1);
        f.clock.clock.advance(3000);
        QCOMPARE(f.view->screen(), Screen::PhoneWait);
        int appearances = 0;
        connect(f.view.get(), &ContentView::screenAppeared, this, [&](Screen s) {
            if (s == Screen::CompassPages)
                ++appearances;
        });
        for (int i = 0; i < 10; ++i) {
            // The wait is answered whenever it shows. If the pages' appearance could always ask
            // again, each round would bring the wait back, and ten rounds are enough to expose
            // that.
            if (f.view->screen() == Screen::PhoneWait)
                f.session.answerDesign(0);
            f.clock.clock.advance(100);
        }
        QCOMPARE(f.view->screen(), Screen::CompassPages);
        // Two allows for the question on activation and at most one more from the pages appearing.
        // An endless alternation would add about one per round.
        QVERIFY2(f.session.designRequests() <= 2, qPrintable(QString::number(f.session.designRequests())));
        QCOMPARE(appearances, 1);
        QCOMPARE(WatchEventLog::appOpenCount(), 1);
        // Coming back from the wait must not be logged as another opening, so one stored entry
        // with the count prefix is expected, in step with the counter.
        QCOMPARE(WatchEventLog::storedEvents().filter(kEventAppCountPrefix).size(), 1);
    }

    // Once the pages are up, the watch asking the phone again (it changed its
    // design, or its app came back) leaves them on screen: an answer with
    // the design shown is no new appearance and does nothing at all, one
    // with another design turns the page.
    void pagesStayWhileTheWatchAsksAgain_data()
    {
        QTest::addColumn<bool>("reachability");
        QTest::addColumn<int>("answer");
        QTest::newRow("design changes, answered with the design shown") << false << 0;
        QTest::newRow("the phone's app comes back, answered with the design shown") << true << 0;
        QTest::newRow("design changes, answered with another") << false << 5;
    }
    void pagesStayWhileTheWatchAsksAgain()
    {
        QFETCH(bool, reachability);
        QFETCH(int, answer);
        Fixture f(AuthorizationStatus::AuthorizedWhenInUse, true);
        f.view->appear();
        f.session.completeActivation();
        // Answered before the start-up delay is over, so the view goes from the spinner straight
        // to the pages. The answer 0 also leaves the watch following the phone, which the repeated
        // questions below depend on.
        f.session.answerDesign(0);
        f.clock.clock.advance(3000);
        QCOMPARE(f.view->screen(), Screen::CompassPages);
        QList<Screen> shown;
        connect(f.view.get(), &ContentView::screenAppeared, this, [&](Screen s) { shown << s; });
        const int requestsBefore = f.session.designRequests();
        const int sentBefore = int(f.session.sent.size());
        const QStringList storedBefore = WatchEventLog::storedEvents();
        const QString suiteBefore = fileWriteStamp(f.suite.suite().filePath());
        // The first answer has already stored a design, so the file must exist by now. Two empty
        // stamps would compare equal below and prove nothing.
        QVERIFY(!suiteBefore.isEmpty());
        QCborMap changed;
        changed.insert(QStringLiteral("compassChanged"), answer);
        constexpr int kTimes = 5;
        for (int i = 0; i < kTimes; ++i) {
            if (reachability) {
                f.session.setReachable(false);
                f.session.setReachable(true);
            } else {
                f.session.receive(changed);
            }
            // Checked between question and answer, the moment when an open question could bring
            // the wait spinner back.
            QCOMPARE(f.view->screen(), Screen::CompassPages);
            f.session.answerDesign(answer);
            QCOMPARE(f.view->screen(), Screen::CompassPages);
            QCOMPARE(f.view->compassManager().selectedCompass(), answer);
            f.clock.clock.advance(100);
        }
        QVERIFY(shown.isEmpty());
        QCOMPARE(f.view->screen(), Screen::CompassPages);
        // The watch asked each time it could while following the phone, and
        // sent nothing else.
        const int asked = f.session.designRequests() - requestsBefore;
        // With answer 0 the watch keeps following, so five rounds give five questions. Answer 5
        // makes the design its own in the first round, and the other four rounds ask nothing: one
        // question in total.
        QCOMPARE(asked, answer == 0 ? kTimes : 1);
        QCOMPARE(int(f.session.sent.size()) - sentBefore, asked);
        QCOMPARE(WatchEventLog::storedEvents(), storedBefore);
        QCOMPARE(WatchEventLog::appOpenCount(), 1);
        if (answer == 0) {
            // An answer with the design already shown must not touch the file, so the stamp is
            // compared and not just the stored values.
            QCOMPARE(fileWriteStamp(f.suite.suite().filePath()), suiteBefore);
            QVERIFY(!f.suite.suite().boolean(kWatchCompassSelectedKey));
        } else {
            QCOMPARE(f.suite.suite().integer(kWatchCompassKey), answer);
            QVERIFY(f.suite.suite().boolean(kWatchCompassSelectedKey));
        }
    }

    void warningFollowsField()
    {
        Fixture f;
        f.view->appear();
        f.clock.clock.advance(3000);
        f.compassLm().sample(10, 200);
        QVERIFY(f.view->showMagneticFieldWarning());
        // The limit itself counts as calm: a strength of 150 clears the warning that 200 raised.
        f.compassLm().sample(10, 150);
        QVERIFY(!f.view->showMagneticFieldWarning());
    }

    void fiveTapsToggleDebugButton()
    {
        Fixture f;
        zenvoro::testing::LogCapture logs;
        for (int i = 0; i < 4; ++i)
            f.view->tap();
        QVERIFY(!f.view->showDebugMenu());
        f.view->tap();
        QVERIFY(f.view->showDebugMenu());
        QVERIFY(logs.noted(QStringLiteral("Watch: Debug menüsü açıldı")));
        // The count starts over after a toggle, so closing takes five new taps. A count that ran
        // on would close the menu at the wrong tap.
        for (int i = 0; i < 5; ++i)
            f.view->tap();
        QVERIFY(!f.view->showDebugMenu());
        QVERIFY(logs.noted(QStringLiteral("Watch: Debug menüsü kapatıldı")));
        // Slow taps do not add up.
        for (int i = 0; i < 5; ++i) {
            // Each pause is one millisecond longer than kTapGapMs, so each tap begins a new run
            // and five of them never make a run of five.
            f.view->tap();
            f.clock.clock.advance(ContentView::kTapGapMs + 1);
        }
        QVERIFY(!f.view->showDebugMenu());
    }

    void qmlLoadsAndFollowsModel()
    {
        Fixture f;
        WatchFace face(f);
        auto& harness = face.harness;
        f.view->appear();
        QVERIFY(harness.find(QStringLiteral("startupSpinner"))->isVisible());
        f.clock.clock.advance(3000);
        QVERIFY(harness.find(QStringLiteral("compassColumn"))->isVisible());
        QVERIFY(!harness.find(QStringLiteral("startupSpinner"))->isVisible());
        QQuickItem* pages = harness.find(QStringLiteral("compassPages"));
        QVERIFY(pages);
        // The change is made on the model and read from the page control, which proves the binding
        // in that direction; the swipe test covers the other. Page index and design number are the
        // same, both counted from 0.
        f.view->compassManager().setSelectedCompass(3);
        QCOMPARE(pages->property("currentIndex").toInt(), 3);
    }

    // The cards and the debug button hold the watch's only text (and so its
    // fonts): they are made when they show and let go when they leave, and
    // shown they carry their text.
    void cardsAndDebugButtonAreMadeWhileShown_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("permission card") << "permissionCard";
        QTest::newRow("magnetic warning") << "magneticWarning";
        QTest::newRow("debug button") << "debugButton";
    }
    void cardsAndDebugButtonAreMadeWhileShown()
    {
        QFETCH(QString, name);
        const bool permission = name == QLatin1String("permissionCard");
        Fixture f(permission ? AuthorizationStatus::NotDetermined : AuthorizationStatus::AuthorizedWhenInUse);
        WatchFace face(f);
        f.view->appear();
        QQuickItem* loader = face.harness.find(name);
        QVERIFY(loader);
        // Reads the loader's item afresh on each call, since it changes during the test. Null
        // means that the content does not exist, which is more than being hidden.
        auto made = [&] { return loader->property("item").value<QQuickItem*>(); };
        QVERIFY(!made());
        f.clock.clock.advance(3000);
        QString text;
        // The permission card comes up by itself once the start-up delay ends. The other two need
        // a trigger, so they are first checked to be still unmade on the running pages.
        if (permission) {
            text = f.view->firstOpenText();
        } else if (name == QLatin1String("magneticWarning")) {
            QVERIFY(!made());
            f.compassLm().sample(10, 200);
            text = f.view->magneticWarningText();
        } else {
            QVERIFY(!made());
            for (int i = 0; i < 5; ++i)
                f.view->tap();
            text = f.view->debugButtonText();
        }
        QVERIFY(loader->isVisible());
        QQuickItem* item = made();
        QVERIFY(item);
        // An item can exist and be visible with no size, and would then show nothing.
        QVERIFY(item->width() > 0 && item->height() > 0);
        bool found = false;
        QList<QObject*> objects{item};
        // Searches breadth first for an object whose text matches. Both QObject children and
        // visual child items are followed, because in QML an item's visual parent need not be its
        // owner. An object reached both ways is only compared twice.
        while (!objects.isEmpty() && !found) {
            QObject* o = objects.takeFirst();
            found = o->property("text").toString() == text;
            objects += o->children();
            if (auto* i = qobject_cast<QQuickItem*>(o))
                for (QQuickItem* c : i->childItems())
                    objects += c;
        }
        QVERIFY2(found, qPrintable(text));
        if (permission) {
            // The blue card on the face.
            QCOMPARE(face.harness.grab().pixelColor(104, 40), QColor(0x1A, 0x73, 0xE8));
            f.permissionLm().changeAuthorization(AuthorizationStatus::AuthorizedWhenInUse);
        } else if (name == QLatin1String("magneticWarning")) {
            f.compassLm().sample(10, 150);
            // The warning stays visible while it slides out, so its end is awaited; the other two
            // must be gone at once.
            QTRY_VERIFY(!loader->isVisible()); // after its slide out
        } else {
            for (int i = 0; i < 5; ++i)
                f.view->tap();
        }
        QVERIFY(!loader->isVisible());
        QVERIFY(!made());
    }

    // The warning card slides up over the pages when the field is disturbed
    // and back down when it calms, on the face until it is out.
    void warningSlidesInAndOut()
    {
        Fixture f;
        WatchFace face(f);
        f.view->appear();
        f.clock.clock.advance(3000);
        QQuickItem* card = face.harness.find(QStringLiteral("magneticWarning"));
        QVERIFY(card);
        const qreal restingTop = card->y(); // its margin
        // The position in the scene includes transforms, which y() leaves out, so it shows where
        // the card is during the slide and matches restingTop once the card has arrived.
        auto top = [&] { return card->mapToScene(QPointF(0, 0)).y(); };

        f.compassLm().sample(10, 200);
        QVERIFY(card->isVisible());
        // Read before the event loop runs again, so this is the slide's starting position. The
        // card must not flash at its resting place first.
        QVERIFY2(top() > restingTop + 100, qPrintable(QString::number(top()))); // starts below
        QTRY_COMPARE(top(), restingTop);

        f.compassLm().sample(10, 150);
        QVERIFY(card->isVisible()); // still on the face: its slide out begins
        // The content has to outlast the start of the slide, or an empty card would move out.
        QVERIFY(card->property("item").value<QQuickItem*>());
        QTRY_VERIFY(!card->isVisible());
        QVERIFY(!card->property("item").value<QQuickItem*>());
    }

    // A swipe to the left shows the next design, and it becomes the one the
    // watch keeps; a swipe back returns.
    void swipeTurnsThePage()
    {
        Fixture f;
        WatchFace face(f);
        f.view->appear();
        f.clock.clock.advance(3000);
        QQuickWindow* window = face.harness.window();
        QQuickItem* pages = face.harness.find(QStringLiteral("compassPages"));
        QVERIFY(pages);
        auto swipe = [&](int fromX, int toX) {
            const int y = 120;
            QTest::mousePress(window, Qt::LeftButton, {}, QPoint(fromX, y));
            const int steps = 8;
            // Moves in eight small steps with pauses, so that the view sees a drag and not a jump.
            // From 170 to 40 the points are 154, 138 and so on; multiplying before dividing makes
            // the last one land exactly on 40.
            for (int i = 1; i <= steps; ++i)
                QTest::mouseMove(window, QPoint(fromX + (toX - fromX) * i / steps, y), 10);
            QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(toX, y), 10);
        };
        swipe(170, 40);
        // The page settles in real time after the release, so the model's new design is awaited
        // and not read at once.
        QTRY_COMPARE_WITH_TIMEOUT(f.view->compassManager().selectedCompass(), 1, 5000);
        QCOMPARE(pages->property("currentIndex").toInt(), 1);
        swipe(40, 170);
        QTRY_COMPARE_WITH_TIMEOUT(f.view->compassManager().selectedCompass(), 0, 5000);
    }

    // The start-up spinner must be seen on the black face, not just be there.
    void startupSpinnerShowsOnTheFace()
    {
        Fixture f;
        WatchFace face(f);
        f.view->appear();
        const QImage shot = face.harness.grab();
        int lit = 0;
        // Counts the pixels brighter than mid-grey in the 80 by 80 square at the centre. More than
        // 60 of the 6400 must be lit, which a spinner that is present but dark would fail.
        for (int y = shot.height() / 2 - 40; y < shot.height() / 2 + 40; ++y)
            for (int x = shot.width() / 2 - 40; x < shot.width() / 2 + 40; ++x)
                lit += qGray(shot.pixel(x, y)) > 128;
        QVERIFY2(lit > 60, qPrintable(QString::number(lit)));
    }

    // Dial images are drawn at the size the pages show them, and only for the
    // page on screen and its neighbours.
    void dialImagesAtPageSizeNearTheCurrentPage()
    {
        Fixture f;
        WatchFace face(f);
        f.view->appear();
        f.clock.clock.advance(3000);
        f.view->compassManager().setSelectedCompass(4);
        const QQuickItem* view = face.harness.find(QStringLiteral("compassView"));
        QVERIFY(view);
        // Rounded up to whole pixels, as an image cannot have a fractional size. The shorter side
        // counts because the dial is square.
        const int side = int(std::ceil(std::min(view->width(), view->height())));
        QVERIFY(side < 400);
        auto check = [&](int current) {
            for (int n = 1; n <= 9; ++n)
                for (const QString& layer : {QStringLiteral("dial"), QStringLiteral("kaabe"), QStringLiteral("overlay")}) {
                    QQuickItem* image = face.harness.find(layer + QString::number(n));
                    QVERIFY(image);
                    // Layer names count from 1 and pages from 0, hence n - 1. For page 4 the
                    // layers 4, 5 and 6 are near; for page 8, the last, only 8 and 9.
                    const bool near = std::abs(n - 1 - current) <= 1;
                    const QString what = layer + QString::number(n);
                    if (near) {
                        QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), 1 /* Ready */, 5000);
                        // The implicit width is that of the loaded picture, not of the item, so it
                        // shows the size the dial was drawn at.
                        QCOMPARE(image->property("implicitWidth").toInt(), side);
                    } else {
                        QVERIFY2(image->property("source").toUrl().isEmpty(), qPrintable(what));
                    }
                }
        };
        check(4);
        f.view->compassManager().setSelectedCompass(8);
        // After the jump, layers 4 to 6 are no longer near, so this also checks that their sources
        // are cleared again.
        check(8);
    }
};

// Windows are opened and grabbed here, so the tests need a full GUI application.
QTEST_MAIN(TstContentView)
#include "tst_content_view.moc"
