// The watch program's app object: what it builds, it frees again, and what
// a phone can make it write to its log.
#include "runtime/fake_clock.h"
#include "runtime/repeated_line.h"
#include "runtime/testing/test_support.h"
#include "tests/watch/watch_fakes.h"
#include "runtime/watch_session/session_server.h"
#include "watch/platform/local_socket_watch_session.h"
#include "watch/platform/user_defaults.h"
#include "watch/platform/watch_events_file.h"
#include "watch/watch_keys.h"
#include "watch/zenvoro_watch_app_app.h"

#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace zenvoro;
using namespace zenvoro::watch;

namespace {
// A watch on its own, offscreen, with the location permission given.
WatchOptions grantedOffscreen(const QString& dataDir)
{
    WatchOptions o;
    o.offscreen = true;
    o.dataDir = dataDir;
    o.noSession = true;
    o.permission = QStringLiteral("granted");
    return o;
}

// One message more from the phone, answered at once and without a line: when
// its answer is back, the watch has read all the phone sent before it.
bool settle(watchsession::SessionEndpoint& phone)
{
    bool back = false;
    QCborMap other;
    other.insert(QStringLiteral("other"), 1);
    phone.sendMessage(other, [&](const QCborMap&) { back = true; }, [](const QString&) {});
    return QTest::qWaitFor([&] { return back; }, 5000);
}
} // namespace

class TestWatchApp : public QObject {
    Q_OBJECT
private slots:
    // The phone's words reach the watch's log cut short and escaped: an
    // error code carrying a line break and a line of the watch's own, tens
    // of thousands of characters long, neither forges a line nor fills it.
    void thePhonesWordsReachTheLogCutAndEscaped()
    {
        FakeClockScope clock;
        zenvoro::testing::LogCapture logs;
        watchsession::SessionServer phone(QStringLiteral("zw-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12));
        QVERIFY(phone.listen());
        const QString code = QStringLiteral("oops\nWatch: FAKE LINE\n") + QString(60000, QLatin1Char('Z'));
        bool refused = false;
        phone.endpoint().setMessageHandler([&](const QCborMap& body, watchsession::SessionEndpoint::ReplyHandler reply) {
            const bool list = body.contains(QStringLiteral("allWatchEvents"));
            refused = refused || list;
            reply(list ? watchsession::SessionEndpoint::failure(code) : QCborMap());
        });
        QTemporaryDir dir;
        WatchOptions o = grantedOffscreen(dir.path());
        o.noSession = false;
        o.socketName = phone.name();
        Zenvoro_Watch_AppApp app(o);
        QVERIFY(app.start());
        clock.clock.flush(); // the session's activation
        QVERIFY(QTest::qWaitFor([&] { return phone.endpoint().isConnected(); }, 5000));
        app.contentView()->compassManager().logEvent(QStringLiteral("watch_one"));
        QVERIFY(settle(phone.endpoint()));
        QCborMap pull;
        pull.insert(QStringLiteral("request"), QStringLiteral("getAllEvents"));
        phone.endpoint().sendMessage(pull, nullptr, nullptr);
        QVERIFY(QTest::qWaitFor([&] { return refused && logs.contains(QStringLiteral("FAKE LINE")); }, 5000));
        for (const QString& line : std::as_const(logs.lines)) {
            QVERIFY2(!line.contains(QLatin1Char('\n')), qPrintable(line.left(200)));
            QVERIFY2(line.size() <= 600, qPrintable(QString::number(line.size())));
        }
        QVERIFY(logs.contains(QStringLiteral("oops\\nWatch: FAKE LINE\\n")));
    }

    // Until a card shows, the watch sets up no font and loads no Qt Quick
    // Controls: its dials' letters are kept outlines and its pager is a list
    // view (fonts and controls were a third of its memory).
    void dialsLoadNoFontAndNoControls()
    {
        QTemporaryDir dir;
        const WatchOptions o = grantedOffscreen(dir.path());
        Zenvoro_Watch_AppApp app(o);
        QVERIFY(app.start());
        QQuickItem* dial = nullptr;
        QList<QQuickItem*> items;
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (auto* q = qobject_cast<QQuickWindow*>(w))
                items << q->contentItem();
        while (!items.isEmpty() && !dial) {
            QQuickItem* i = items.takeFirst();
            if (i->objectName() == QLatin1String("dial1"))
                dial = i;
            items += i->childItems();
        }
        QVERIFY(dial);
        QTRY_COMPARE(dial->property("status").toInt(), 1 /* Ready */);
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QString mapped = QString::fromUtf8(maps.readAll());
        for (const QString& what : {QStringLiteral("/fontconfig/"), QStringLiteral("/fonts/"), QStringLiteral("QuickTemplates2"),
                                    QStringLiteral("/QtQuick/Controls/")})
            QVERIFY2(!mapped.contains(what), qPrintable(what));
        UserDefaults::resetCache();
    }

    // A phone (or any program of the same user serving the session) may send
    // the same message as fast as it can write: each is handled, and the
    // watch's log grows by a few lines a minute, the next one saying how
    // many like it were left out. However many design changes the phone
    // announces, the watch has one question about it out at a time. What it
    // answers with the design already shown, and the phone's app coming and
    // going, are no new appearance of the compass pages: no line, no
    // events-file line, no event sent to the phone, nothing written to the
    // defaults.
    void floodFromThePhoneKeepsTheLogBounded_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("design"); // what the phone answers when asked for its design
        QTest::addColumn<bool>("quiet");
        QTest::addColumn<bool>("linePerMessage"); // each message has the watch write the same line
        QTest::newRow("pulls of the event list") << QStringLiteral("request") << QStringLiteral("getAllEvents") << 99 << false
                                                 << true;
        // The changes make the watch ask for the design, and the answer is
        // a number that is no design.
        QTest::newRow("design changes, answered with no design") << QStringLiteral("compassChanged") << QStringLiteral("99") << 99
                                                                 << false << false;
        QTest::newRow("design changes, answered with the design shown") << QStringLiteral("compassChanged") << QStringLiteral("0")
                                                                        << 0 << true << false;
        // No message: the phone's app stops and starts again, and the watch
        // asks for the design each time it can reach it.
        QTest::newRow("the phone's app toggled, answered with the design shown") << QString() << QString() << 0 << true << false;
    }
    void floodFromThePhoneKeepsTheLogBounded()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(int, design);
        QFETCH(bool, quiet);
        QFETCH(bool, linePerMessage);
        FakeClockScope clock;
        zenvoro::testing::LogCapture logs;
        watchsession::SessionServer phone(QStringLiteral("zw-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12));
        QVERIFY(phone.listen());
        int watchEvents = 0;
        int designRequests = 0;
        phone.endpoint().setMessageHandler([&](const QCborMap& body, watchsession::SessionEndpoint::ReplyHandler reply) {
            QCborMap answer;
            if (body.value(QStringLiteral("request")).toString() == QLatin1String("getCurrentCompass")) {
                answer.insert(QStringLiteral("selectedCompass"), design);
                ++designRequests;
            }
            if (body.contains(QStringLiteral("watchEvent")))
                ++watchEvents;
            reply(answer);
        });
        QTemporaryDir dir;
        WatchOptions o = grantedOffscreen(dir.path());
        o.noSession = false;
        o.socketName = phone.name();
        o.eventsFile = dir.filePath(QStringLiteral("events.jsonl"));
        Zenvoro_Watch_AppApp app(o);
        QVERIFY(app.start());
        auto closeEvents = qScopeGuard([] { WatchEventsFile::instance().close(); });
        clock.clock.flush(); // the session's activation
        QVERIFY(QTest::qWaitFor([&] { return phone.endpoint().isConnected(); }, 5000));
        phone.endpoint().sendState(true); // the phone's app runs: the watch may ask it
        auto settle = [&] { return ::settle(phone.endpoint()); };
        app.contentView()->compassManager().logEvent(QStringLiteral("watch_one"));
        QVERIFY(settle());
        // The start-up spinner leaves, and the wait for the first answer
        // ends: the compass pages are up.
        clock.clock.advance(std::max(ContentView::kStartupSpinnerMs, CompassManager::kLoadingWaitMs));
        QVERIFY(settle() && settle());
        QCOMPARE(app.contentView()->screen(), ContentView::Screen::CompassPages);
        auto eventsLines = [&] {
            QFile f(o.eventsFile);
            return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : -1;
        };
        const QString suiteFile = UserDefaults(kAppGroupSuite).filePath();
        auto suiteFileNow = [&] { return zenvoro::watch::testing::fileWriteStamp(suiteFile); };
        QCborMap message;
        message.insert(key, value);
        constexpr int kMessages = 400;
        auto flood = [&] {
            int answered = 0;
            const int linesBefore = logs.reports;
            const int eventsBefore = eventsLines();
            const int watchEventsBefore = watchEvents;
            const int designRequestsBefore = designRequests;
            const QString suiteBefore = suiteFileNow();
            for (int i = 0; i < kMessages; ++i) {
                if (key.isEmpty()) {
                    phone.endpoint().sendState(false);
                    phone.endpoint().sendState(true);
                    ++answered;
                } else {
                    phone.endpoint().sendMessage(message, [&](const QCborMap&) { ++answered; }, [](const QString&) {});
                }
            }
            // Twice: what the watch sent on is answered too.
            if (!QTest::qWaitFor([&] { return answered == kMessages; }, 20000) || !settle() || !settle())
                return -1;
            // The first question, and one more for the changes announced
            // while it was out.
            if (designRequests - designRequestsBefore > 2) {
                qWarning("%d design requests", designRequests - designRequestsBefore);
                return -1;
            }
            if (quiet && logs.reports != linesBefore)
                qWarning() << logs.lines.mid(logs.lines.size() - (logs.reports - linesBefore));
            if (quiet) {
                const int moreEvents = eventsLines() - eventsBefore;
                const bool written = suiteFileNow() != suiteBefore;
                const bool pagesUp = app.contentView()->screen() == ContentView::Screen::CompassPages;
                if (moreEvents || watchEvents != watchEventsBefore || written || !pagesUp) {
                    qWarning("%d events-file lines, %d events sent, defaults %s, pages %s", moreEvents,
                             watchEvents - watchEventsBefore, written ? "written" : "untouched", pagesUp ? "up" : "gone");
                    return -1;
                }
            }
            return logs.reports - linesBefore;
        };
        const int first = flood();
        // A few lines (before, one to three a message), whatever the watch's
        // own traffic adds meanwhile.
        constexpr int kAtMost = 10;
        if (quiet)
            QCOMPARE(first, 0);
        // (The line of an answer that is no design was written at the start,
        // within the same minute, when the watch first asked.)
        QVERIFY(quiet || !linePerMessage || first > 0);
        QVERIFY2(first <= kAtMost, qPrintable(QStringLiteral("%1 lines").arg(first)));
        // Within the minute the lines stay held.
        QCOMPARE(flood(), 0);
        // A minute on, in steps the session's watchdog sees traffic in; the
        // watch's own timers run meanwhile.
        for (qint64 ms = 0; ms < log::RepeatedLine::kIntervalMs; ms += watchsession::SessionEndpoint::kPingIntervalMs) {
            clock.clock.advance(watchsession::SessionEndpoint::kPingIntervalMs);
            QVERIFY(settle());
        }
        QVERIFY(settle());
        const int later = logs.lines.size();
        const int again = flood();
        if (quiet) {
            QCOMPARE(again, 0);
            UserDefaults::resetCache();
            return;
        }
        QVERIFY(again > 0 && again <= kAtMost);
        // The line says what it stands for: the two floods but itself (and
        // what the watch asked on its own).
        const QRegularExpression held(QStringLiteral("\\((\\d+) more like it since the last\\)"));
        int mostHeld = 0;
        for (const QString& line : logs.lines.mid(later))
            if (const auto m = held.match(line); m.hasMatch())
                mostHeld = std::max(mostHeld, m.captured(1).toInt());
        if (log::developerLogEnabled() && linePerMessage) // else the pulls' lines are silent
            QVERIFY(mostHeld >= 2 * kMessages - 1);
        UserDefaults::resetCache();
    }

    // A program of the same user serving the session pulls the event list
    // as fast as it can write, and never answers the list it is sent. The
    // watch answers every pull, but waits for no more than a bounded number
    // of replies: however long the flood, what it holds (reply waits and
    // their timers) and what it sends stay the same. The waits end by their
    // time-out, and the watch is back to what it was before.
    void floodOfPullsFromAPeerThatNeverAnswers_data()
    {
        QTest::addColumn<int>("pulls");
        QTest::newRow("a short flood") << 3 * LocalSocketWatchSession::kMaxAwaitedReplies;
        QTest::newRow("a flood ten times as long") << 30 * LocalSocketWatchSession::kMaxAwaitedReplies;
    }
    void floodOfPullsFromAPeerThatNeverAnswers()
    {
        QFETCH(int, pulls);
        using watchsession::SessionEndpoint;
        FakeClockScope clock;
        zenvoro::testing::LogCapture logs;
        watchsession::SessionServer peer(QStringLiteral("zw-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12));
        QVERIFY(peer.listen());
        bool answering = true;
        int listsSent = 0;
        QList<SessionEndpoint::ReplyHandler> unanswered;
        peer.endpoint().setMessageHandler([&](const QCborMap& body, SessionEndpoint::ReplyHandler reply) {
            if (body.contains(QStringLiteral("allWatchEvents")))
                ++listsSent;
            if (answering)
                reply(QCborMap());
            else
                unanswered << reply; // held, never called
        });
        QTemporaryDir dir;
        WatchOptions o = grantedOffscreen(dir.path());
        o.noSession = false;
        o.socketName = peer.name();
        Zenvoro_Watch_AppApp app(o);
        QVERIFY(app.start());
        clock.clock.flush(); // the session's activation
        QVERIFY(QTest::qWaitFor([&] { return peer.endpoint().isConnected(); }, 5000));
        auto* session = qobject_cast<LocalSocketWatchSession*>(app.session());
        QVERIFY(session);
        SessionEndpoint& watch = session->endpoint();
        auto settle = [&] { return ::settle(peer.endpoint()); };
        app.contentView()->compassManager().logEvent(QStringLiteral("watch_one"));
        QVERIFY(settle() && settle());
        // Past the start: what is left are the timers the watch always has.
        clock.clock.advance(std::max(ContentView::kStartupSpinnerMs, CompassManager::kLoadingWaitMs));
        QVERIFY(settle() && settle());
        QCOMPARE(watch.pendingReplies(), 0);
        const int timersBefore = clock.clock.pendingTimers();

        answering = false;
        QCborMap pull;
        pull.insert(QStringLiteral("request"), QStringLiteral("getAllEvents"));
        int answered = 0;
        for (int i = 0; i < pulls; ++i)
            peer.endpoint().sendMessage(pull, [&](const QCborMap&) { ++answered; }, [](const QString&) {});
        QVERIFY(QTest::qWaitFor([&] { return answered == pulls; }, 20000));
        QVERIFY(settle());
        // Each pull is answered, but what the watch waits for, and the lists
        // it sent, stop at the bound.
        QCOMPARE(watch.pendingReplies(), LocalSocketWatchSession::kMaxAwaitedReplies);
        QCOMPARE(listsSent, LocalSocketWatchSession::kMaxAwaitedReplies);
        clock.clock.flush(); // the failures of what was not sent are reported
        QCOMPARE(clock.clock.pendingTimers(), timersBefore + LocalSocketWatchSession::kMaxAwaitedReplies);
        QVERIFY(watch.isConnected());

        // The peer stops; the waits end by their time-out.
        answering = true;
        clock.clock.advance(SessionEndpoint::kDefaultReplyTimeoutMs);
        QVERIFY(settle());
        QCOMPARE(watch.pendingReplies(), 0);
        clock.clock.flush();
        QCOMPARE(clock.clock.pendingTimers(), timersBefore);
        // And the watch is itself again: a pull sends the list, and it is answered.
        bool replied = false;
        peer.endpoint().sendMessage(pull, [&](const QCborMap&) { replied = true; }, [](const QString&) {});
        QVERIFY(QTest::qWaitFor([&] { return replied; }, 5000));
        QVERIFY(settle());
        QCOMPARE(listsSent, LocalSocketWatchSession::kMaxAwaitedReplies + 1);
        QCOMPARE(watch.pendingReplies(), 0);
        UserDefaults::resetCache();
    }

    // A phone announces a design and another 300 ms later, and answers each
    // question 1.5 s late with the design it had when asked: the watch ends
    // on the later design, as the phone shows it.
    void secondDesignChangeBeforeTheAnswerIsNotLost()
    {
        using watchsession::SessionEndpoint;
        FakeClockScope clock;
        watchsession::SessionServer phone(QStringLiteral("zw-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12));
        QVERIFY(phone.listen());
        QObject answers; // owns the phone's late answers
        int design = 0;
        int questions = 0;
        int open = 0; // questions not answered yet
        phone.endpoint().setMessageHandler([&](const QCborMap& body, SessionEndpoint::ReplyHandler reply) {
            if (body.value(QStringLiteral("request")).toString() != QLatin1String("getCurrentCompass")) {
                reply(QCborMap());
                return;
            }
            ++questions;
            ++open;
            QCborMap answer;
            answer.insert(QStringLiteral("selectedCompass"), design);
            Clock::instance().singleShot(&answers, 1500, [reply, answer, &open] {
                --open;
                reply(answer);
            });
        });
        QTemporaryDir dir;
        WatchOptions o = grantedOffscreen(dir.path());
        o.noSession = false;
        o.socketName = phone.name();
        Zenvoro_Watch_AppApp app(o);
        QVERIFY(app.start());
        clock.clock.flush(); // the session's activation
        QVERIFY(QTest::qWaitFor([&] { return phone.endpoint().isConnected(); }, 5000));
        phone.endpoint().sendState(true); // the phone's app runs: the watch asks it
        auto settle = [&] { return ::settle(phone.endpoint()) && ::settle(phone.endpoint()); };
        // Past the start, the first question answered with design 0.
        clock.clock.advance(std::max(ContentView::kStartupSpinnerMs, CompassManager::kLoadingWaitMs));
        QVERIFY(settle());
        clock.clock.advance(1500);
        QVERIFY(settle());
        QCOMPARE(questions, 1);
        QCOMPARE(open, 0);
        CompassManager& watch = app.contentView()->compassManager();
        QCOMPARE(watch.selectedCompass(), 0);
        QCborMap changed;
        changed.insert(QStringLiteral("compassChanged"), true);
        auto announce = [&](int to) {
            design = to;
            phone.endpoint().sendMessage(changed, [](const QCborMap&) {}, [](const QString&) {});
            return settle();
        };
        QVERIFY(announce(3));
        QCOMPARE(open, 1);
        clock.clock.advance(300);
        QVERIFY(announce(5));
        QCOMPARE(open, 1); // one question at a time
        for (int step = 0; step < 10; ++step) { // the late answers, and what they start
            clock.clock.advance(500);
            QVERIFY(settle());
        }
        QCOMPARE(watch.selectedCompass(), 5);
        QCOMPARE(UserDefaults(kAppGroupSuite).integer(kWatchCompassKey), 5);
        UserDefaults::resetCache();
    }

    // The root view holds the dial images (megabytes): it goes with the app.
    void rootViewIsFreedWithTheApp()
    {
        QTemporaryDir dir;
        const WatchOptions o = grantedOffscreen(dir.path());
        QPointer<QQuickItem> root;
        {
            Zenvoro_Watch_AppApp app(o);
            QVERIFY(app.start());
            QQuickWindow* window = nullptr;
            for (QWindow* w : QGuiApplication::topLevelWindows())
                if (auto* q = qobject_cast<QQuickWindow*>(w))
                    window = q;
            QVERIFY(window);
            QVERIFY(!window->contentItem()->childItems().isEmpty());
            root = window->contentItem()->childItems().first();
            QVERIFY(root);
        }
        QVERIFY(!root);
        UserDefaults::resetCache();
    }
};

QTEST_MAIN(TestWatchApp)
#include "tst_watch_app.moc"
