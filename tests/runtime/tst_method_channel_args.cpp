/*
 * Makes fifty calls over a paired messenger and, after each answer, checks that the caller's own
 * strings still read as they did before.
 */
#include "runtime/channel.h"

#include <QTest>

using namespace zenvoro;

// A call must leave the caller's method name and arguments intact: they are
// implicitly shared, so one release too many frees them under the caller.
class TestMethodChannelArgs : public QObject {
    Q_OBJECT
private slots:
    void callerKeepsItsStrings()
    {
        BinaryMessenger a, b;
        BinaryMessenger::pair(a, b);
        QStringList seen;
        // This MethodChannel is a temporary that is gone after the statement, so the handler must
        // outlive the channel it was set through.
        MethodChannel(&b, QStringLiteral("ch")).setMethodCallHandler([&](const MethodCall& call) {
            seen << call.method + QLatin1Char(':') + call.arguments.toString();
            return Task<MethodResult>::fromValue(MethodResult::success());
        });
        MethodChannel channel(&a, QStringLiteral("ch"));
        for (int i = 0; i < 50; ++i) {
            // Text built at run time is reference counted on the heap; a bare QStringLiteral is
            // static data and would hide an extra release.
            const QString method = QString::fromLatin1("method_%1").arg(i);
            const QCborValue argument(QString::fromLatin1("argument_%1").arg(i));
            auto t = channel.invokeMethod(method, argument);
            QVERIFY(t.isDone() && t.result().isSuccess());
            // Compared with a newly built string, since a copy would share the data under test.
            QCOMPARE(method, QString::fromLatin1("method_%1").arg(i));
            QCOMPARE(argument.toString(), QString::fromLatin1("argument_%1").arg(i));
        }
        QCOMPARE(seen.size(), 50);
        QCOMPARE(seen.last(), QStringLiteral("method_49:argument_49"));
    }
};

QTEST_GUILESS_MAIN(TestMethodChannelArgs)
#include "tst_method_channel_args.moc"
