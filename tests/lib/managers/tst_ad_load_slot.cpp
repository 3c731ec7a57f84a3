// The ad load slot as a table of (state, event) -> (outcome, state) on the
// fake clock, plus the watchdog, staleness, cool-down and retry series.
#include "lib/managers/ad_load_slot.h"
#include "runtime/fake_clock.h"

#include <QTest>

using namespace zenvoro;

namespace {
// A slot whose requester keeps its attempts for the test to answer; the
// block, the remote switch and the ad ids are set by the test.
struct SlotFixture {
    FakeClockScope clock;
    std::optional<AdLoadBlock> block;
    bool enhanced = true;
    bool syncFill = false; // the requester answers at once
    std::vector<std::shared_ptr<AdLoadAttempt>> attempts;
    QList<quint64> disposed;
    quint64 nextId = 100;
    AdLoadSlot* slot = nullptr;

    explicit SlotFixture(std::vector<qint64> retries = {3000, 5000, 15000, 45000}, bool park = true, qint64 cooldownMs = 45000)
    {
        AdLoadSlots::resetForTests();
        AdLoadSlotConfig c;
        c.name = QStringLiteral("test");
        c.requester = [this](std::shared_ptr<AdLoadAttempt> a) {
            attempts.push_back(a);
            if (syncFill)
                a->loaded(LoadedAd{++nextId, QStringLiteral("u")});
        };
        c.disposer = [this](const LoadedAd& ad) { disposed << ad.id; };
        c.blockReason = [this] { return block; };
        c.retryDelaysMs = std::move(retries);
        c.maxAgeMs = 3300LL * 1000;
        if (cooldownMs > 0)
            c.cooldownProviderMs = [cooldownMs] { return cooldownMs; };
        c.parkWhenBlocked = park;
        c.retryBypassesLiveBlock = true;
        c.enhancedEnabled = [this] { return enhanced; };
        slot = AdLoadSlots::registerSlot(std::make_unique<AdLoadSlot>(std::move(c)));
    }
    ~SlotFixture() { AdLoadSlots::resetForTests(); }
    std::shared_ptr<AdLoadAttempt> last() { return attempts.back(); }
    LoadedAd ad() { return LoadedAd{++nextId, QStringLiteral("u")}; }
    void failLast() { last()->failed(PlatformError{3, {}}); }
    // Fails five times in a row (four retries), leaving the slot cooling down.
    void exhaust()
    {
        slot->request();
        failLast();
        for (qint64 d : {3000, 5000, 15000, 45000}) {
            clock.clock.advance(d);
            failLast();
        }
    }
};

enum class Start { Idle, InFlight, RetryWait, Ready, Parked, CoolingDown, Stale };
enum class Event { Request, RequestExplicit, RequestBlocked, Take, Resume };
enum class State { Idle, InFlight, RetryWait, Ready, Parked, CoolingDown };

State stateOf(const AdLoadSlot& s)
{
    if (s.hasInFlight())
        return State::InFlight;
    if (s.isBusy())
        return State::RetryWait;
    if (s.hasFreshAd())
        return State::Ready;
    if (s.isCoolingDown())
        return State::CoolingDown;
    if (s.pending())
        return State::Parked;
    return State::Idle;
}

void enter(SlotFixture& f, Start start)
{
    switch (start) {
    case Start::Idle:
        break;
    case Start::InFlight:
        f.slot->request();
        break;
    case Start::RetryWait:
        f.slot->request();
        f.failLast();
        break;
    case Start::Ready:
        f.slot->request();
        f.last()->loaded(f.ad());
        break;
    case Start::Parked:
        f.block = AdLoadBlock::offline;
        f.slot->request();
        f.block.reset();
        break;
    case Start::CoolingDown:
        f.exhaust();
        break;
    case Start::Stale:
        f.slot->request();
        f.last()->loaded(f.ad());
        f.clock.clock.advance(3300LL * 1000);
        break;
    }
}
} // namespace

Q_DECLARE_METATYPE(Start)
Q_DECLARE_METATYPE(Event)
Q_DECLARE_METATYPE(State)
Q_DECLARE_METATYPE(AdLoadOutcome)

class TestAdLoadSlot : public QObject {
    Q_OBJECT
private slots:
    void transitions_data()
    {
        QTest::addColumn<Start>("start");
        QTest::addColumn<Event>("event");
        QTest::addColumn<int>("outcome"); // -1: the event has no outcome
        QTest::addColumn<State>("after");
        QTest::addColumn<int>("sent");    // attempts sent by the event
        const int none = -1;
        QTest::newRow("idle request sends") << Start::Idle << Event::Request << int(AdLoadOutcome::sent) << State::InFlight << 1;
        QTest::newRow("idle blocked parks") << Start::Idle << Event::RequestBlocked << int(AdLoadOutcome::parked) << State::Parked << 0;
        QTest::newRow("in flight merges") << Start::InFlight << Event::Request << int(AdLoadOutcome::merged) << State::InFlight << 0;
        QTest::newRow("in flight merges explicit") << Start::InFlight << Event::RequestExplicit << int(AdLoadOutcome::merged) << State::InFlight << 0;
        QTest::newRow("retry wait merges") << Start::RetryWait << Event::Request << int(AdLoadOutcome::merged) << State::RetryWait << 0;
        QTest::newRow("retry wait explicit within 3 s merges") << Start::RetryWait << Event::RequestExplicit << int(AdLoadOutcome::merged) << State::RetryWait << 0;
        QTest::newRow("ready answers already ready") << Start::Ready << Event::Request << int(AdLoadOutcome::alreadyReady) << State::Ready << 0;
        QTest::newRow("ready take empties") << Start::Ready << Event::Take << none << State::Idle << 0;
        QTest::newRow("stale request reloads") << Start::Stale << Event::Request << int(AdLoadOutcome::sent) << State::InFlight << 1;
        QTest::newRow("stale take reloads") << Start::Stale << Event::Take << none << State::InFlight << 1;
        QTest::newRow("parked resume sends") << Start::Parked << Event::Resume << none << State::InFlight << 1;
        QTest::newRow("parked request sends") << Start::Parked << Event::Request << int(AdLoadOutcome::sent) << State::InFlight << 1;
        QTest::newRow("parked blocked stays") << Start::Parked << Event::RequestBlocked << int(AdLoadOutcome::parked) << State::Parked << 0;
        QTest::newRow("cooling down waits") << Start::CoolingDown << Event::Request << int(AdLoadOutcome::coolingDown) << State::CoolingDown << 0;
        QTest::newRow("cooling down explicit ends it") << Start::CoolingDown << Event::RequestExplicit << int(AdLoadOutcome::sent) << State::InFlight << 1;
        QTest::newRow("idle resume does nothing") << Start::Idle << Event::Resume << none << State::Idle << 0;
    }
    void transitions()
    {
        QFETCH(Start, start);
        QFETCH(Event, event);
        QFETCH(int, outcome);
        QFETCH(State, after);
        QFETCH(int, sent);
        SlotFixture f;
        enter(f, start);
        const size_t before = f.attempts.size();
        std::optional<AdLoadOutcome> got;
        switch (event) {
        case Event::Request:
            got = f.slot->request();
            break;
        case Event::RequestExplicit:
            got = f.slot->request(false, true);
            break;
        case Event::RequestBlocked:
            f.block = AdLoadBlock::serviceNotReady;
            got = f.slot->request();
            f.block.reset();
            break;
        case Event::Take:
            f.slot->take();
            break;
        case Event::Resume:
            f.slot->resume(false, QStringLiteral("online"));
            break;
        }
        if (outcome >= 0) {
            QVERIFY(got);
            QCOMPARE(int(*got), outcome);
        }
        QCOMPARE(stateOf(*f.slot), after);
        QCOMPARE(int(f.attempts.size() - before), sent);
    }

    // An explicit request in a retry wait sends only 3 s after the last send.
    void explicitRequestPullsRetryForwardAfterThreeSeconds()
    {
        SlotFixture f({10000});
        f.slot->request();
        f.failLast();
        f.clock.clock.advance(2999);
        QCOMPARE(f.slot->request(false, true), AdLoadOutcome::merged);
        f.clock.clock.advance(1);
        QCOMPARE(f.slot->request(false, true), AdLoadOutcome::sent);
        QCOMPARE(f.attempts.size(), size_t(2));
        // The pulled retry does not also fire later.
        f.last()->loaded(f.ad());
        f.clock.clock.advance(20000);
        QCOMPARE(f.attempts.size(), size_t(2));
    }

    // Five failures: retries after 3, 5, 15, 45 s, then give-up and the rest.
    void retrySeriesThenCooldown()
    {
        SlotFixture f;
        f.slot->request();
        QList<int> counts;
        f.failLast();
        for (qint64 d : {3000, 5000, 15000, 45000}) {
            f.clock.clock.advance(d - 1);
            counts << int(f.attempts.size());
            f.clock.clock.advance(1);
            counts << int(f.attempts.size());
            QCOMPARE(f.last()->attempt, int(f.attempts.size()) - 1);
            f.failLast();
        }
        QCOMPARE(counts, (QList<int>{1, 2, 2, 3, 3, 4, 4, 5}));
        QVERIFY(f.slot->isCoolingDown());
        // A demand made meanwhile waits for the end of the rest, once.
        QCOMPARE(f.slot->request(), AdLoadOutcome::coolingDown);
        QCOMPARE(f.slot->request(), AdLoadOutcome::coolingDown);
        f.clock.clock.advance(45000);
        QCOMPARE(f.attempts.size(), size_t(6));
    }

    // With the remote switch off nothing goes stale and no rest applies.
    void switchOffKeepsAdsAndSkipsCooldown()
    {
        SlotFixture f;
        f.exhaust();
        f.enhanced = false;
        QVERIFY(!f.slot->isCoolingDown());
        QCOMPARE(f.slot->request(), AdLoadOutcome::sent);
        f.last()->loaded(f.ad());
        f.clock.clock.advance(4000LL * 1000);
        QVERIFY(f.slot->hasFreshAd());
        // Only the live page blocks while the switch is off.
        SlotFixture g;
        g.enhanced = false;
        g.block = AdLoadBlock::offline;
        QCOMPARE(g.slot->request(), AdLoadOutcome::sent);
    }

    // The 70 s watchdog fails the attempt; a late load is still taken and a
    // late failure ignored; a second load of one attempt is released.
    void watchdogThenLateAnswers()
    {
        SlotFixture f;
        f.slot->request();
        auto first = f.last();
        bool abandoned = false;
        first->setAbandonedHandler([&] { abandoned = true; });
        f.clock.clock.advance(69999);
        QVERIFY(f.slot->hasInFlight());
        f.clock.clock.advance(1);
        QVERIFY(abandoned);
        QCOMPARE(stateOf(*f.slot), State::RetryWait);
        QCOMPARE(f.slot->retryCount(), 1);
        first->failed(PlatformError{}); // counts no second failure
        QCOMPARE(stateOf(*f.slot), State::RetryWait);
        QCOMPARE(f.slot->retryCount(), 1);
        const LoadedAd late = f.ad();
        first->loaded(late);
        QCOMPARE(stateOf(*f.slot), State::Ready);
        f.clock.clock.advance(3000);
        QCOMPARE(f.attempts.size(), size_t(1)); // the retry was cancelled
        const LoadedAd again = f.ad();
        first->loaded(again);
        QCOMPARE(f.disposed, QList<quint64>{again.id});
        QCOMPARE(f.slot->readyAd()->id, late.id);
        QCOMPARE(f.slot->request(), AdLoadOutcome::alreadyReady);
    }

    // A requester that answers inside the request: the slot is consistent.
    void requesterAnsweringSynchronously()
    {
        SlotFixture f;
        f.syncFill = true;
        QCOMPARE(f.slot->request(), AdLoadOutcome::sent);
        QCOMPARE(stateOf(*f.slot), State::Ready);
        f.clock.clock.advance(70000);
        QCOMPARE(f.attempts.size(), size_t(1)); // no watchdog left behind
    }

    // An ad exactly 3300 s old is stale; take then reloads once.
    void staleBoundary()
    {
        SlotFixture f;
        f.slot->request();
        const LoadedAd ad = f.ad();
        f.last()->loaded(ad);
        f.clock.clock.advance(3300LL * 1000 - 1);
        QVERIFY(f.slot->hasFreshAd());
        f.clock.clock.advance(1);
        QVERIFY(!f.slot->take());
        QCOMPARE(f.disposed, QList<quint64>{ad.id});
        QCOMPARE(f.attempts.size(), size_t(2));
    }

    // A slot that does not park drops blocked demands and has no rest.
    void appOpenStyleSlotDropsAndGivesUpAtOnce()
    {
        SlotFixture f({}, false, 0);
        f.block = AdLoadBlock::offline;
        QCOMPARE(f.slot->request(), AdLoadOutcome::dropped);
        f.block.reset();
        f.slot->request();
        f.failLast();
        QCOMPARE(stateOf(*f.slot), State::Idle);
        QCOMPARE(f.slot->request(), AdLoadOutcome::sent);
    }
};

QTEST_GUILESS_MAIN(TestAdLoadSlot)
#include "tst_ad_load_slot.moc"
