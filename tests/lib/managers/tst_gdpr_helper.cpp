// The consent helper: its 5 s bound, flags, failure callback and the stored
// consent-answered mark, against a scripted consent platform.
#include "lib/managers/gdpr_helper.h"
#include "lib/platform/host.h"
#include "lib/utils/cache_helper.h"
#include "runtime/fake_clock.h"
#include "runtime/testing/test_support.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zenvoro;

namespace {
// The update stays open until a test completes it, the load answers within the call, and a shown
// form stays up for 1000 ms of the fake clock. A test can therefore stop the flow at each of these
// points and look at the helper's flags.
class ScriptedConsent : public ConsentPlatform {
public:
    // Answers of the update, set by the test; unanswered until complete*().
    Completer<std::optional<PlatformError>> update;
    bool formAvailable = false;
    ConsentStatus status = ConsentStatus::Unknown;
    int formShows = 0;
    // Compared with formShows after that show has been counted. With 1, the first show gives 1 >
    // 1, which is false, so the status stays as it was; the second gives 2 > 1 and the status
    // becomes Obtained.
    int userClosesBeforeAnswering = 0; // closes the form that many times first
    std::optional<PlatformError> loadError;
    std::optional<PlatformError> showError;

    Task<std::optional<PlatformError>> requestConsentInfoUpdate(bool) override { return update.task(); }
    bool isConsentFormAvailable() override { return formAvailable; }
    ConsentStatus consentStatus() override { return status; }
    Task<std::optional<PlatformError>> loadConsentForm() override { co_return loadError; }
    Task<std::optional<PlatformError>> showConsentForm() override
    {
        // Counted before the error is looked at, so a show that fails still counts as an attempt.
        // The test against looping relies on this.
        ++formShows;
        if (showError)
            co_return showError;
        // Keeps the form up until the test advances the clock, which leaves room to check the
        // state between showing and closing.
        co_await delay(1000);
        if (formShows > userClosesBeforeAnswering)
            status = ConsentStatus::Obtained;
        co_return std::nullopt;
    }
    PrivacyOptionsRequirement privacyOptionsRequirementStatus() override { return PrivacyOptionsRequirement::Unknown; }
    Task<std::optional<PlatformError>> showPrivacyOptionsForm() override { co_return std::nullopt; }
    QVariantMap preferenceEntries() override { return {}; }
};

// The helper, the cache and the current host are global, so each test builds this anew. The
// destructor body runs before the members are destroyed, so the globals are reset while the clock,
// host and consent objects they use still exist.
struct ConsentFixture {
    QTemporaryDir dir;
    FakeClockScope clock;
    Host host;
    ScriptedConsent consent;
    int done = 0;
    int failures = 0;
    ConsentFixture()
    {
        // The cache is reset and pointed at a fresh temporary directory before it is initialised,
        // so a mark stored by one test is not found by the next.
        CacheHelper::resetForTests();
        CacheHelper::setDataDirectory(dir.path());
        auto t = CacheHelper::instance().initializeHive();
        // A constructor cannot await, so the fixture depends on initialisation being finished when
        // the call returns.
        Q_ASSERT(t.isDone());
        host.provide<ConsentPlatform>(&consent);
        Host::setCurrent(&host);
        GdprHelper::resetForTests();
        // The callback captures this fixture, one more reason for the destructor to reset the
        // helper. It is set after the reset so that it belongs to the state the test uses.
        GdprHelper::instance().onFlowFailed = [this] { ++failures; };
    }
    ~ConsentFixture()
    {
        GdprHelper::resetForTests();
        Host::setCurrent(nullptr);
        CacheHelper::resetForTests();
    }
    // Two signals must be kept apart: the returned task says how long the caller waits, while done
    // counts completed flows. The task can finish with done still 0.
    Task<std::optional<PlatformError>> init() { return GdprHelper::instance().init([this] { ++done; }); }
};
} // namespace

class TestGdprHelper : public QObject {
    Q_OBJECT
private slots:
    void noFormNeeded_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("marked");
        QTest::newRow("obtained") << int(ConsentStatus::Obtained) << true;
        QTest::newRow("not required") << int(ConsentStatus::NotRequired) << true;
        // An unknown status with no form ends the flow without an error, yet it must not store the
        // mark, or a user who was never asked would count as having answered.
        QTest::newRow("unknown") << int(ConsentStatus::Unknown) << false;
    }
    void noFormNeeded()
    {
        QFETCH(int, status);
        QFETCH(bool, marked);
        ConsentFixture f;
        f.consent.status = ConsentStatus(status);
        auto t = f.init();
        // init() runs up to its first wait within the call, so the flag is set before the update
        // has answered.
        QVERIFY(GdprHelper::instance().inProgress());
        QVERIFY(!t.isDone());
        f.consent.update.complete(std::nullopt);
        // Completing the update resumes the waiting flow inside complete(), so the clock need not
        // move.
        QVERIFY(t.isDone());
        QVERIFY(!t.result().has_value());
        QCOMPARE(f.done, 1);
        QVERIFY(!GdprHelper::instance().inProgress());
        QVERIFY(!GdprHelper::instance().lastFailed());
        QCOMPARE(CacheHelper::instance().isConsentSelected(), marked);
    }

    void updateThatNeverAnswersReleasesAfterFiveSeconds()
    {
        ConsentFixture f;
        testing::LogCapture logs;
        auto t = f.init();
        // 4999 ms and then 1 ms pin the bound to exactly 5000 ms; a shorter or longer wait fails
        // one of the two checks.
        f.clock.clock.advance(4999);
        QVERIFY(!t.isDone());
        f.clock.clock.advance(1);
        QVERIFY(t.isDone());
        // A timeout is not handed back as an error: the result is empty, just as after success.
        // The log line and inProgress() show the difference.
        QVERIFY(!t.result().has_value());
        QVERIFY(logs.contains(QStringLiteral("timed out after 5s")));
        QVERIFY(GdprHelper::instance().inProgress()); // the flow goes on in the background
        QCOMPARE(f.done, 0);
        // A late answer still completes the flow, once.
        f.consent.status = ConsentStatus::NotRequired;
        f.consent.update.complete(std::nullopt);
        QCOMPARE(f.done, 1);
        QVERIFY(!GdprHelper::instance().inProgress());
        QVERIFY(CacheHelper::instance().isConsentSelected());
    }

    void failedUpdateAnswersTheErrorAndSetsFlags()
    {
        ConsentFixture f;
        auto t = f.init();
        f.consent.update.complete(PlatformError{2, QStringLiteral("no network")});
        QVERIFY(t.isDone());
        QVERIFY(t.result().has_value());
        // The platform's code and message must reach the caller unchanged.
        QCOMPARE(t.result()->code, 2);
        QCOMPARE(t.result()->message, QStringLiteral("no network"));
        QVERIFY(!GdprHelper::instance().inProgress());
        QVERIFY(GdprHelper::instance().lastFailed());
        // A flow ends through one callback or the other: a failure calls onFlowFailed and leaves
        // the done callback alone.
        QCOMPARE(f.failures, 1);
        QCOMPARE(f.done, 0);
        QVERIFY(!CacheHelper::instance().isConsentSelected());
    }

    void dueFormDoesNotHoldTheWaitAndReappearsWhileRequired()
    {
        ConsentFixture f;
        f.consent.formAvailable = true;
        f.consent.status = ConsentStatus::Required;
        // One refusal: the form closes at 1000 ms with the status still Required, is shown again
        // at once, and closes at 2000 ms with Obtained.
        f.consent.userClosesBeforeAnswering = 1;
        auto t = f.init();
        f.consent.update.complete(std::nullopt);
        QVERIFY(t.isDone()); // answered at once, form still up
        QVERIFY(!t.result().has_value());
        QCOMPARE(f.consent.formShows, 1);
        QCOMPARE(f.done, 0);
        f.clock.clock.advance(1000); // closed while still required: shown again
        QCOMPARE(f.consent.formShows, 2);
        QCOMPARE(f.done, 0);
        f.clock.clock.advance(1000);
        QCOMPARE(f.done, 1);
        QVERIFY(!GdprHelper::instance().inProgress());
        QVERIFY(CacheHelper::instance().isConsentSelected());
        // Runs on to 12 s, past the 5 s bound, to show that no leftover timer completes the flow a
        // second time.
        f.clock.clock.advance(10000);
        QCOMPARE(f.done, 1);
    }

    void formLoadFailureIsAFailedFlow()
    {
        ConsentFixture f;
        f.consent.formAvailable = true;
        f.consent.status = ConsentStatus::Required;
        f.consent.loadError = PlatformError{7, QStringLiteral("form")};
        auto t = f.init();
        f.consent.update.complete(std::nullopt);
        QVERIFY(t.isDone());
        QVERIFY(GdprHelper::instance().lastFailed());
        QVERIFY(!GdprHelper::instance().inProgress());
        QCOMPARE(f.failures, 1);
        QCOMPARE(f.done, 0);
    }

    // A form that cannot be shown ends the flow as failed at once; it is not
    // loaded and shown again in a loop.
    void showErrorIsAFailedFlowNotALoop()
    {
        ConsentFixture f;
        f.consent.formAvailable = true;
        f.consent.status = ConsentStatus::Required;
        f.consent.showError = PlatformError{5, QStringLiteral("nothing to present on")};
        auto t = f.init();
        f.consent.update.complete(std::nullopt);
        // Time for ten form displays of 1000 ms each, so a flow that kept retrying would push
        // formShows above 1.
        f.clock.clock.advance(10000);
        QCOMPARE(f.consent.formShows, 1);
        QVERIFY(GdprHelper::instance().lastFailed());
        QVERIFY(!GdprHelper::instance().inProgress());
        QCOMPARE(f.failures, 1);
        QCOMPARE(f.done, 0);
        QVERIFY(!CacheHelper::instance().isConsentSelected());
    }

    // Consent required with no form to ask with: nothing starts as if it had
    // been given; the flow fails (and start-up may retry it).
    void requiredWithoutFormFails()
    {
        ConsentFixture f;
        // formAvailable keeps its default of false, which makes this the case of required consent
        // with nothing to show.
        f.consent.status = ConsentStatus::Required;
        auto t = f.init();
        f.consent.update.complete(std::nullopt);
        QVERIFY(t.isDone());
        QVERIFY(t.result().has_value());
        QCOMPARE(f.done, 0);
        QCOMPARE(f.failures, 1);
        QVERIFY(!CacheHelper::instance().isConsentSelected());
    }

    void nextInitClearsLastFailed()
    {
        ConsentFixture f;
        auto t = f.init();
        f.consent.update.complete(PlatformError{1, {}});
        QVERIFY(GdprHelper::instance().lastFailed());
        // The first completer has already answered, so a second init() on it would finish at once.
        // A fresh one keeps the new flow waiting, which the last check needs.
        f.consent.update = Completer<std::optional<PlatformError>>();
        auto t2 = f.init();
        // The update is still unanswered here, so the flag is cleared when a flow starts and not
        // when it succeeds.
        QVERIFY(!GdprHelper::instance().lastFailed());
        QVERIFY(GdprHelper::instance().inProgress());
    }
};

QTEST_GUILESS_MAIN(TestGdprHelper)
#include "tst_gdpr_helper.moc"
