// Method calls whose answer is already there when the caller awaits it, with
// arguments that own memory (texts, lists): each must arrive intact, and the
// caller's copies must be released exactly once.
#include "runtime/channel.h"

#include <QCborArray>
#include <QTest>

using namespace zenvoro;

class TstChannelArguments : public QObject {
    Q_OBJECT
private slots:
    void synchronousAnswersWithOwnedArguments()
    {
        BinaryMessenger a, b;
        BinaryMessenger::pair(a, b);
        MethodChannel caller(&a, QStringLiteral("c"));
        MethodChannel callee(&b, QStringLiteral("c"));
        QStringList seen;
        callee.setMethodCallHandler([&](const MethodCall& call) {
            seen << call.arguments.toString() + call.arguments.toArray().at(0).toString();
            return Task<MethodResult>::fromValue(MethodResult::success(call.arguments));
        });
        for (int i = 0; i < 2000; ++i) {
            const QString text = QStringLiteral("watch_event_%1").arg(i);
            const QCborValue arg = i % 2 ? QCborValue(text) : QCborValue(QCborArray{text});
            Task<MethodResult> t = caller.invokeMethod(QStringLiteral("watchEventReceived"), arg);
            QVERIFY(t.isDone());
            QCOMPARE(t.result().value, arg);
        }
        QCOMPARE(seen.size(), 2000);
        QCOMPARE(seen.last(), QStringLiteral("watch_event_1999"));
    }
};

QTEST_GUILESS_MAIN(TstChannelArguments)
#include "tst_channel_arguments.moc"
