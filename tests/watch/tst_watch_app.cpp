// The watch program's app object: what it builds, it frees again, and what
// a phone can make it write to its log.
#include "runtime/fake_clock.h"
#include "runtime/repeated_line.h"
#include "runtime/testing/test_support.h"
#include "runtime/watch_session/session_server.h"
#include "watch/platform/user_defaults.h"
#include "watch/zenvoro_watch_app_app.h"

#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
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
} // namespace

class TestWatchApp : public QObject {
    Q_OBJECT
private slots:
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
    // many like it were left out.
    void floodFromThePhoneKeepsTheLogBounded_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("pulls of the event list") << QStringLiteral("request") << QStringLiteral("getAllEvents");
        // Each change makes the watch ask for the design, and the answer
        // is a number that is no design.
        QTest::newRow("design changes, answered with no design") << QStringLiteral("compassChanged") << QStringLiteral("99");
    }
    void floodFromThePhoneKeepsTheLogBounded()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        FakeClockScope clock;
        testing::LogCapture logs;
        watchsession::SessionServer phone(QStringLiteral("zw-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12));
        QVERIFY(phone.listen());
        phone.endpoint().setMessageHandler([](const QCborMap& body, watchsession::SessionEndpoint::ReplyHandler reply) {
            QCborMap answer;
            if (body.value(QStringLiteral("request")).toString() == QLatin1String("getCurrentCompass"))
                answer.insert(QStringLiteral("selectedCompass"), 99);
            reply(answer);
        });
        QTemporaryDir dir;
        WatchOptions o = grantedOffscreen(dir.path());
        o.noSession = false;
        o.socketName = phone.name();
        Zenvoro_Watch_AppApp app(o);
        QVERIFY(app.start());
        clock.clock.flush(); // the session's activation
        QVERIFY(QTest::qWaitFor([&] { return phone.endpoint().isConnected(); }, 5000));
        phone.endpoint().sendState(true); // the phone's app runs: the watch may ask it
        // One message more, answered at once and without a line: when its
        // answer is back, the watch has read all the phone sent before it.
        auto settle = [&] {
            bool back = false;
            QCborMap other;
            other.insert(QStringLiteral("other"), 1);
            phone.endpoint().sendMessage(other, [&](const QCborMap&) { back = true; }, [](const QString&) {});
            return QTest::qWaitFor([&] { return back; }, 5000);
        };
        app.contentView()->compassManager().logEvent(QStringLiteral("watch_one"));
        QVERIFY(settle());
        QCborMap message;
        message.insert(key, value);
        constexpr int kMessages = 400;
        auto flood = [&] {
            int answered = 0;
            const int linesBefore = logs.reports;
            for (int i = 0; i < kMessages; ++i)
                phone.endpoint().sendMessage(message, [&](const QCborMap&) { ++answered; }, [](const QString&) {});
            // Twice: what the watch sent on is answered too.
            if (!QTest::qWaitFor([&] { return answered == kMessages; }, 20000) || !settle() || !settle())
                return -1;
            return logs.reports - linesBefore;
        };
        const int first = flood();
        // A few lines (before, one to three a message), whatever the watch's
        // own traffic adds meanwhile.
        constexpr int kAtMost = 10;
        QVERIFY(first > 0);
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
        QVERIFY(again > 0 && again <= kAtMost);
        // The line says what it stands for: the two floods but itself (and
        // what the watch asked on its own).
        const QRegularExpression held(QStringLiteral("\\((\\d+) more like it since the last\\)"));
        int mostHeld = 0;
        for (const QString& line : logs.lines.mid(later))
            if (const auto m = held.match(line); m.hasMatch())
                mostHeld = std::max(mostHeld, m.captured(1).toInt());
        if (log::developerLogEnabled()) // else the pulls' lines are silent
            QVERIFY(mostHeld >= 2 * kMessages - 1);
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
