// The dial design's sync with the phone: requests, waits, retries, the rule
// that makes a design the watch's own, and the messages the phone sends.
#include "runtime/fake_clock.h"
#include "tests/watch/watch_fakes.h"
#include "watch/compass_manager.h"
#include "watch/watch_keys.h"

#include <QTest>

using namespace zenvoro;
using namespace zenvoro::watch;
using namespace zenvoro::watch::testing;

namespace {
// The model is not made in the constructor, so that a test can first seed the suite with a stored
// design or choose whether the phone is reachable.
struct Fixture {
    FakeClockScope clock;
    SuiteScope suite;
    FakeLocationService locations;
    FakeHaptics haptics;
    FakeSession session;
    std::unique_ptr<CompassManager> model;
    void create(bool reachable = true)
    {
        session.reachable = reachable;
        model = std::make_unique<CompassManager>(locations, &haptics, &session);
    }
    // Creating the model sends nothing; completing the activation sends the first design question.
    // After start() one question is therefore open, unless the suite already holds a design of the
    // watch's own.
    void start()
    {
        create();
        session.completeActivation();
    }
    // Reads the suite and not the model, so the checks cover what would survive a restart. While
    // this is false, the watch still follows the phone.
    bool ownDesign() const { return suite.suite().boolean(kWatchCompassSelectedKey); }
    qint64 storedDesign() const { return suite.suite().integer(kWatchCompassKey); }
    QCborMap msg(const QString& k, const QCborValue& v) const
    {
        QCborMap m;
        m.insert(k, v);
        return m;
    }
};

// A phone whose design the test changes: each change is announced at once,
// and each design question is answered after a delay with the design the
// phone had when asked. The fate of each question in turn: "answer", "fail"
// (a send error) or "drop" (the connection goes, failing the question; the
// phone can be reached again a second later).
class LatePhone : public FakeSession {
public:
    // Shorter than the five-second wait, so an answer comes in time, and long enough for the
    // changes at 100 and 200 ms to arrive while the question is out.
    static constexpr qint64 kAnswerMs = 1500;
    int design = 0;
    QStringList fates;
    int asked = 0;
    int out = 0;
    // The highest number of questions open at the same moment; it must stay at 1.
    int mostOut = 0;
    void sendMessage(const QCborMap& message, ReplyHandler onReply, ErrorHandler onError) override
    {
        // The base class still records the message, so designRequests() counts the questions here
        // too.
        FakeSession::sendMessage(message, onReply, onError);
        if (!message.contains(QStringLiteral("request")))
            return;
        // Questions beyond the end of the list are answered, so the single fate "fail" means that
        // the first fails and the rest succeed.
        const QString fate = fates.value(asked++, QStringLiteral("answer"));
        // Copied now and not read when the answer goes out. A change in between makes the answer
        // stale, and the watch has to notice that it must ask again.
        const int had = design;
        mostOut = std::max(mostOut, ++out);
        Clock::instance().singleShot(this, kAnswerMs, [this, fate, had, onReply, onError] {
            // Lowered before the callbacks, because the watch may send its next question from
            // inside them. Otherwise that question would be counted as overlapping this one.
            --out;
            if (fate == QLatin1String("answer")) {
                QCborMap reply;
                reply.insert(QStringLiteral("selectedCompass"), had);
                onReply(reply);
                return;
            }
            onError(fate == QLatin1String("drop") ? QStringLiteral("not_connected") : QStringLiteral("send_failed"));
            if (fate == QLatin1String("drop")) {
                setReachable(false);
                Clock::instance().singleShot(this, 1000, [this] { setReachable(true); });
            }
        });
    }
    void changeDesign(int to)
    {
        // Set before the message is delivered, since the watch may ask at once from inside
        // receive() and must then be given the new design.
        design = to;
        QCborMap m;
        m.insert(QStringLiteral("compassChanged"), true);
        receive(m);
    }
};
} // namespace

class TstDesignSync : public QObject {
    Q_OBJECT
private slots:
    void creationSendsNothingActivationAsks()
    {
        Fixture f;
        f.create();
        QCOMPARE(f.session.sent.size(), 0);
        f.session.completeActivation();
        QCOMPARE(f.session.designRequests(), 1);
        QCOMPARE(f.session.sent.first().message.value(QStringLiteral("request")).toString(), QStringLiteral("getCurrentCompass"));
        QVERIFY(f.model->isLoadingPhoneCompass());
    }

    void phoneDesignBecomesOwn()
    {
        Fixture f;
        f.start();
        f.session.answerDesign(4);
        QCOMPARE(f.model->selectedCompass(), 4);
        QCOMPARE(f.storedDesign(), 4);
        // A design other than 0 from the phone counts as the watch's own, which ends the
        // following: the later change to 2 leads to no question.
        QVERIFY(f.ownDesign());
        QVERIFY(!f.model->isLoadingPhoneCompass());
        QCOMPARE(f.model->requests(), 0);
        // From now on the phone's changes get an empty reply and nothing else.
        auto reply = f.session.receive(f.msg(QStringLiteral("compassChanged"), 2));
        QVERIFY(reply && reply->isEmpty());
        QCOMPARE(f.session.designRequests(), 1);
    }

    void phoneDesignZeroKeepsFollowing()
    {
        Fixture f;
        f.start();
        f.session.answerDesign(0);
        QCOMPARE(f.storedDesign(), 0);
        // Tells a stored 0 from a key that was never written, which the number alone may not do.
        // Design 0 is saved but does not become the watch's own, so the next change is still asked
        // about.
        QVERIFY(f.suite.suite().contains(kWatchCompassKey));
        QVERIFY(!f.ownDesign());
        QCOMPARE(f.model->requests(), 0);
        auto reply = f.session.receive(f.msg(QStringLiteral("compassChanged"), 6));
        QVERIFY(reply && reply->isEmpty());
        QCOMPARE(f.session.designRequests(), 2);
        f.session.answerDesign(6);
        QCOMPARE(f.model->selectedCompass(), 6);
        QVERIFY(f.ownDesign());
    }

    // The questions go out at 0, 2000 and 4000 ms, each failing at once. After the third there is
    // no further retry, and a direct call is refused as well, until a change announced by the
    // phone starts the count again.
    void atMostThreeRequestsTwoSecondRetries()
    {
        Fixture f;
        f.start();
        f.session.failLastDesignRequest();
        f.clock.clock.advance(1999);
        QCOMPARE(f.session.designRequests(), 1);
        f.clock.clock.advance(1);
        QCOMPARE(f.session.designRequests(), 2);
        f.session.failLastDesignRequest();
        f.clock.clock.advance(2000);
        QCOMPARE(f.session.designRequests(), 3);
        f.session.failLastDesignRequest();
        f.clock.clock.advance(2000);
        QCOMPARE(f.session.designRequests(), 3); // the limit holds
        QCOMPARE(f.model->requests(), 3);
        f.model->requestCurrentCompass();
        QCOMPARE(f.session.designRequests(), 3);
        QVERIFY(!f.model->isLoadingPhoneCompass());
        // compassChanged resets the counter.
        f.session.receive(f.msg(QStringLiteral("compassChanged"), true));
        QCOMPARE(f.session.designRequests(), 4);
    }

    void waitEndsAfterFiveSeconds()
    {
        Fixture f;
        f.start();
        QVERIFY(f.model->isLoadingPhoneCompass());
        f.clock.clock.advance(4999);
        QVERIFY(f.model->isLoadingPhoneCompass());
        f.clock.clock.advance(1);
        QVERIFY(!f.model->isLoadingPhoneCompass());
        // The timeout ends only the waiting state. The count is cleared by an answer, so a silent
        // phone still uses up its three tries.
        QCOMPARE(f.model->requests(), 1); // nothing answered: the count stays
    }

    void unreachableSendsNothing()
    {
        Fixture f;
        f.create(false);
        f.session.completeActivation();
        QCOMPARE(f.session.designRequests(), 0);
        QVERIFY(!f.model->isLoadingPhoneCompass());
        f.session.setReachable(true);
        QCOMPARE(f.session.designRequests(), 1);
    }

    void repliesWithoutIntegerAreIgnored_data()
    {
        QTest::addColumn<QCborValue>("value");
        QTest::newRow("text") << QCborValue(QStringLiteral("4"));
        QTest::newRow("float") << QCborValue(4.0);
        QTest::newRow("null") << QCborValue(QCborValue::Null);
    }
    // A reply of the wrong type is treated as no answer at all: nothing is stored and the wait
    // goes on. Even 4.0 is refused, as the value must be a CBOR integer.
    void repliesWithoutIntegerAreIgnored()
    {
        QFETCH(QCborValue, value);
        Fixture f;
        f.start();
        f.session.answerDesign(value);
        QCOMPARE(f.model->selectedCompass(), 0);
        QVERIFY(f.model->isLoadingPhoneCompass());
        QVERIFY(!f.suite.suite().contains(kWatchCompassKey));
    }

    // The designs are 0 to 8, so 9 is the first one past the end and -1 the first one before the
    // start.
    void designOutsideRangeNeverAdopted_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::newRow("12") << qint64(12);
        QTest::newRow("9") << qint64(9);
        QTest::newRow("-1") << qint64(-1);
    }
    void designOutsideRangeNeverAdopted()
    {
        QFETCH(qint64, value);
        Fixture f;
        f.start();
        f.session.answerDesign(value);
        QCOMPARE(f.model->selectedCompass(), 0);
        QVERIFY(!f.suite.suite().contains(kWatchCompassKey));
        QVERIFY(!f.ownDesign());
        // The same range check must hold for a choice made on the watch, not only for the phone's
        // answers.
        f.model->setSelectedCompass(int(value));
        QCOMPARE(f.model->selectedCompass(), 0);
        QVERIFY(!f.suite.suite().contains(kWatchCompassKey));
    }

    void lateAnswerDoesNotOverwriteOwnChoice()
    {
        Fixture f;
        f.start();
        f.model->setSelectedCompass(7); // a swipe while the request is out
        QVERIFY(f.ownDesign());
        f.session.answerDesign(3);
        QCOMPARE(f.model->selectedCompass(), 7);
        QCOMPARE(f.storedDesign(), 7);
        // The answer is discarded as a design but still ends the wait, or the spinner would stay
        // until the timeout.
        QVERIFY(!f.model->isLoadingPhoneCompass());
    }

    // Choosing the design already shown is no choice. Storing it would mark it as the watch's own
    // and stop it from following the phone.
    void swipeToSamePageStoresNothing()
    {
        Fixture f;
        f.start();
        f.model->setSelectedCompass(0);
        QVERIFY(!f.suite.suite().contains(kWatchCompassKey));
        QVERIFY(!f.ownDesign());
    }

    void ownDesignRestoredAndNeverAsks()
    {
        Fixture f;
        // Written before start(), as the model must find the stored design when it comes up.
        f.suite.suite().setInteger(kWatchCompassKey, 5);
        f.suite.suite().setBoolean(kWatchCompassSelectedKey, true);
        f.start();
        QCOMPARE(f.model->selectedCompass(), 5);
        QCOMPARE(f.session.designRequests(), 0);
        f.model->requestCurrentCompass();
        QCOMPARE(f.session.designRequests(), 0);
    }

    void storedDesignOutsideRangeNotRestored()
    {
        Fixture f;
        f.suite.suite().setInteger(kWatchCompassKey, 42);
        f.suite.suite().setBoolean(kWatchCompassSelectedKey, true);
        f.start();
        QCOMPARE(f.model->selectedCompass(), 0);
    }

    void phoneMessages()
    {
        Fixture f;
        f.start();
        f.session.answerDesign(0);
        const int before = f.session.designRequests();
        // Both keys: handled as compassChanged.
        QCborMap both;
        both.insert(QStringLiteral("compassChanged"), 1);
        both.insert(QStringLiteral("request"), QStringLiteral("getAllEvents"));
        auto r1 = f.session.receive(both);
        QVERIFY(r1 && r1->isEmpty());
        // The extra question shows which key won, since the reply is empty either way.
        QCOMPARE(f.session.designRequests(), before + 1);
        // The phone asking the watch for its design gets an empty reply.
        auto r2 = f.session.receive(f.msg(QStringLiteral("request"), QStringLiteral("getCurrentCompass")));
        QVERIFY(r2 && r2->isEmpty());
        auto r3 = f.session.receive(QCborMap());
        QVERIFY(r3 && r3->isEmpty());
    }

    void noSessionNoRequests()
    {
        Fixture f;
        f.model = std::make_unique<CompassManager>(f.locations, &f.haptics, nullptr);
        f.model->requestCurrentCompass();
        QVERIFY(!f.model->isLoadingPhoneCompass());
        QCOMPARE(f.session.sent.size(), 0);
    }

    // One design question is out at a time. A change the phone announces
    // while it is out is asked about once more when it ends, and the watch
    // ends on the phone's latest design, whatever became of the question.
    void oneQuestionAtATimeEndsOnThePhonesLatestDesign_data()
    {
        // Times are absolute. In the last row the questions go out at 0, 2000, 3500, 5000 and 6500
        // ms and are answered with 0, 1, 2, 3 and 5. Design 4 is skipped because it is replaced
        // before the next question. A change still pending outranks the rule that a design other
        // than 0 ends the following.
        QTest::addColumn<QString>("changes"); // "ms:design" after activation, the first question's answer at 1500
        QTest::addColumn<QString>("fates");   // of the questions in turn
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("design");
        QTest::newRow("two changes while the first question is out: one more question")
            << QStringLiteral("100:3 200:5") << QString() << 2 << 5;
        QTest::newRow("a second change before the answer to the first")
            << QStringLiteral("2000:3 2300:5") << QString() << 3 << 5;
        QTest::newRow("a change while the question fails: the retry asks")
            << QStringLiteral("100:3") << QStringLiteral("fail") << 2 << 3;
        QTest::newRow("a change while the connection drops: asked when the phone is back")
            << QStringLiteral("2000:3 2300:5") << QStringLiteral("answer,drop") << 3 << 5;
        QTest::newRow("changes until the phone settles")
            << QStringLiteral("2000:1 3000:2 4000:3 5000:4 6000:5") << QString() << 5 << 5;
    }
    void oneQuestionAtATimeEndsOnThePhonesLatestDesign()
    {
        QFETCH(QString, changes);
        QFETCH(QString, fates);
        QFETCH(int, questions);
        QFETCH(int, design);
        FakeClockScope clock;
        SuiteScope suite;
        FakeLocationService locations;
        // Declared before the model, which keeps a pointer to it, so the phone outlives the model.
        LatePhone phone;
        phone.fates = fates.split(QLatin1Char(','), Qt::SkipEmptyParts);
        CompassManager model(locations, nullptr, &phone);
        phone.completeActivation();
        qint64 at = 0;
        for (const QString& change : changes.split(QLatin1Char(' '))) {
            const qint64 when = change.section(QLatin1Char(':'), 0, 0).toLongLong();
            // The clock moves by the difference: for 2000 and then 2300 it advances 2000 and then
            // 300.
            clock.clock.advance(when - at);
            at = when;
            phone.changeDesign(change.section(QLatin1Char(':'), 1).toInt());
        }
        // Long enough for the open question, retries and timeouts to run out, so a surplus
        // question would show in the count below.
        clock.clock.advance(20000);
        QCOMPARE(model.selectedCompass(), design);
        QCOMPARE(suite.suite().integer(kWatchCompassKey), design);
        QCOMPARE(phone.designRequests(), questions);
        QVERIFY(!model.isLoadingPhoneCompass());
        QCOMPARE(phone.mostOut, 1); // never a second question while one is out
    }

    void appearanceAsksOncePerActivation()
    {
        Fixture f;
        f.start();
        f.session.answerDesign(0); // the phone keeps the design the watch shows
        f.model->requestCurrentCompassOnAppear();
        // The activation's question has been answered, so an appearance adds none. Becoming active
        // again allows one more, and the last call finds that one already used.
        QCOMPARE(f.session.designRequests(), 1); // already answered in this activation
        f.model->appDidBecomeActive();
        f.model->requestCurrentCompassOnAppear();
        QCOMPARE(f.session.designRequests(), 2);
        f.model->requestCurrentCompassOnAppear();
        QCOMPARE(f.session.designRequests(), 2);
    }
};

// Only the model and fakes are used, so no GUI application is needed.
QTEST_GUILESS_MAIN(TstDesignSync)
#include "tst_design_sync.moc"
