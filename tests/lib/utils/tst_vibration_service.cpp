/*
 * Checks when haptic feedback is given and what reaches the haptics platform, by running the
 * service over fakes. Each test sets the stored switch, the lifecycle state or a fake failure,
 * calls vibrate() and then counts pulses, clicks and medium impacts. A true result means that
 * feedback was allowed, not that a pulse went out, since a fallback to a medium impact returns
 * true as well. The service is one instance for the process and remembers whether a vibrator
 * exists, so it is reset around each test.
 */
#include "lib/utils/vibration_service.h"
#include "tests/support/analytics_fakes.h"

#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {
struct HapticsFixture : AnalyticsFixture {
    HapticsFixture() { VibrationService::resetForTests(); }
    // Runs before the base destructor, so the service is dropped while the fakes it was using
    // still exist.
    ~HapticsFixture() { VibrationService::resetForTests(); }
    VibrationService& service() { return VibrationService::instance(); }
};
} // namespace

// Lets the optional travel through addColumn and QFETCH. It has to stand outside any namespace and
// before its first use in a table.
Q_DECLARE_METATYPE(std::optional<zenvoro::AppLifecycleState>)

class TestVibrationService : public QObject {
    Q_OBJECT
private slots:
    void feedbackAllowed_data()
    {
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<std::optional<AppLifecycleState>>("state");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("on, resumed") << true << std::optional(AppLifecycleState::Resumed) << true;
        // An unknown state does not block feedback; only a known state other than resumed does.
        QTest::newRow("on, state not known yet") << true << std::optional<AppLifecycleState>() << true;
        QTest::newRow("on, inactive") << true << std::optional(AppLifecycleState::Inactive) << false;
        QTest::newRow("on, paused") << true << std::optional(AppLifecycleState::Paused) << false;
        QTest::newRow("on, hidden") << true << std::optional(AppLifecycleState::Hidden) << false;
        QTest::newRow("off, resumed") << false << std::optional(AppLifecycleState::Resumed) << false;
        QTest::newRow("off, not known") << false << std::optional<AppLifecycleState>() << false;
    }
    void feedbackAllowed()
    {
        QFETCH(bool, switchOn);
        QFETCH(std::optional<AppLifecycleState>, state);
        QFETCH(bool, allowed);
        HapticsFixture f;
        CacheHelper::instance().changeVibration(switchOn);
        f.lifecycle.current = state;

        QCOMPARE(f.service().vibrate(), allowed);
        f.service().tick();
        // The one pulse comes from vibrate() and the one click from tick(), so both calls must
        // obey the same condition.
        QCOMPARE(f.haptics.pulses.size(), allowed ? 1 : 0);
        QCOMPARE(f.haptics.clicks, allowed ? 1 : 0);
        QCOMPARE(f.haptics.mediumImpacts, 0);
        if (allowed) {
            QCOMPARE(f.haptics.pulses[0].pauseMs, 0);
            QCOMPARE(f.haptics.pulses[0].durationMs, 200);
            QCOMPARE(f.haptics.pulses[0].intensity, 204);
        }
    }

    void switchReadAnewOnEveryCall()
    {
        HapticsFixture f;
        QVERIFY(f.service().vibrate());
        CacheHelper::instance().changeVibration(false);
        QVERIFY(!f.service().vibrate());
        // The settings switch turned on: the switch is stored before its 50 ms pulse.
        CacheHelper::instance().changeVibration(true);
        QVERIFY(f.service().vibrate(50));
        // The refused call in the middle left no pulse, so the 50 ms one is at index 1.
        QCOMPARE(f.haptics.pulses.size(), 2);
        QCOMPARE(f.haptics.pulses[1].durationMs, 50);
    }

    void withoutLifecycleServiceFeedbackIsAllowed()
    {
        HapticsFixture f;
        // With no lifecycle platform to ask, the state counts as not known, which allows feedback.
        f.host.provide<LifecyclePlatform>(nullptr);
        QVERIFY(f.service().vibrate());
    }

    void noVibratorGivesMediumImpactWhateverTheLength()
    {
        HapticsFixture f;
        f.haptics.has = false;
        QVERIFY(f.service().vibrate());
        QVERIFY(f.service().vibrate(50));
        QVERIFY(f.service().vibrate(1000));
        QCOMPARE(f.haptics.mediumImpacts, 3);
        QVERIFY(f.haptics.pulses.isEmpty());
        QCOMPARE(f.haptics.hasAsked, 1); // asked once, kept for the process
    }

    void failuresBecomeMediumImpact()
    {
        HapticsFixture f;
        f.haptics.vibrateFails = true;
        QVERIFY(f.service().vibrate());
        QCOMPARE(f.haptics.mediumImpacts, 1);

        // Drops the remembered vibrator answer. Without this the service would not ask again, and
        // the failing question set up below would not be met.
        VibrationService::resetForTests();
        f.haptics.vibrateFails = false;
        f.haptics.hasFails = true;
        QVERIFY(f.service().vibrate());
        // The counter belongs to the fake, which the service reset does not touch: one impact from
        // the failed pulse plus one from the failed question.
        QCOMPARE(f.haptics.mediumImpacts, 2);
    }

    void unansweredVibratorQuestionIsAskedAgain()
    {
        // A failed question keeps no answer; the next pulse asks again.
        HapticsFixture f;
        f.haptics.hasFails = true;
        f.service().vibrate();
        f.haptics.hasFails = false;
        f.service().vibrate();
        QCOMPARE(f.haptics.hasAsked, 2);
        QCOMPARE(f.haptics.pulses.size(), 1);
    }

    void pulseOutlivingTheServiceTouchesNothing()
    {
        HapticsFixture f;
        // A vibrator question answered only after the service is gone.
        struct SlowHaptics : FakeHaptics {
            // Keeps the question open until the test completes it, so the service can be removed
            // in between.
            Completer<bool> answer;
            Task<bool> hasVibrator() override { return answer.task(); }
        } slow;
        f.host.provide<HapticsPlatform>(&slow);
        // The call returns true before the question is answered; the pulse itself waits for the
        // answer.
        QVERIFY(f.service().vibrate());
        VibrationService::resetForTests();
        // The answer says that a vibrator exists, which would normally start the pulse. With the
        // service gone, what was waiting for it must do nothing.
        slow.answer.complete(true);
        QVERIFY(slow.pulses.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestVibrationService)
#include "tst_vibration_service.moc"
