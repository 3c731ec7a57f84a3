// Location records in the running app: each start of the main screen stores a
// record stamped with the time of a loopback time server and posts what is
// stored to a loopback location service; a refused upload keeps the record on
// disk, and the next start sends it again together with its own.
#include "runtime/testing/loopback_http_server.h"
#include "runtime/testing/loopback_ntp_server.h"
#include "tests/support/host_process.h"

#include <QTemporaryDir>
#include <QUuid>
#include <QTest>

using namespace zenvoro::testing;

class TestRecordsRun : public QObject {
    Q_OBJECT
private slots:
    void recordsAreStoredAndUploadedAcrossRuns()
    {
        const QString bin = builtBinary();
        if (bin.isEmpty())
            QSKIP("host binary not built");
        int status = 500;
        LoopbackHttpServer service([&](const HttpRequestRecord&) { return HttpAnswer::json({}, status); });
        QVERIFY(service.start());
        LoopbackNtpServer ntp;
        QVERIFY(ntp.start());
        constexpr qint64 kAheadMs = 6 * 3600 * 1000; // a device clock six hours slow
        ntp.setOffsetMs(kAheadMs);
        const QByteArray token = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
        const QStringList env{QStringLiteral("ZENVORO_LOCATION_API_URL=") + service.baseUrl().toString(),
                              QStringLiteral("ZENVORO_LOCATION_API_AUTH_TOKEN=") + QString::fromLatin1(token),
                              QStringLiteral("ZENVORO_NTP_SERVER=") + ntp.address()};
        QTemporaryDir dir;
        auto run = [&](const QString& socket) {
            return runHost(bin, dir.path(),
                           {QStringLiteral("--location"), QStringLiteral("41.0082,28.9784"), QStringLiteral("--set"),
                            QStringLiteral("watch_socket=zenvoro-rec-%1-%2").arg(socket).arg(QCoreApplication::applicationPid()),
                            QStringLiteral("--set"), QStringLiteral("tap_delay=150"), QStringLiteral("--set"),
                            QStringLiteral("calibration_choice=later"), QStringLiteral("--exit-after"), QStringLiteral("9000")},
                           60000, env, true);
        };

        // First run: the service refuses; the record stays in the store.
        const HostRun first = run(QStringLiteral("a"));
        if (first.crashed || first.exitCode != 0)
            qWarning().noquote() << first.exitCode << first.output.right(3000);
        QVERIFY2(!first.crashed && first.exitCode == 0, first.output.constData());
        QCOMPARE(service.requests().size(), 1);
        const HttpRequestRecord refused = service.requests().first();
        QCOMPARE(refused.path, QStringLiteral("/api/locations"));
        QCOMPARE(refused.headers.value("authorization"), QByteArray("Basic ") + token);
        const QJsonObject firstRecord = QJsonDocument::fromJson(refused.body).object();
        QCOMPARE(firstRecord.value(QStringLiteral("eventType")).toString(), QStringLiteral("first_open"));
        QCOMPARE(firstRecord.value(QStringLiteral("app")).toString(), QStringLiteral("ZV"));
        QVERIFY(ntp.requests() >= 1);
        // Stamped with the time server's time, not the device clock.
        const QDateTime stamped = QDateTime::fromString(firstRecord.value(QStringLiteral("timestampIso")).toString(), Qt::ISODateWithMs);
        QVERIFY2(qAbs(stamped.msecsTo(QDateTime::currentDateTimeUtc().addMSecs(kAheadMs))) < 120000,
                 qPrintable(stamped.toString(Qt::ISODateWithMs)));

        // Second run: both records go in one batch, in stored order.
        status = 201;
        const HostRun second = run(QStringLiteral("b"));
        QVERIFY2(!second.crashed && second.exitCode == 0, second.output.constData());
        QCOMPARE(service.requests().size(), 2);
        const HttpRequestRecord batch = service.requests().at(1);
        QCOMPARE(batch.path, QStringLiteral("/api/locations/batch"));
        const QJsonArray locations = QJsonDocument::fromJson(batch.body).object().value(QStringLiteral("locations")).toArray();
        QCOMPARE(locations.size(), 2);
        QCOMPARE(locations.at(0).toObject(), firstRecord);
        QVERIFY(locations.at(1).toObject().value(QStringLiteral("eventType")).toString() != QLatin1String("first_open"));

        // Third run, the time server silent: the delivered records are gone;
        // only the new one is sent, stamped with the device clock of the same
        // moment as its local time (not after the query's wait).
        ntp.setMode(LoopbackNtpServer::Mode::silent);
        const HostRun third = run(QStringLiteral("c"));
        QVERIFY2(!third.crashed && third.exitCode == 0, third.output.constData());
        QCOMPARE(service.requests().size(), 3);
        QCOMPARE(service.requests().at(2).path, QStringLiteral("/api/locations"));
        const QJsonObject thirdRecord = QJsonDocument::fromJson(service.requests().at(2).body).object();
        const QDateTime utcStamp = QDateTime::fromString(thirdRecord.value(QStringLiteral("timestampIso")).toString(), Qt::ISODateWithMs);
        const QDateTime localStamp = QDateTime::fromString(thirdRecord.value(QStringLiteral("localTime")).toString(), Qt::ISODateWithMs);
        // The device's zone may differ from this process's: compared within
        // a quarter hour.
        constexpr qint64 kQuarterHourMs = 15 * 60 * 1000;
        const qint64 apart = ((localStamp.msecsTo(utcStamp) % kQuarterHourMs) + kQuarterHourMs) % kQuarterHourMs;
        QVERIFY2(utcStamp.isValid() && localStamp.isValid() && std::min(apart, kQuarterHourMs - apart) < 1000,
                 qPrintable(QJsonDocument(thirdRecord).toJson()));
        // The credential never reaches the app's files.
        QFile events(dir.path() + QStringLiteral("/events.jsonl"));
        QVERIFY(events.open(QIODevice::ReadOnly));
        QVERIFY(!events.readAll().contains(token));
    }
};

QTEST_GUILESS_MAIN(TestRecordsRun)
#include "tst_records_run.moc"
