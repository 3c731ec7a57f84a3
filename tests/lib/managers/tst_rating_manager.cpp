/*
 * Runs the rating prompt logic against a hand-driven clock and counts the store reviews requested
 * at chosen milliseconds. The fixture is itself the source of remote values and the review flow,
 * and hands the manager pointers to itself and its fakes. Tests reach a prompt by two paths, a
 * found qibla and the fourth start of a day, and close gates through the fixture's flags. Prompt
 * counts, dates and cool-downs live in CacheHelper, so the fixture prepares that store before it
 * wires up the manager.
 */
#include "lib/managers/rating_manager.h"
#include "tests/support/analytics_fakes.h"
#include "tests/support/collaborator_fakes.h"

#include <QTest>
#include <QTimeZone>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {
// A store review service that is available and records its requests.
struct RatingFixture : AnalyticsFixture, RemoteValues, ReviewFlow {
    int reviewRequests = 0;
    bool reviewAvailable = true;
    bool ratingEnabled = true;
    bool reviewMode = false;
    FakeFullScreenAds ads;
    FakeLocationAccess location;
    // Shorthands bound to fields inside the two fakes, which therefore have to be declared above
    // them: members are initialised in declaration order.
    bool& interstitial = ads.interstitialShowing;
    bool& unreliable = location.unreliable;

    // Any other key reads false, so a further switch the manager looks up is off in these tests
    // unless it is added here.
    bool getBool(const QString& k) override
    {
        if (k == QLatin1String("rating_enabled"))
            return ratingEnabled;
        if (k == QLatin1String("review_mode"))
            return reviewMode;
        return false;
    }
    // Integers read 0 and strings empty whatever the key, so the delays and limits expected below
    // are those that apply with such answers.
    int getInt(const QString&) override { return 0; }
    QString getString(const QString&) override { return {}; }
    Task<void> reviewApp(std::function<void()> onShown) override
    {
        // Counted before availability is looked at, so a request to an unavailable store would
        // count too. onShown runs inside the call, which lets a test see its effects in the same
        // clock step.
        ++reviewRequests;
        if (reviewAvailable)
            onShown();
        return Task<void>::done();
    }
    bool isOnReview() override { return false; }

    RatingFixture()
    {
        // A later run of the app: not the first session.
        CacheHelper::instance().incrementAppOpenCount();
        // The count must be written before this reset. Reopening the store in the same directory
        // then presents it as left over from an earlier run, which the assertion below relies on.
        CacheHelper::resetForTests();
        CacheHelper::setDataDirectory(dir.path());
        (void)CacheHelper::instance().initializeHive();
        Q_ASSERT(!CacheHelper::isFirstSession());
        RatingManager::resetForTests();
        RatingManager::Collaborators c;
        c.fullScreenAds = &ads;
        c.location = &location;
        c.remoteValues = this;
        c.review = this;
        rating().setCollaborators(c);
    }
    // A destructor's body runs before its members and bases go, so the manager is dropped while
    // the fakes it points to still exist.
    ~RatingFixture() { RatingManager::resetForTests(); }
    RatingManager& rating() { return RatingManager::instance(); }
};
} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake. State is rebuilt inside every test, so their order does not matter.
class TestRatingManager : public QObject {
    Q_OBJECT
private slots:
    void qiblaFoundAsksAfter300ms()
    {
        RatingFixture f;
        f.rating().onQiblaFound();
        QVERIFY(f.rating().qiblaPromptPending());
        f.rating().onQiblaFound(); // already scheduled: nothing more
        // 299 ms and then 1 ms pin the delay to exactly 300 ms. They also show that the second
        // call neither restarted the wait nor added another prompt.
        f.clock.clock.advance(299);
        QCOMPARE(f.reviewRequests, 0);
        f.clock.clock.advance(1);
        QCOMPARE(f.reviewRequests, 1);
        QVERIFY(!f.rating().qiblaPromptPending());
        // The prompt stores its count and date, the two values the throttle tests set by hand.
        QCOMPARE(CacheHelper::instance().getRatingPromptCount(), 1);
        QVERIFY(CacheHelper::instance().getLastRatingPromptDate().has_value());
        QCOMPARE(f.analytics.eventNames(), (QStringList{QStringLiteral("rating_prompt_shown"), QStringLiteral("rating_prompt_action")}));
        QCOMPARE(f.analytics.events[0].params.value(QStringLiteral("trigger")).toString(), QStringLiteral("qibla_found"));
    }

    void previousCrashSilencesPromptsForTheRun()
    {
        RatingFixture f;
        f.rating().markPreviousExecutionCrashed();
        // The blocker is an optional holding the name of the gate that closed; empty means that
        // nothing blocks.
        QCOMPARE(*f.rating()._baseGateBlocker(), QStringLiteral("crashCooldown"));
        f.rating().onQiblaFound();
        // Well past the 300 ms delay, so a prompt that was merely postponed would show up here.
        f.clock.clock.advance(1000);
        QCOMPARE(f.reviewRequests, 0);
    }

    // Closes one more gate at a time and leaves the earlier ones closed, so each new name proves
    // its rank: reviewMode, ratingDisabled, crashCooldown, adDismissedCooldown,
    // interstitialShowing.
    void gatesBlockInOrder()
    {
        RatingFixture f;
        QVERIFY(!f.rating()._baseGateBlocker());
        f.interstitial = true;
        QCOMPARE(*f.rating()._baseGateBlocker(), QStringLiteral("interstitialShowing"));
        f.rating().markAdDismissed();
        // 60 s less 20.5 s leaves 39.5 s, reported as 39. Cutting the elapsed time to 20 s before
        // subtracting would give 40.
        f.clock.clock.advance(20500);
        QCOMPARE(*f.rating()._baseGateBlocker(), QStringLiteral("adDismissedCooldown remain=39s"));
        f.rating().markUserVisibleFailure();
        QCOMPARE(*f.rating()._baseGateBlocker(), QStringLiteral("crashCooldown"));
        f.ratingEnabled = false;
        QCOMPARE(*f.rating()._baseGateBlocker(), QStringLiteral("ratingDisabled"));
        f.reviewMode = true;
        QCOMPARE(*f.rating()._baseGateBlocker(), QStringLiteral("reviewMode"));
    }

    void coolDownsSurviveClockChanges()
    {
        RatingFixture f;
        // Dismissed at 02:59:30 summer time on the night clocks go back; 60 s
        // later the wall clock reads 02:00:30 winter time.
        const QTimeZone berlin("Europe/Berlin");
        f.clock.clock.setTimeZone(berlin);
        f.clock.clock.setNow(QDateTime(QDate(2026, 10, 25), QTime(0, 59, 30), Qt::UTC).toTimeZone(berlin));
        f.rating().markAdDismissed();
        // 02:59:30 comes twice that night, and the stored offset is what ties it to 00:59:30 UTC.
        // Comparing bare wall-clock times would put the dismissal almost an hour in the future.
        QVERIFY(CacheHelper::instance().read(QStringLiteral("lastAdDismissedAt")).toString().endsWith(QStringLiteral("+02:00")));
        f.clock.clock.advance(30000);
        QCOMPARE(*f.rating()._baseGateBlocker(), QStringLiteral("adDismissedCooldown remain=30s"));
        f.clock.clock.advance(30000);
        QVERIFY(!f.rating()._baseGateBlocker()); // exactly 60 s in UTC
        // A dismissal stored in the future (the clock was set back) does not block.
        f.rating().markAdDismissed();
        // Now the dismissal lies 3600 s ahead, an elapsed time of minus one hour.
        f.clock.clock.setNow(f.clock.clock.now().addSecs(-3600));
        QVERIFY(!f.rating()._baseGateBlocker());
        // Likewise a prompt date in the future does not hold back the next prompt.
        CacheHelper::instance().incrementRatingPromptCount();
        CacheHelper::instance().setLastRatingPromptDate(f.clock.clock.now().addDays(2));
        QVERIFY(f.rating()._passesPromptThrottle());
    }

    void firstSessionNeverPrompts()
    {
        // RatingFixture would not do here, as it stages an earlier run.
        AnalyticsFixture f; // a fresh installation
        CacheHelper::instance().getAppOpenCount(); // start-up creates the count
        RatingManager::resetForTests();
        FakeRemoteValues remote;
        // Switched on so that ratingDisabled cannot be the reason reported.
        remote.values.insert(QStringLiteral("rating_enabled"), true);
        RatingManager::Collaborators c;
        c.remoteValues = &remote;
        RatingManager::instance().setCollaborators(c);
        QCOMPARE(*RatingManager::instance()._baseGateBlocker(), QStringLiteral("firstSession"));
        // The manager holds a pointer to the local remote, so it is reset before that goes out of
        // scope.
        RatingManager::resetForTests();
    }

    void unreliableCompassDoesNotPrompt()
    {
        RatingFixture f;
        f.unreliable = true;
        f.rating().onQiblaFound();
        QVERIFY(!f.rating().qiblaPromptPending());
    }

    // The gates are asked again when the 300 ms are over, not just when the qibla is found. A
    // closed gate then drops the prompt and clears the pending flag instead of trying later.
    void gateClosingDuringTheDelayCancelsThePrompt()
    {
        RatingFixture f;
        f.rating().onQiblaFound();
        f.interstitial = true;
        f.clock.clock.advance(300);
        QCOMPARE(f.reviewRequests, 0);
        QVERIFY(!f.rating().qiblaPromptPending());
    }

    void throttle_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("secondsSinceLast");
        QTest::addColumn<bool>("allowed");
        // The gap grows with the count: 3 days (259200 s) after the first prompt, 30 days after
        // the second, and no further prompt after the third. The limit itself already allows, as
        // 259199 s fails and 259200 s passes.
        QTest::newRow("none yet") << 0 << qint64(0) << true;
        QTest::newRow("one, under 3 days") << 1 << qint64(259199) << false;
        QTest::newRow("one, 3 days") << 1 << qint64(259200) << true;
        QTest::newRow("two, 29 days") << 2 << qint64(29 * 86400) << false;
        QTest::newRow("two, 30 days") << 2 << qint64(30 * 86400) << true;
        QTest::newRow("three, ever after") << 3 << qint64(400 * 86400) << false;
    }
    void throttle()
    {
        QFETCH(int, count);
        QFETCH(qint64, secondsSinceLast);
        QFETCH(bool, allowed);
        RatingFixture f;
        for (int i = 0; i < count; ++i)
            CacheHelper::instance().incrementRatingPromptCount();
        if (count > 0)
            CacheHelper::instance().setLastRatingPromptDate(Clock::instance().now());
        // The 30-day row comes to 2,592,000,000 ms, more than a 32-bit int holds, hence the qint64
        // column.
        f.clock.clock.advance(secondsSinceLast * 1000);
        QCOMPARE(f.rating()._passesPromptThrottle(), allowed);
    }

    void fourthStartOfTheDaySchedulesTheDailyAttempt()
    {
        RatingFixture f;
        for (int i = 1; i <= 3; ++i) {
            f.rating().onColdStartAppOpen();
            QVERIFY(!f.rating().isDaily4Scheduled());
        }
        f.rating().onColdStartAppOpen();
        QVERIFY(f.rating().isDaily4Scheduled());
        f.clock.clock.advance(2999);
        QCOMPARE(f.reviewRequests, 0);
        f.clock.clock.advance(1);
        QCOMPARE(f.reviewRequests, 1);
        // The fake reports nothing beyond the review being shown, so showing it is enough to count
        // the user as having rated.
        QVERIFY(CacheHelper::instance().hasRatedOrSharedReview());
        // Once rated, no automatic prompt ever again.
        QCOMPARE(*f.rating()._baseGateBlocker(), QStringLiteral("alreadyRated"));
        f.rating().onColdStartAppOpen(); // fifth start: nothing
        QVERIFY(!f.rating().isDaily4Scheduled());
    }

    // Unlike the qibla prompt, a blocked daily attempt stays alive. It falls due at 3 s, is still
    // held at 59 s and asks once the 60 s cool-down ends.
    void dailyAttemptWaitsOutTheAdCooldown()
    {
        RatingFixture f;
        f.rating().markAdDismissed();
        for (int i = 0; i < 4; ++i)
            f.rating().onColdStartAppOpen();
        f.clock.clock.advance(3000);
        QCOMPARE(f.reviewRequests, 0);
        f.clock.clock.advance(56000); // 59 s after the dismissal
        QCOMPARE(f.reviewRequests, 0);
        f.clock.clock.advance(1000);
        QCOMPARE(f.reviewRequests, 1);
    }

    void dailyAttemptWaitsForTheForegroundThenAGrace()
    {
        RatingFixture f;
        f.lifecycle.current = AppLifecycleState::Paused;
        for (int i = 0; i < 4; ++i)
            f.rating().onColdStartAppOpen();
        f.clock.clock.advance(10000);
        QCOMPARE(f.reviewRequests, 0);
        f.lifecycle.current = AppLifecycleState::Resumed;
        // The return is noticed by 11 s on the test's clock. Three more seconds have to pass, so
        // 13 s is still silent and 14 s brings the request.
        f.clock.clock.advance(1000); // back: the grace starts
        f.clock.clock.advance(2000);
        QCOMPARE(f.reviewRequests, 0);
        f.clock.clock.advance(1000);
        QCOMPARE(f.reviewRequests, 1);
    }

    void dailyAttemptGivesUpAfter180s()
    {
        RatingFixture f;
        f.interstitial = true;
        for (int i = 0; i < 4; ++i)
            f.rating().onColdStartAppOpen();
        // The ad stays up past the 180 s limit. Opening the gate afterwards must not revive the
        // attempt, which the extra 5 s would reveal.
        f.clock.clock.advance(181000);
        f.interstitial = false;
        f.clock.clock.advance(5000);
        QCOMPARE(f.reviewRequests, 0);
        QVERIFY(!f.rating().isDaily4Scheduled());
    }
};

// No GUI is needed, so a QCoreApplication is enough. The include after it brings in the
// meta-object code, because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestRatingManager)
#include "tst_rating_manager.moc"
