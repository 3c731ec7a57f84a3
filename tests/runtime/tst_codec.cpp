/*
 * Turns values, method calls and results into bytes and back, and checks that malformed bytes end
 * as an error result or as no value. The last test sends calls between two paired messengers,
 * where a handler answers at once, later, or by throwing. It reads each answer straight after the
 * step that produces it, without running an event loop. Every test builds its own data, so their
 * order does not matter.
 */
#include "runtime/channel.h"
#include "runtime/codec.h"
#include <QCborArray>
#include <QCborMap>
#include <QTest>

using namespace zenvoro;

class TestCodec : public QObject {
    Q_OBJECT
private slots:
    void integersAndFloatsStayApart_data()
    {
        QTest::addColumn<QCborValue>("value");
        QTest::newRow("int 1") << QCborValue(1);
        QTest::newRow("double 1.0") << QCborValue(1.0);
        // This is -(2^53 + 1), which a double cannot hold: a codec that passed integers through a
        // double would give back -9007199254740992.
        QTest::newRow("negative int") << QCborValue(qint64(-9007199254740993LL));
        QTest::newRow("string") << QCborValue(QStringLiteral("qibla_found|a=1"));
        QTest::newRow("null") << QCborValue(QCborValue::Null);
        QTest::newRow("bool") << QCborValue(true);
    }
    void integersAndFloatsStayApart()
    {
        QFETCH(QCborValue, value);
        auto back = codec::decodeValue(codec::encodeValue(value));
        QVERIFY(back);
        // Comparing the type first makes a 1 that came back as 1.0 show up as a change of type.
        QCOMPARE(back->type(), value.type());
        QCOMPARE(*back, value);
    }

    void mapsKeepTheirOrderAndListsNest()
    {
        QCborMap m;
        m.insert(QStringLiteral("zeta"), 1);
        m.insert(QStringLiteral("alpha"), 2.5);
        m.insert(QStringLiteral("mid"), QCborArray{1, 2.0, QStringLiteral("x")});
        auto back = codec::decodeValue(codec::encodeValue(m))->toMap();
        QStringList keys;
        for (auto it = back.begin(); it != back.end(); ++it)
            keys << it.key().toString();
        // The insertion order is neither alphabetical (alpha, mid, zeta) nor by length (mid, zeta,
        // alpha), so a codec that sorted keys either way would fail here.
        QCOMPARE(keys, (QStringList{"zeta", "alpha", "mid"}));
        // 2.0 has no fraction, so it is the element an encoder that shrinks numbers would turn
        // into an integer.
        QVERIFY(back.value(QStringLiteral("mid")).toArray().at(1).isDouble());
        QVERIFY(back.value(QStringLiteral("mid")).toArray().at(0).isInteger());
    }

    void envelopesRoundTrip()
    {
        auto call = codec::decodeMethodCall(codec::encodeMethodCall({QStringLiteral("updateCompass"), QCborValue(3)}));
        QVERIFY(call);
        QCOMPARE(call->method, QString("updateCompass"));
        QCOMPARE(call->arguments.toInteger(), 3);

        auto ok = codec::decodeResult(codec::encodeResult(MethodResult::success(QCborValue(4))));
        QVERIFY(ok.isSuccess());
        QCOMPARE(ok.value.toInteger(), 4);

        auto err = codec::decodeResult(codec::encodeResult(MethodResult::error("Unimplemented", "no such method")));
        QVERIFY(err.isError());
        QCOMPARE(err.code, QString("Unimplemented"));
        QCOMPARE(err.message, QString("no such method"));

        QVERIFY(codec::decodeResult(QByteArray()).isNotImplemented());
        // The explicit length keeps the zero byte; without it QByteArray would stop there and hold
        // only one byte.
        QVERIFY(codec::decodeResult(QByteArray("\xff\x00", 2)).isError());
        QVERIFY(!codec::decodeMethodCall(QByteArray("garbage")));
    }

    // A reply's first element says success (0) or error (1). A peer may put
    // any number there: one that is no 64-bit integer (NaN, 1e300, the
    // infinities) reads as a malformed envelope, never as an integer.
    void replyTagIsReadChecked_data()
    {
        QTest::addColumn<QCborValue>("tag");
        QTest::addColumn<bool>("success");
        QTest::newRow("integer 0") << QCborValue(0) << true;
        QTest::newRow("double 0.0") << QCborValue(0.0) << true;
        QTest::newRow("integer 1") << QCborValue(1) << false;
        QTest::newRow("1e300") << QCborValue(1e300) << false;
        QTest::newRow("-1e300") << QCborValue(-1e300) << false;
        QTest::newRow("nan") << QCborValue(qQNaN()) << false;
        QTest::newRow("inf") << QCborValue(qInf()) << false;
        // One past the largest qint64 and exact as a double, so a range check that lets the limit
        // itself through fails on this row.
        QTest::newRow("2^63") << QCborValue(9223372036854775808.0) << false;
        QTest::newRow("text") << QCborValue(QStringLiteral("0")) << false;
    }
    void replyTagIsReadChecked()
    {
        QFETCH(QCborValue, tag);
        QFETCH(bool, success);
        // The envelope is built by hand so that the tag can be anything. With tag 1 the array is
        // [1, 7], which lacks a code and a message, so that row expects decode_error as well.
        const MethodResult r = codec::decodeResult(QCborValue(QCborArray{tag, 7}).toCbor());
        QCOMPARE(r.isSuccess(), success);
        if (!success)
            QCOMPARE(r.code, QStringLiteral("decode_error"));
    }

    void methodChannelBetweenPairedMessengers()
    {
        BinaryMessenger app, host;
        BinaryMessenger::pair(app, host);
        MethodChannel appSide(&app, QStringLiteral("com.vellumar.zenvoro/compass"));
        MethodChannel hostSide(&host, QStringLiteral("com.vellumar.zenvoro/compass"));

        // No handler is set on the host side yet: the call must finish at once as not implemented
        // instead of staying pending.
        auto before = appSide.invokeMethod(QStringLiteral("getAllEventsFromAppGroup"));
        QVERIFY(before.isDone());
        QVERIFY(before.result().isNotImplemented());

        // Declared outside the handler, which captures it by reference, so the test can complete
        // the answer after the handler has returned.
        Completer<MethodResult> later;
        hostSide.setMethodCallHandler([&](const MethodCall& c) -> Task<MethodResult> {
            if (c.method == QLatin1String("later"))
                return later.task();
            if (c.method == QLatin1String("throw"))
                throw std::runtime_error("handler failed");
            return Task<MethodResult>::fromValue(MethodResult::success(QCborArray{QStringLiteral("watch_app_open")}));
        });
        auto r = appSide.invokeMethod(QStringLiteral("getAllEventsFromAppGroup"));
        QVERIFY(r.isDone());
        QCOMPARE(r.result().value.toArray().at(0).toString(), QString("watch_app_open"));

        auto pending = appSide.invokeMethod(QStringLiteral("later"));
        QVERIFY(!pending.isDone());
        later.complete(MethodResult::error(QStringLiteral("E"), QStringLiteral("late")));
        QCOMPARE(pending.result().code, QString("E"));

        // The exception must reach the caller as an error result; if it escaped from invokeMethod,
        // the check below would never run.
        auto thrown = appSide.invokeMethod(QStringLiteral("throw"));
        QVERIFY(thrown.result().isError());
    }
};

QTEST_GUILESS_MAIN(TestCodec)
#include "tst_codec.moc"
