// Location records against a loopback location service and a loopback time
// server: the record's fields and the permission rule, the upload grouping
// and what is deleted after it, the bounds of the store, the credential and
// address rules, and the network time with its reuse window and fallbacks.
#include "lib/managers/location_api_service.h"
#include "lib/managers/time_manager.h"
#include "lib/managers/user_information_manager.h"
#include "lib/managers/user_information_repository.h"
#include "lib/core/env/env.h"
#include "lib/utils/app_info_manager.h"
#include "lib/utils/cache_helper.h"
#include "runtime/testing/loopback_http_server.h"
#include "runtime/testing/loopback_ntp_server.h"
#include "runtime/testing/test_support.h"
#include "tests/support/fake_device_info.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {

// Goes out unchanged after "Basic " in the authorization header, so the configuration has to
// supply it already encoded.
const QByteArray kToken = "dGVzdDp0b2tlbg==";

// The upper-case letters matter: records carry the identifier in lower case, and
// recordFieldsAndPermissionRule checks for abcd-1234. Clearing vendor turns this into a device
// without an identifier.
class VendorDevice : public FakeDeviceInfo {
public:
    std::optional<QString> vendor = QStringLiteral("ABCD-1234");
    Task<DeviceInfo> deviceInfo() override
    {
        DeviceInfo d;
        d.identifierForVendor = vendor;
        return Task<DeviceInfo>::fromValue(d);
    }
};

// A time source that never reaches the network: the device clock is used.
class NoNetworkTime : public NetworkTime {
public:
    Task<std::optional<QDateTime>> query() override { return Task<std::optional<QDateTime>>::fromValue(std::nullopt); }
};

// The time manager's answer now, waited for on the real event loop (the
// time server answers over real UDP); invalid when none came.
QDateTime realUtcTime()
{
    // An invalid time equals none of the expected values, so an answer that never came shows up as
    // a failed comparison in the calling test.
    Task<QDateTime> t = TimeManager::instance().getRealUtcTime();
    return waitFor(t) ? t.result() : QDateTime();
}

// Holds what a record passes through on its way out: a store in a temporary directory, a settable
// clock, a fake device and a loopback service. The host and the time manager are handed pointers
// to members, so the destructor resets them before any member goes away.
struct RecordsFixture {
    QTemporaryDir dir;
    FakeClockScope clock;
    Host host;
    VendorDevice device;
    NoNetworkTime noNetwork;
    LoopbackHttpServer server;
    int status = 201;

    RecordsFixture()
    {
        // 10:00 at UTC+3 is 07:00 UTC. Records carry both, 07:00:00.000Z in timestampIso and
        // 10:00:00.000 in localTime, so a mix-up of the two is noticed.
        clock.clock.setNow(QDateTime(QDate(2025, 3, 5), QTime(10, 0), QTimeZone(3 * 3600)));
        host.provide<DeviceInfoPlatform>(&device);
        Host::setCurrent(&host);
        // The order is reset, directory, open: the directory has to be known before the store is
        // opened, or the records would not land in the temporary one.
        CacheHelper::resetForTests();
        CacheHelper::setDataDirectory(dir.path());
        (void)CacheHelper::instance().initializeHive();
        // status is read at each request and not copied here, so changing it later changes the
        // answer. The handler captures this, which ties it to the fixture's address.
        server.setHandler([this](const HttpRequestRecord&) { return HttpAnswer::json({}, status); });
        server.start();
        configure(server.baseUrl().toString(), kToken);
        AppInfoManager::resetForTests();
        TimeManager::resetForTests(&noNetwork);
        UserInformationRepository::resetForTests();
        UserInformationManager::resetForTests();
    }
    ~RecordsFixture()
    {
        // The singletons are reset while the members they use still exist, and the host pointer is
        // cleared last. The environment variables belong to the whole process and would carry over
        // into the next test, so they are removed before Env is reset.
        UserInformationManager::resetForTests();
        UserInformationRepository::resetForTests();
        TimeManager::resetForTests();
        AppInfoManager::resetForTests();
        CacheHelper::resetForTests();
        qunsetenv("ZENVORO_LOCATION_API_URL");
        qunsetenv("ZENVORO_LOCATION_API_AUTH_TOKEN");
        Env::resetForTests();
        Host::setCurrent(nullptr);
    }
    // Env is reset after both variables are set, so that its next reader gets the new pair and not
    // values held from before.
    static void configure(const QString& url, const QByteArray& token)
    {
        qputenv("ZENVORO_LOCATION_API_URL", url.toUtf8());
        qputenv("ZENVORO_LOCATION_API_AUTH_TOKEN", token);
        Env::resetForTests();
    }
    // n becomes the seconds of the timestamp, padded to two digits: 5 gives 07:00:05.000Z. The
    // fixed width makes text order equal time order, which uploadGrouping relies on. n has to stay
    // below 60 to give a valid time.
    static QJsonObject record(const QString& user, int n)
    {
        UserInformationModel m;
        m.app = QStringLiteral("ZV");
        m.userId = user;
        m.deviceId = user;
        m.eventType = QStringLiteral("session_start");
        m.timestampIso = QStringLiteral("2025-03-05T07:00:%1.000Z").arg(n, 2, 10, QLatin1Char('0'));
        return m.toJson();
    }
    void store(const QString& user, int n) { (void)CacheHelper::instance().saveAwsUserModel(record(user, n)); }
    // The store keeps one list per user, so the lengths are added up: one record of u1 and two of
    // u2 give 3.
    int storedCount() const
    {
        int n = 0;
        for (const auto& list : CacheHelper::instance().getAwsUserModel())
            n += int(list.size());
        return n;
    }
    // False covers two cases: an upload that reported failure and one that did not end within the
    // time waitFor() allows.
    bool upload()
    {
        Task<bool> t = UserInformationRepository::instance().uploadUserInformation();
        if (!waitFor(t))
            return false;
        return t.result();
    }
};

// Mind the order: the parameters are fromThisRun, then fetching, while LocationState takes
// fetching first. Both are bool, so a swap would still compile.
UserInformationManager::LocationState located(LocationPermission p, bool fromThisRun, bool fetching = false)
{
    return {Position{41.0082, 28.9784}, p, fetching, fromThisRun};
}

} // namespace

class TestLocationRecords : public QObject {
    Q_OBJECT
private slots:
    // A position is sent only when the permission is whileInUse or always and the fix is from this
    // run; missing one of the two is enough to leave lat and lng out. The permission status is
    // sent in every row, also when the position is withheld.
    void recordFieldsAndPermissionRule_data()
    {
        QTest::addColumn<int>("permission");
        QTest::addColumn<bool>("fromThisRun");
        QTest::addColumn<bool>("sendsPosition");
        QTest::addColumn<QString>("status");
        QTest::newRow("granted, fix of this run") << int(LocationPermission::whileInUse) << true << true
                                                  << "LocationPermission.whileInUse";
        QTest::newRow("always, fix of this run") << int(LocationPermission::always) << true << true << "LocationPermission.always";
        QTest::newRow("granted, stored position only") << int(LocationPermission::whileInUse) << false << false
                                                       << "LocationPermission.whileInUse";
        // fromThisRun is true in this row and the next, so it is the permission alone that keeps
        // the position back.
        QTest::newRow("denied with a stored position") << int(LocationPermission::denied) << true << false
                                                       << "LocationPermission.denied";
        QTest::newRow("denied for ever") << int(LocationPermission::deniedForever) << true << false
                                         << "LocationPermission.deniedForever";
        QTest::newRow("not answered yet") << int(LocationPermission::unableToDetermine) << false << false
                                          << "LocationPermission.unableToDetermine";
    }
    void recordFieldsAndPermissionRule()
    {
        QFETCH(int, permission);
        QFETCH(bool, fromThisRun);
        QFETCH(bool, sendsPosition);
        QFETCH(QString, status);
        RecordsFixture f;
        Task<UserInformationModel> t = UserInformationManager::instance().buildRecord(
            [&] { return located(LocationPermission(permission), fromThisRun); });
        QVERIFY(waitFor(t));
        const UserInformationModel m = t.result();
        QCOMPARE(m.lat.has_value(), sendsPosition);
        QCOMPARE(m.lng.has_value(), sendsPosition);
        if (sendsPosition)
            QCOMPARE(*m.lat, 41.0082);
        QCOMPARE(*m.permissionStatus, status);
        QCOMPARE(*m.app, QStringLiteral("ZV"));
        QCOMPARE(*m.platform, QStringLiteral("ios"));
        // The vendor identifier ABCD-1234 comes out in lower case and serves as userId as well.
        QCOMPARE(*m.deviceId, QStringLiteral("abcd-1234"));
        QCOMPARE(m.userId, m.deviceId);
        QCOMPARE(*m.eventType, QStringLiteral("first_open")); // a fresh store is the first open
        QCOMPARE(*m.timestampIso, QStringLiteral("2025-03-05T07:00:00.000Z"));
        QCOMPARE(*m.localTime, QStringLiteral("2025-03-05T10:00:00.000"));
        QCOMPARE(*m.appVersion, QStringLiteral("1.0.0"));
        QCOMPARE(*m.placeName, QString());
        QCOMPARE(*m.district, QString());
    }

    // The open count decides first: while it is 1, the type is first_open. After a later open, a
    // position still being fetched gives session_start and a settled one gives location_query.
    void eventTypeAfterTheFirstOpen()
    {
        RecordsFixture f;
        QCOMPARE(CacheHelper::instance().getAppOpenCount(), 1);
        CacheHelper::instance().incrementAppOpenCount(); // a later open
        for (bool fetching : {true, false}) {
            Task<UserInformationModel> t = UserInformationManager::instance().buildRecord(
                [&] { return located(LocationPermission::whileInUse, true, fetching); });
            QVERIFY(waitFor(t));
            QCOMPARE(*t.result().eventType, fetching ? QStringLiteral("session_start") : QStringLiteral("location_query"));
        }
    }

    void recordJsonKeepsItsKeysInOrderWithNulls()
    {
        UserInformationModel m;
        m.app = QStringLiteral("ZV");
        m.lat = 41.0;
        // The text is compared and not toJson(), because QJsonObject sorts its keys by name and
        // cannot show the order. Absent fields are written as null instead of being left out, and
        // 41.0 appears as 41.
        const QByteArray text = m.toJsonText();
        QVERIFY2(text.startsWith(R"({"app":"ZV","deviceId":null,"userId":null,"platform":null,"lat":41,"lng":null,)"), text);
        QVERIFY(text.endsWith(R"("buildNumber":null,"district":null})"));
        // Wrong kinds read as absent.
        const auto back = UserInformationModel::fromJson(QJsonObject{{"app", 7}, {"lat", "41"}, {"lng", 29.5}, {"eventType", "x"}});
        // The number given for app and the string given for lat are dropped, not converted, while
        // the valid lng beside them is kept. One bad field does not cost the whole record.
        QVERIFY(!back.app && !back.lat);
        QCOMPARE(*back.lng, 29.5);
        QCOMPARE(UserInformationModel::fromJson(m.toJson()), m);
    }

    void savedRecordIsStoredAndPostedAlone()
    {
        RecordsFixture f;
        Task<void> t = UserInformationManager::instance().saveUserInformation(
            [] { return located(LocationPermission::whileInUse, true); });
        QVERIFY(waitFor(t));
        // The save task may end before the upload does, so the empty store is awaited separately,
        // for up to 5 s of real time.
        QVERIFY(QTest::qWaitFor([&] { return f.storedCount() == 0; }, 5000));
        QCOMPARE(f.server.requests().size(), 1);
        const HttpRequestRecord& r = f.server.requests().first();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path, QStringLiteral("/api/locations"));
        QCOMPARE(r.headers.value("authorization"), QByteArray("Basic ") + kToken);
        QCOMPARE(r.headers.value("content-type"), QByteArray("application/json"));
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        QCOMPARE(body.value("eventType").toString(), QStringLiteral("first_open"));
        QCOMPARE(body.value("permissionStatus").toString(), QStringLiteral("LocationPermission.whileInUse"));
        // A single record is posted as the bare object with its 14 keys, not wrapped in a
        // locations list as a batch is.
        QCOMPARE(body.size(), 14);
    }

    void uploadGrouping_data()
    {
        // Records go out in one request per user: a single one to /api/locations, two or more to
        // the batch path. 200 and 201 count as delivered; the other answers in the table leave the
        // store as it was.
        QTest::addColumn<QStringList>("users");   // one stored record per entry
        QTest::addColumn<QList<int>>("statuses"); // answer of each request in turn
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<int>("left");
        QTest::newRow("one record") << QStringList{"u1"} << QList<int>{201} << QStringList{"/api/locations"} << 0;
        QTest::newRow("three records, one batch") << QStringList{"u1", "u1", "u1"} << QList<int>{201}
                                                  << QStringList{"/api/locations/batch"} << 0;
        QTest::newRow("200 counts as delivered") << QStringList{"u1", "u1"} << QList<int>{200}
                                                 << QStringList{"/api/locations/batch"} << 0;
        // HTTP counts 204 among the success codes, but the upload does not take it as delivery.
        QTest::newRow("204 keeps everything") << QStringList{"u1", "u1"} << QList<int>{204}
                                              << QStringList{"/api/locations/batch"} << 2;
        QTest::newRow("500 keeps everything") << QStringList{"u1"} << QList<int>{500} << QStringList{"/api/locations"} << 1;
        QTest::newRow("refused credential keeps everything") << QStringList{"u1"} << QList<int>{401}
                                                             << QStringList{"/api/locations"} << 1;
        // The record of u1 was accepted, yet all 3 remain: nothing is deleted until every group
        // has gone through. A later upload sends that record again, so the service can receive it
        // more than once.
        QTest::newRow("second group refused keeps both") << QStringList{"u1", "u2", "u2"} << QList<int>{201, 500}
                                                         << QStringList{"/api/locations", "/api/locations/batch"} << 3;
        // A single path is expected because the groups after a refused one are not tried.
        QTest::newRow("first group refused stops there") << QStringList{"u1", "u2"} << QList<int>{500}
                                                         << QStringList{"/api/locations"} << 2;
    }
    void uploadGrouping()
    {
        QFETCH(QStringList, users);
        QFETCH(QList<int>, statuses);
        QFETCH(QStringList, paths);
        QFETCH(int, left);
        RecordsFixture f;
        for (int i = 0; i < users.size(); ++i)
            f.store(users.at(i), i);
        int call = 0;
        // The listed answers are used up in order, and 201 follows once they run out. A request
        // too many would therefore succeed, but it shows in the list of paths.
        f.server.setHandler([&](const HttpRequestRecord&) { return HttpAnswer::json({}, statuses.value(call++, 201)); });
        // In these rows the upload reports success exactly when it leaves the store empty.
        QCOMPARE(f.upload(), left == 0);
        QStringList got;
        for (const HttpRequestRecord& r : f.server.requests())
            got << r.path;
        QCOMPARE(got, paths);
        QCOMPARE(f.storedCount(), left);
        // A batch holds the group's records in stored order.
        for (const HttpRequestRecord& r : f.server.requests()) {
            if (r.path != QLatin1String("/api/locations/batch"))
                continue;
            const QJsonArray list = QJsonDocument::fromJson(r.body).object().value("locations").toArray();
            QVERIFY(list.size() >= 2);
            for (int i = 1; i < list.size(); ++i)
                QVERIFY(list.at(i - 1).toObject().value("timestampIso").toString()
                        < list.at(i).toObject().value("timestampIso").toString());
        }
    }

    void recordAddedDuringTheUploadSurvives()
    {
        RecordsFixture f;
        f.store("u1", 1);
        f.store("u1", 2);
        // Record 3 enters the store when the request has already been sent without it. Deleting
        // the user's whole list afterwards would lose it, so only records 1 and 2, which were in
        // the body, may go.
        f.server.setHandler([&](const HttpRequestRecord&) {
            f.store("u1", 3); // a second main-screen start while the request runs
            return HttpAnswer::json({}, 201);
        });
        QVERIFY(f.upload());
        const auto left = CacheHelper::instance().getAwsUserModel().value("u1");
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first(), RecordsFixture::record("u1", 3));
    }

    void serviceThatNeverAnswersFailsAfterItsTimeout()
    {
        RecordsFixture f;
        f.store("u1", 1);
        f.server.setHandler([](const HttpRequestRecord&) { return HttpAnswer::hanging(); });
        Task<bool> t = UserInformationRepository::instance().uploadUserInformation();
        // The request travels over a real socket while the timeout runs on the fake clock. Moving
        // that clock before the request has arrived could skip time that the timeout is not yet
        // counting.
        QVERIFY(QTest::qWaitFor([&] { return !f.server.requests().isEmpty(); }, 5000));
        f.clock.clock.advance(LocationApiService::kTimeoutMs - 1);
        QVERIFY(!t.isDone());
        // This last millisecond completes kTimeoutMs. The upload then ends as failed and the
        // record stays for another try.
        f.clock.clock.advance(1);
        QVERIFY(waitFor(t));
        QVERIFY(!t.result());
        QCOMPARE(f.storedCount(), 1);
        // The next upload is not blocked by the one that timed out.
        f.server.setHandler([](const HttpRequestRecord&) { return HttpAnswer::json({}, 201); });
        QVERIFY(f.upload());
        QCOMPARE(f.storedCount(), 0);
    }

    void nothingIsSentWithoutServiceDeviceOrCredential_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<bool>("vendor");
        QTest::newRow("no credential") << QString() << QByteArray() << true;
        QTest::newRow("no address") << QStringLiteral("") << kToken << true;
        QTest::newRow("plain http on the network") << QStringLiteral("http://records.example.com") << kToken << true;
        // Address and credential are both in order here; the missing vendor identifier alone stops
        // the upload.
        QTest::newRow("no device id") << QString() << kToken << false;
    }
    void nothingIsSentWithoutServiceDeviceOrCredential()
    {
        QFETCH(QString, url);
        QFETCH(QByteArray, token);
        QFETCH(bool, vendor);
        RecordsFixture f;
        if (!vendor)
            f.device.vendor.reset();
        // Only a null url is replaced by the loopback address. The url of the "no address" row is
        // empty but not null, so it goes into the configuration as it is.
        RecordsFixture::configure(url.isNull() ? f.server.baseUrl().toString() : url, token);
        f.store("default", 1);
        QVERIFY(!f.upload());
        QVERIFY(f.server.requests().isEmpty());
        QCOMPARE(f.storedCount(), 1);
    }

    void serviceAddressRules()
    {
        // https is accepted for a host on the network, plain http only for the loopback address.
        // Another scheme, a user name and password in the address, or text that is no URL give an
        // empty result.
        QVERIFY(!LocationApiService::baseUrl(QStringLiteral("https://records.example.com/v1")).isEmpty());
        QVERIFY(!LocationApiService::baseUrl(QStringLiteral("http://127.0.0.1:8080")).isEmpty());
        QVERIFY(LocationApiService::baseUrl(QStringLiteral("http://records.example.com")).isEmpty());
        QVERIFY(LocationApiService::baseUrl(QStringLiteral("ftp://records.example.com")).isEmpty());
        QVERIFY(LocationApiService::baseUrl(QStringLiteral("https://user:pw@records.example.com")).isEmpty());
        QVERIFY(LocationApiService::baseUrl(QStringLiteral("not a url")).isEmpty());
    }

    void storeIsBoundedByCountAndAge()
    {
        RecordsFixture f;
        auto& s = CacheHelper::instance();
        for (int i = 0; i < 55; ++i)
            f.store("u1", i);
        QJsonObject old = RecordsFixture::record("u2", 0);
        old["timestampIso"] = QStringLiteral("2025-01-01T00:00:00.000Z");
        (void)s.saveAwsUserModel(old);
        // One record is older than the limit of 3 February, and of the 55 others 55 - 50 = 5 are
        // over the count, so 6 go. The first one left for u1 is then record 5.
        const int dropped = s.boundAwsUserModel(UserInformationManager::kMaxRecords,
                                                QDateTime(QDate(2025, 2, 3), QTime(0, 0), QTimeZone::utc()));
        QCOMPARE(dropped, 6);
        const auto all = s.getAwsUserModel();
        QVERIFY(!all.contains("u2"));
        QCOMPARE(all.value("u1").size(), 50);
        QCOMPARE(all.value("u1").first(), RecordsFixture::record("u1", 5)); // the oldest went, order kept
        // The bound holds across a reopening of the store.
        CacheHelper::resetForTests();
        CacheHelper::setDataDirectory(f.dir.path());
        (void)CacheHelper::instance().initializeHive();
        QCOMPARE(f.storedCount(), 50);
    }

    void networkTimeReuseWindow()
    {
        FakeClockScope clock;
        LoopbackNtpServer ntp;
        QVERIFY(ntp.start());
        // The server runs 90 s ahead of the device, which tells an answer that came from it apart
        // from the plain device clock.
        ntp.setOffsetMs(90000);
        SntpClient client(ntp.address());
        TimeManager::resetForTests(&client);
        const QDateTime device = clock.clock.nowUtc();
        auto utc = realUtcTime;
        QCOMPARE(utc(), device.addMSecs(90000));
        QCOMPARE(ntp.requests(), 1);
        // One second before the window ends the held time is still used: the 90 s lead plus the
        // time gone by, without a second request.
        clock.clock.advance(TimeManager::kReuseMs - 1000);
        QCOMPARE(utc(), device.addMSecs(90000 + TimeManager::kReuseMs - 1000)); // held time plus elapsed
        QCOMPARE(ntp.requests(), 1);
        // A wall-clock change does not move the held time.
        clock.clock.setNow(device.addDays(3));
        // The held time is carried forward by elapsed time, which setNow() leaves alone. Three
        // days on the wall clock therefore neither change the answer nor end the window.
        QCOMPARE(utc(), device.addMSecs(90000 + TimeManager::kReuseMs - 1000));
        // Brings the elapsed time to exactly kReuseMs, where the window ends.
        clock.clock.advance(1000);
        utc();
        QCOMPARE(ntp.requests(), 2); // an hour on: asked again
        // The manager was given a pointer to the local client, so it is reset before the client
        // goes out of scope.
        TimeManager::resetForTests();
    }

    void networkTimeFallsBackToTheDeviceClock_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("never answers") << int(LoopbackNtpServer::Mode::silent);
        QTest::newRow("reply to another request") << int(LoopbackNtpServer::Mode::wrongOrigin);
        QTest::newRow("short reply") << int(LoopbackNtpServer::Mode::shortReply);
        QTest::newRow("unsynchronised server") << int(LoopbackNtpServer::Mode::unsynchronised);
    }
    void networkTimeFallsBackToTheDeviceClock()
    {
        QFETCH(int, mode);
        FakeClockScope clock;
        LoopbackNtpServer ntp;
        QVERIFY(ntp.start());
        ntp.setMode(LoopbackNtpServer::Mode(mode));
        ntp.setOffsetMs(90000);
        SntpClient client(ntp.address());
        TimeManager::resetForTests(&client);
        const QDateTime asked = clock.clock.nowUtc();
        Task<QDateTime> t = TimeManager::instance().getRealUtcTime();
        // The request has to reach the server before the fake clock moves, because the UDP
        // exchange runs in real time and the timeout does not.
        QVERIFY(QTest::qWaitFor([&] { return ntp.requests() == 1; }, 5000));
        QCoreApplication::processEvents(); // a reply, if any, is refused
        // A refused reply does not end the query. It stays open until kTimeoutMs, so one bad
        // packet does not settle the result early.
        QVERIFY(!t.isDone());
        clock.clock.advance(SntpClient::kTimeoutMs);
        QVERIFY(waitFor(t));
        // The device clock as it was asked, not after the query's wait.
        QCOMPARE(t.result(), asked);
        // Nothing is held: the next call asks again.
        Task<QDateTime> again = TimeManager::instance().getRealUtcTime();
        QVERIFY(QTest::qWaitFor([&] { return ntp.requests() == 2; }, 5000));
        clock.clock.advance(SntpClient::kTimeoutMs);
        QVERIFY(waitFor(again));
        TimeManager::resetForTests();
    }

    // The server as configuration gives it: an address or a name with a
    // port, an IPv6 address in brackets before its port.
    void networkTimeServerForms_data()
    {
        QTest::addColumn<QString>("loopback");
        QTest::addColumn<QString>("form"); // %1: the port
        QTest::newRow("IPv4 address and port") << QStringLiteral("127.0.0.1") << QStringLiteral("127.0.0.1:%1");
        QTest::newRow("IPv6 address in brackets and port") << QStringLiteral("::1") << QStringLiteral("[::1]:%1");
        QTest::newRow("name and port") << QStringLiteral("127.0.0.1") << QStringLiteral("localhost:%1");
    }
    void networkTimeServerForms()
    {
        QFETCH(QString, loopback);
        QFETCH(QString, form);
        FakeClockScope clock;
        LoopbackNtpServer ntp;
        // The server listens on the row's own address, since the bracketed IPv6 form can only be
        // answered on ::1. The port is known after the start and is then put in place of %1.
        QVERIFY(ntp.start(QHostAddress(loopback)));
        ntp.setOffsetMs(90000);
        SntpClient client(form.arg(ntp.port()));
        TimeManager::resetForTests(&client);
        // The 90 s lead shows that the answer came from the server; with a form the client could
        // not use, the device clock would come back.
        QCOMPARE(realUtcTime(), clock.clock.nowUtc().addMSecs(90000));
        QCOMPARE(ntp.requests(), 1);
        TimeManager::resetForTests();
    }

    void serverAddressParsing()
    {
        using S = SntpClient::Server;
        // Without a port 123 is used, blanks around the text are dropped, and a port has to be a
        // whole number from 1 to 65535. Brackets may hold only an IPv6 address, followed by
        // nothing or by a colon and a port. An address like ::1 without brackets is taken whole,
        // because its last group could not be told from a port.
        const QList<std::pair<QString, std::optional<S>>> cases{
            {QStringLiteral("pool.ntp.org"), S{QStringLiteral("pool.ntp.org"), 123}},
            {QStringLiteral(" time.example:1123 "), S{QStringLiteral("time.example"), 1123}},
            {QStringLiteral("::1"), S{QStringLiteral("::1"), 123}}, // bare IPv6: no port
            {QStringLiteral("[2001:db8::7]"), S{QStringLiteral("2001:db8::7"), 123}},
            {QStringLiteral("[2001:db8::7]:4123"), S{QStringLiteral("2001:db8::7"), 4123}},
            {QStringLiteral("[::1]:"), std::nullopt},
            {QStringLiteral("[::1]123"), std::nullopt},
            {QStringLiteral("[::1"), std::nullopt},
            {QStringLiteral("[pool.ntp.org]:123"), std::nullopt},
            {QStringLiteral("host:0"), std::nullopt},
            {QStringLiteral("host:65536"), std::nullopt},
            {QStringLiteral("host:12a"), std::nullopt},
            {QStringLiteral(":123"), std::nullopt},
            {QString(), std::nullopt},
        };
        for (const auto& [text, want] : cases)
            QVERIFY2(SntpClient::parseServer(text) == want, qPrintable(text));
    }

    // A kiss-o'-death ends the query at once and the server is left alone
    // for a while: the device clock is used without asking, and the log says
    // so once. Then it is asked again.
    void kissOfDeathLeavesTheServerAlone_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<qint64>("quietMs");
        // RATE has a quiet time of its own, an hour, while DENY and RSTR share one of a day; the
        // rows of kissOfDeathOutlivesTheRun_data() work with these lengths.
        QTest::newRow("RATE: asked too often") << QByteArray("RATE") << SntpClient::kRateBackoffMs;
        QTest::newRow("DENY: access denied") << QByteArray("DENY") << SntpClient::kDenyBackoffMs;
        QTest::newRow("RSTR: access restricted") << QByteArray("RSTR") << SntpClient::kDenyBackoffMs;
    }
    void kissOfDeathLeavesTheServerAlone()
    {
        QFETCH(QByteArray, code);
        QFETCH(qint64, quietMs);
        FakeClockScope clock;
        LogCapture logs;
        LoopbackNtpServer ntp;
        QVERIFY(ntp.start());
        ntp.setMode(LoopbackNtpServer::Mode::kiss);
        ntp.setKissCode(code);
        ntp.setOffsetMs(90000);
        SntpClient client(ntp.address());
        TimeManager::resetForTests(&client);
        // The first call meets the kiss-o'-death and the other two return without a request. The
        // fake clock is not advanced, so a query that waited for its timeout here would not
        // finish.
        for (int call = 0; call < 3; ++call)
            QCOMPARE(realUtcTime(), clock.clock.nowUtc());
        QCOMPARE(ntp.requests(), 1);
        QCOMPARE(logs.lines.filter(QStringLiteral("kiss-o'-death (") + QString::fromLatin1(code) + QLatin1Char(')')).size(), 1);
        // From here on the server would answer, so any silence is the client's own: nothing is
        // sent one second before the quiet time ends, and the request goes out at its end.
        ntp.setMode(LoopbackNtpServer::Mode::answer);
        clock.clock.advance(quietMs - 1000);
        QCOMPARE(realUtcTime(), clock.clock.nowUtc());
        QCOMPARE(ntp.requests(), 1);
        clock.clock.advance(1000);
        QCOMPARE(realUtcTime(), clock.clock.nowUtc().addMSecs(90000));
        QCOMPARE(ntp.requests(), 2);
        TimeManager::resetForTests();
    }

    // The quiet time outlives the run: a later start (a new client, the
    // store opened again) leaves the server alone until the quiet time ends
    // on the device clock, then asks it again. A quiet time stored for
    // another server binds nothing. However the device clock is set back,
    // in a run or between runs, a quiet time lasts no more than its own
    // length of device clock as it runs: what it stretches to at a start
    // is cut there and kept so for the next start.
    void kissOfDeathOutlivesTheRun_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QString>("inTheRun"); // after the kiss-o'-death: "", "clock set back", "asked once over"
        QTest::addColumn<QString>("laterServer"); // %1: the port
        // laterStarts and quietLeft are read with the same index, so both lists need one entry per
        // later start.
        QTest::addColumn<QList<qint64>>("laterStarts"); // the device clock's move before each later start
        QTest::addColumn<QList<qint64>>("quietLeft");   // at each: the quiet time left (0: the server is asked)
        using L = QList<qint64>;
        const QString same = QStringLiteral("127.0.0.1:%1");
        const qint64 min = 60 * 1000, hour = 60 * min, day = 24 * hour, month = 30 * day;
        QTest::newRow("RATE, started again at once") << QByteArray("RATE") << QString() << same << L{0} << L{hour};
        // The quiet time of a day less 23 h leaves one hour.
        QTest::newRow("DENY, started again 23 h on") << QByteArray("DENY") << QString() << same << L{23 * hour} << L{hour};
        // With the clock a week back the stored end seems 8 days away, so it is cut to the full
        // length of one day.
        QTest::newRow("RSTR, the device clock set back a week") << QByteArray("RSTR") << QString() << same << L{-7 * day} << L{day};
        // The host and port are the same, but written as localhost and not 127.0.0.1. The quiet
        // time belongs to the server as it is configured, so this spelling counts as another
        // server and is asked.
        QTest::newRow("DENY, another server configured")
            << QByteArray("DENY") << QString() << QStringLiteral("localhost:%1") << L{hour} << L{0};
        QTest::newRow("RATE, started again once it ended") << QByteArray("RATE") << QString() << same << L{hour} << L{0};
        // The first start finds an end five months off and cuts it to one hour from then. The
        // second, a month later, finds that hour long over. Had the cut not been stored, the end
        // would still lie four months ahead.
        QTest::newRow("RATE, the device clock set back five months, then four")
            << QByteArray("RATE") << QString() << same << L{-5 * month, month} << L{hour, 0};
        // The first start cuts the quiet time to 24 h. Ten hours later 14 h are left, so the
        // second start goes on from the stored cut and does not begin a new day.
        QTest::newRow("DENY, the device clock set back a month, started again 10 h on")
            << QByteArray("DENY") << QString() << same << L{-month, 10 * hour} << L{day, 14 * hour};
        // 20 min pass before the clock is set back and 10 min after it, which leaves 60 - 20 - 10
        // = 30 min. The time already served in the run counts in spite of the change.
        QTest::newRow("RATE, the device clock set back in the run 20 min on, started again 10 min later")
            << QByteArray("RATE") << QStringLiteral("clock set back") << same << L{10 * min} << L{30 * min};
        // Once the server has been asked again the stored quiet time must no longer bind;
        // otherwise a clock set back five months would put its old end into the future again.
        QTest::newRow("DENY, over and asked again in the run, then the device clock set back")
            << QByteArray("DENY") << QStringLiteral("asked once over") << same << L{-5 * month} << L{0};
    }
    void kissOfDeathOutlivesTheRun()
    {
        QFETCH(QByteArray, code);
        QFETCH(QString, inTheRun);
        QFETCH(QString, laterServer);
        QFETCH(QList<qint64>, laterStarts);
        QFETCH(QList<qint64>, quietLeft);
        QTemporaryDir dir;
        FakeClockScope clock;
        LogCapture logs;
        std::unique_ptr<SntpClient> client;
        // Plays one start of the app. The manager lets go of the old client before that is
        // replaced, and the store is opened again from the same directory, so what was written
        // there is what carries over. The manager gets the new client last, when the store is
        // open.
        auto startApp = [&](const QString& server) {
            TimeManager::resetForTests();
            client = std::make_unique<SntpClient>(server);
            CacheHelper::resetForTests();
            CacheHelper::setDataDirectory(dir.path());
            (void)CacheHelper::instance().initializeHive();
            QVERIFY(CacheHelper::instance().isOpen());
            TimeManager::resetForTests(client.get());
        };
        LoopbackNtpServer ntp;
        QVERIFY(ntp.start());
        ntp.setMode(LoopbackNtpServer::Mode::kiss);
        ntp.setKissCode(code);
        ntp.setOffsetMs(90000);
        const QString first = QStringLiteral("127.0.0.1:%1").arg(ntp.port());
        startApp(first);
        QCOMPARE(realUtcTime(), clock.clock.nowUtc());
        QCOMPARE(ntp.requests(), 1);
        // The app starts again later; the server would answer now.
        ntp.setMode(LoopbackNtpServer::Mode::answer);
        if (inTheRun == QLatin1String("clock set back")) {
            // Time passes first, then the wall clock jumps back. The call after it is still within
            // the hour, so the server is left alone although the clock now reads five months
            // earlier.
            clock.clock.advance(20 * 60 * 1000);
            clock.clock.setNow(clock.clock.nowUtc().addMonths(-5));
            QCOMPARE(realUtcTime(), clock.clock.nowUtc());
            QCOMPARE(ntp.requests(), 1);
        } else if (inTheRun == QLatin1String("asked once over")) {
            // The whole day passes within the run and the server answers normally, so the later
            // start should find no quiet time to keep.
            clock.clock.advance(SntpClient::kDenyBackoffMs);
            QCOMPARE(realUtcTime(), clock.clock.nowUtc().addMSecs(90000));
            QCOMPARE(ntp.requests(), 2);
        }
        for (int start = 0; start < laterStarts.size(); ++start) {
            const qint64 left = quietLeft.at(start);
            // Moves the device clock alone, as the time between two runs is known to the app only
            // from that clock.
            clock.clock.setNow(clock.clock.nowUtc().addMSecs(laterStarts.at(start)));
            // Lines logged by earlier starts are left out, so that one message is expected for
            // each start that finds a quiet time.
            const int linesBefore = int(logs.lines.size());
            const int asked = ntp.requests();
            startApp(laterServer.arg(ntp.port()));
            if (left == 0) {
                QCOMPARE(realUtcTime(), clock.clock.nowUtc().addMSecs(90000));
                QCOMPARE(ntp.requests(), asked + 1);
                continue;
            }
            QCOMPARE(realUtcTime(), clock.clock.nowUtc());
            QCOMPARE(ntp.requests(), asked);
            const QStringList said = logs.lines.mid(linesBefore).filter(QStringLiteral("asked an earlier run to leave it alone"));
            QCOMPARE(said.size(), 1);
            // The remaining time is logged in minutes: one hour as 60, 14 h as 840. The blank
            // before the number and the semicolon after min keep a longer number from matching.
            QVERIFY2(said.first().contains(QStringLiteral(" %1 min;").arg(left / 60000)), qPrintable(said.first()));
            // Only the last start waits for the end, since asking the server earlier would finish
            // the quiet time that the next start has to find.
            if (start + 1 < laterStarts.size())
                continue;
            clock.clock.advance(left - 1000);
            QCOMPARE(realUtcTime(), clock.clock.nowUtc());
            QCOMPARE(ntp.requests(), asked);
            clock.clock.advance(1000);
            QCOMPARE(realUtcTime(), clock.clock.nowUtc().addMSecs(90000));
            QCOMPARE(ntp.requests(), asked + 1);
        }
        // Both singletons are reset before the client and the temporary directory they use are
        // destroyed.
        TimeManager::resetForTests();
        CacheHelper::resetForTests();
    }

    void sntpOffset()
    {
        // Server 5 s ahead, 100 ms each way.
        const qint64 t1 = 1741168800000;
        const quint64 sent = SntpClient::toNtp(t1);
        QByteArray reply(48, '\0');
        // 0x24 reads as version 4, mode 4, a server's reply; 0x23 below is the same version with
        // mode 3, a client's request. The next byte is the stratum.
        reply[0] = char(0x24);
        reply[1] = char(1);
        // Bytes 24, 32 and 40 hold the times of sending, receipt and answer, in big-endian order.
        // The first repeats the client's own value and so ties the reply to its request.
        qToBigEndian<quint64>(sent, reply.data() + 24);
        // The server's clock shows t1 + 100 ms of travel + 5000 ms of lead = t1 + 5100, and it
        // answers in the same instant.
        qToBigEndian<quint64>(SntpClient::toNtp(t1 + 5100), reply.data() + 32);
        qToBigEndian<quint64>(SntpClient::toNtp(t1 + 5100), reply.data() + 40);
        // The offset is ((5100 - 0) + (5100 - 200)) / 2 = 5000 ms. The travel time cancels out
        // because both ways take equally long.
        QCOMPARE(SntpClient::offsetMs(reply, sent, t1, t1 + 200), std::optional<qint64>(5000));
        // NTP keeps parts of a second as a binary fraction, in which 123 ms has no exact value, so
        // the conversion must round in a way that returns 123 and not 122.
        QCOMPARE(SntpClient::fromNtp(SntpClient::toNtp(t1 + 123)), t1 + 123);
        QByteArray client = reply;
        client[0] = char(0x23); // a client packet is no answer
        QVERIFY(!SntpClient::offsetMs(client, sent, t1, t1 + 200));
        QVERIFY(!SntpClient::offsetMs(reply, sent + 1, t1, t1 + 200)); // not our request
        QVERIFY(!SntpClient::offsetMs(reply.left(47), sent, t1, t1 + 200));
        QByteArray kiss = reply;
        // Stratum 0 marks a kiss-o'-death. The time stamps in this packet would give a valid
        // offset, but they must not be used.
        kiss[1] = char(0);
        QVERIFY(!SntpClient::offsetMs(kiss, sent, t1, t1 + 200));
    }
};

// The QCoreApplication created here provides the event loop that the loopback sockets and
// waitFor() depend on.
QTEST_GUILESS_MAIN(TestLocationRecords)
#include "tst_location_records.moc"
