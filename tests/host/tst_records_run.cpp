// Location records in the running app: each start of the main screen stores a
// record stamped with the time of a loopback time server and posts what is
// stored to a loopback location service; a refused upload keeps the record on
// disk, and the next start sends it again together with its own. Each run
// ends once the app has reported its upload's outcome.
#include "runtime/testing/loopback_http_server.h"
#include "runtime/testing/loopback_ntp_server.h"
#include "tests/support/host_process.h"

#include <QUuid>
#include <QTest>

using namespace zenvoro::testing;

namespace {

constexpr qint64 kAheadMs = 6 * 3600 * 1000; // a device clock six hours slow

// The location service and time server of a device's runs, and its data dir.
struct RecordsWorld {
    int status = 500;
    LoopbackHttpServer service{[this](const HttpRequestRecord&) { return HttpAnswer::json({}, status); }};
    LoopbackNtpServer ntp;
    const QByteArray token = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    HostCase host;

    bool start()
    {
        ntp.setOffsetMs(kAheadMs);
        return service.start() && ntp.start();
    }

    // A start of the app that ends on the upload's outcome as the app reports
    // it ("2 record(s) delivered; 0 kept"); a first start also once the main
    // screen has counted its open (its first page view), so that the next
    // start is not a first one.
    HostRun run(const QString& socket, const QString& outcome, bool first = false)
    {
        const QStringList env{QStringLiteral("ZENVORO_LOCATION_API_URL=") + service.baseUrl().toString(),
                              QStringLiteral("ZENVORO_LOCATION_API_AUTH_TOKEN=") + QString::fromLatin1(token),
                              QStringLiteral("ZENVORO_NTP_SERVER=") + ntp.address()};
        QStringList args{QStringLiteral("--location"), QStringLiteral("41.0082,28.9784"), QStringLiteral("--set"),
                         QStringLiteral("watch_socket=zenvoro-rec-%1-%2").arg(socket).arg(QCoreApplication::applicationPid()),
                         QStringLiteral("--set"), QStringLiteral("tap_delay=150"), QStringLiteral("--set"),
                         QStringLiteral("calibration_choice=later"), QStringLiteral("--exit-on"),
                         QStringLiteral("type=log,line=[UserInformation] ") + outcome, QStringLiteral("--exit-after"),
                         QStringLiteral("60000")};
        if (first)
            args << QStringLiteral("--exit-on") << QStringLiteral("name=screen_view_map");
        return host.run(args, 90000, env, true);
    }

    // The run reported that outcome.
    static bool reported(const HostRun& run, const QString& outcome)
    {
        for (const QJsonObject& line : run.ofType(QStringLiteral("log")))
            if (line.value(QStringLiteral("line")).toString() == QStringLiteral("[UserInformation] ") + outcome)
                return true;
        return false;
    }
};

} // namespace

class TestRecordsRun : public QObject {
    Q_OBJECT
private slots:
    void aRefusedRecordIsSentAgainWithTheNext()
    {
        ZENVORO_REQUIRE_HOST();
        RecordsWorld world;
        QVERIFY(world.start());
        LoopbackHttpServer& service = world.service;

        // First run: the service refuses; the record stays in the store.
        const HostRun first = world.run(QStringLiteral("a"), QStringLiteral("1 record(s) not delivered; 1 kept"), true);
        if (first.crashed || first.exitCode != 0)
            qWarning().noquote() << first.exitCode << first.output.right(3000);
        QVERIFY2(first.ok(), first.failure().constData());
        QVERIFY(RecordsWorld::reported(first, QStringLiteral("1 record(s) not delivered; 1 kept")));
        QCOMPARE(service.requests().size(), 1);
        const HttpRequestRecord refused = service.requests().first();
        QCOMPARE(refused.path, QStringLiteral("/api/locations"));
        QCOMPARE(refused.headers.value("authorization"), QByteArray("Basic ") + world.token);
        const QJsonObject firstRecord = QJsonDocument::fromJson(refused.body).object();
        QCOMPARE(firstRecord.value(QStringLiteral("eventType")).toString(), QStringLiteral("first_open"));
        QCOMPARE(firstRecord.value(QStringLiteral("app")).toString(), QStringLiteral("ZV"));
        QVERIFY(world.ntp.requests() >= 1);
        // Stamped with the time server's time, not the device clock.
        const QDateTime stamped = QDateTime::fromString(firstRecord.value(QStringLiteral("timestampIso")).toString(), Qt::ISODateWithMs);
        QVERIFY2(qAbs(stamped.msecsTo(QDateTime::currentDateTimeUtc().addMSecs(kAheadMs))) < 120000,
                 qPrintable(stamped.toString(Qt::ISODateWithMs)));

        // Second run: both records go in one batch, in stored order, and
        // leave the store.
        world.status = 201;
        const HostRun second = world.run(QStringLiteral("b"), QStringLiteral("2 record(s) delivered; 0 kept"));
        QVERIFY2(second.ok(), second.failure().constData());
        QVERIFY(RecordsWorld::reported(second, QStringLiteral("2 record(s) delivered; 0 kept")));
        QCOMPARE(service.requests().size(), 2);
        const HttpRequestRecord batch = service.requests().at(1);
        QCOMPARE(batch.path, QStringLiteral("/api/locations/batch"));
        const QJsonArray locations = QJsonDocument::fromJson(batch.body).object().value(QStringLiteral("locations")).toArray();
        QCOMPARE(locations.size(), 2);
        QCOMPARE(locations.at(0).toObject(), firstRecord);
        QVERIFY(locations.at(1).toObject().value(QStringLiteral("eventType")).toString() != QLatin1String("first_open"));
    }

    // After a delivery, with the time server silent: the delivered record is
    // gone, only the new one is sent, stamped with the device clock of the
    // same moment as its local time (not after the query's wait).
    void aSilentTimeServerLeavesTheDeviceClock()
    {
        ZENVORO_REQUIRE_HOST();
        RecordsWorld world;
        QVERIFY(world.start());
        world.status = 201;
        const HostRun first = world.run(QStringLiteral("c"), QStringLiteral("1 record(s) delivered; 0 kept"), true);
        QVERIFY2(first.ok(), first.failure().constData());
        QVERIFY(RecordsWorld::reported(first, QStringLiteral("1 record(s) delivered; 0 kept")));
        QCOMPARE(world.service.requests().size(), 1);

        world.ntp.setMode(LoopbackNtpServer::Mode::silent);
        const HostRun second = world.run(QStringLiteral("d"), QStringLiteral("1 record(s) delivered; 0 kept"));
        QVERIFY2(second.ok(), second.failure().constData());
        QVERIFY(RecordsWorld::reported(second, QStringLiteral("1 record(s) delivered; 0 kept")));
        QCOMPARE(world.service.requests().size(), 2);
        QCOMPARE(world.service.requests().at(1).path, QStringLiteral("/api/locations"));
        const QJsonObject record = QJsonDocument::fromJson(world.service.requests().at(1).body).object();
        const QDateTime utcStamp = QDateTime::fromString(record.value(QStringLiteral("timestampIso")).toString(), Qt::ISODateWithMs);
        const QDateTime localStamp = QDateTime::fromString(record.value(QStringLiteral("localTime")).toString(), Qt::ISODateWithMs);
        // The device's zone may differ from this process's: compared within
        // a quarter hour.
        constexpr qint64 kQuarterHourMs = 15 * 60 * 1000;
        const qint64 apart = ((localStamp.msecsTo(utcStamp) % kQuarterHourMs) + kQuarterHourMs) % kQuarterHourMs;
        QVERIFY2(utcStamp.isValid() && localStamp.isValid() && std::min(apart, kQuarterHourMs - apart) < 1000,
                 qPrintable(QJsonDocument(record).toJson()));
        // The credential never reaches the app's files.
        QFile events(world.host.path() + QStringLiteral("/events.jsonl"));
        QVERIFY(events.open(QIODevice::ReadOnly));
        QVERIFY(!events.readAll().contains(world.token));
    }
};

QTEST_GUILESS_MAIN(TestRecordsRun)
#include "tst_records_run.moc"
