// The participation record and the capture upload against a loopback document
// store and object storage.
#include "lib/core/env/firebase_options.h"
#include "lib/managers/istiwa_capture_service.h"
#include "lib/managers/istiwa_event_record_service.h"
#include "lib/platform/device_platform.h"
#include "lib/utils/app_info_manager.h"
#include "tests/lib/managers/firebase/firestore_fixture.h"

#include <QBuffer>
#include <QUrlQuery>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {

// Stands in for the phone with fixed answers, which the record tests then expect back in the
// written fields (country "TR", appVersion "3.4.0"). vendorId stays optional and public so a test
// can reset it and act as a device that reports no identifier.
class Device : public DeviceInfoPlatform {
public:
    std::optional<QString> vendorId = QStringLiteral("6f1c-device");
    Task<PackageInfo> packageInfo() override { return Task<PackageInfo>::fromValue(PackageInfo{"3.4.0", "112"}); }
    Task<DeviceInfo> deviceInfo() override
    {
        DeviceInfo d;
        d.identifierForVendor = vendorId;
        return Task<DeviceInfo>::fromValue(d);
    }
    QStringList preferredLanguages() override { return {QStringLiteral("tr-TR")}; }
    QString regionCode() override { return QStringLiteral("TR"); }
    QString ianaTimeZone() override { return QStringLiteral("Europe/Istanbul"); }
    bool platformDark() override { return false; }
};

// Points object storage at whatever base holds. Fixture fills it with the loopback server's
// address, so uploads and document writes land in the same request list.
class Storage : public FakeCloud {
public:
    QString base;
    QString objectStorageBaseUrl() const override { return base; }
};

// Set up anew inside each test that touches the services. It registers the fakes with the host and
// clears the services' static state on the way in and out, so that one test's session, app info or
// options can't leak into the next.
struct Fixture : FirestoreFixture {
    Device device;
    Storage storage;
    bool failWrites = false;
    // Counts attempts, not successes: a request answered with 503 or left hanging is listed too.
    // Filtering on the collection name in the path keeps other traffic to the shared server out of
    // the count.
    QList<HttpRequestRecord> writes() const
    {
        QList<HttpRequestRecord> out;
        for (const auto& r : server.requests())
            if (r.path.contains(QLatin1String("istiwa_event_records")))
                out.append(r);
        return out;
    }
    Fixture()
    {
        // The variable is set before the options are reset, so options read afterwards see this
        // bucket. The upload test expects the same name in its request path.
        qputenv("ZENVORO_BACKEND_STORAGE_BUCKET", "zenvoro-demo.appspot.com");
        DefaultFirebaseOptions::resetForTests();
        AppInfoManager::resetForTests();
        IstiwaEventRecordService::resetForTests();
        storage.base = server.baseUrl().toString();
        host.provide<DeviceInfoPlatform>(&device);
        host.provide<CloudPlatform>(&storage);
        // failWrites is read on each request rather than when the handler is installed, so a test
        // can go offline and come back by flipping the flag. A test that assigns its own override
        // replaces this handler, and failWrites then has no effect.
        override = [this](const HttpRequestRecord&) { return failWrites ? HttpAnswer::json("{}", 503) : HttpAnswer::json("{}", 200); };
    }
    ~Fixture()
    {
        IstiwaEventRecordService::resetForTests();
        AppInfoManager::resetForTests();
        qunsetenv("ZENVORO_BACKEND_STORAGE_BUCKET");
        DefaultFirebaseOptions::resetForTests();
    }
    // Returns the document's fields in the store's typed form, for example {"country":
    // {"stringValue": "TR"}}, which is why the tests read a value through its type key. The body
    // must be a JSON object, since the parse result is dereferenced unchecked.
    QJsonObject fieldsOf(const HttpRequestRecord& r) const { return json::parseObject(r.body)->value("fields").toObject(); }
    // One mode session: start, then whatever `during` does, then the end.
    void session(const std::function<void()>& during = {})
    {
        // The leftover of an earlier session is offered for sending before this session marks
        // participation, so both flush paths run in every session. A failed QVERIFY returns from
        // this helper only; the calling test carries on with the failure recorded.
        IstiwaEventRecordService::beginSession();
        auto pending = IstiwaEventRecordService::flushPendingIfAny();
        QVERIFY(waitFor(pending));
        IstiwaEventRecordService::markParticipated();
        if (during)
            during();
        auto end = IstiwaEventRecordService::flush();
        QVERIFY(waitFor(end));
    }
};

} // namespace

class TstIstiwaEventRecord : public QObject {
    Q_OBJECT
private slots:
    void sessionWritesItsRecordOnce()
    {
        Fixture f;
        // The flush inside the session already sends the record with both marks. The flush that
        // ends the session and the third one afterwards find nothing new, so three flushes must
        // still give one write.
        f.session([&] {
            IstiwaEventRecordService::markFoundQibla();
            auto again = IstiwaEventRecordService::flush();
            QVERIFY(waitFor(again));
        });
        auto third = IstiwaEventRecordService::flush();
        QVERIFY(waitFor(third));
        QCOMPARE(f.writes().size(), 1);
        const QJsonObject fields = f.fieldsOf(f.writes().first());
        QCOMPARE(fields["deviceId"]["stringValue"].toString(), QStringLiteral("6f1c-device"));
        QCOMPARE(fields["eventId"]["stringValue"].toString(), QStringLiteral("qibla_day_2026_07_16"));
        QCOMPARE(fields["platform"]["stringValue"].toString(), QStringLiteral("ios"));
        QCOMPARE(fields["country"]["stringValue"].toString(), QStringLiteral("TR"));
        QCOMPARE(fields["appVersion"]["stringValue"].toString(), QStringLiteral("3.4.0"));
        // A constant can be expected here because the time comes from the fixture's clock. It lies
        // in 2025 while eventId names a day in 2026, so the id is not derived from the current
        // time.
        QCOMPARE(fields["participatedAt"]["stringValue"].toString(), QStringLiteral("2025-03-05T07:00:00.000Z"));
        QVERIFY(fields.contains("foundQiblaAt"));
        // A mark that was never made is left out of the document altogether, not written as an
        // empty value.
        QVERIFY(!fields.contains("sharedAt"));
        QVERIFY(!CacheHelper::instance().getIstiwaEventRecordPending()); // written, so gone
    }

    // Sharing alone doesn't make a record. Neither the normal flush nor the pending one may send
    // anything until markParticipated() has been called.
    void nothingIsWrittenWithoutParticipation()
    {
        Fixture f;
        IstiwaEventRecordService::beginSession();
        IstiwaEventRecordService::markShared();
        auto t = IstiwaEventRecordService::flush();
        QVERIFY(waitFor(t));
        auto p = IstiwaEventRecordService::flushPendingIfAny();
        QVERIFY(waitFor(p));
        QCOMPARE(f.writes().size(), 0);
    }

    // Guards the merge of old and new marks. The second session has no verification of its own, so
    // storing its record in place of the pending one would lose foundQiblaAt from the first.
    void unsentVerificationsSurviveOfflineSessions()
    {
        Fixture f;
        f.failWrites = true;
        f.session([] { IstiwaEventRecordService::markFoundQibla(); }); // verified, offline
        f.session();                                                     // offline again, no verification
        QVERIFY(CacheHelper::instance().getIstiwaEventRecordPending()->contains("foundQiblaAt"));
        f.failWrites = false;
        IstiwaEventRecordService::beginSession();
        auto p = IstiwaEventRecordService::flushPendingIfAny();
        QVERIFY(waitFor(p));
        // The last request is the one that matters, because the failed attempts of both offline
        // sessions are in the list before it.
        const QJsonObject fields = f.fieldsOf(f.writes().last());
        QVERIFY(fields.contains("foundQiblaAt"));
        QVERIFY(fields.contains("participatedAt"));
        QVERIFY(!CacheHelper::instance().getIstiwaEventRecordPending());
    }

    void aMarkDuringTheWriteIsNotDeletedWithIt()
    {
        Fixture f;
        IstiwaEventRecordService::beginSession();
        IstiwaEventRecordService::markParticipated();
        auto t = IstiwaEventRecordService::flush();
        // Has to stand between flush() and the wait: once the wait returns the write is over and
        // the overlap is no longer tested. The sent record is done with, but the later mark must
        // stay pending.
        IstiwaEventRecordService::markShared(); // while the write is out
        QVERIFY(waitFor(t));
        QCOMPARE(f.writes().size(), 1);
        const auto pending = CacheHelper::instance().getIstiwaEventRecordPending();
        QVERIFY(pending && pending->contains("sharedAt"));
    }

    void aServerThatNeverAnswersKeepsTheRecord()
    {
        Fixture f;
        f.override = [](const HttpRequestRecord&) { return HttpAnswer::hanging(); };
        IstiwaEventRecordService::beginSession();
        IstiwaEventRecordService::markParticipated();
        IstiwaEventRecordService::markFoundQibla();
        auto t = IstiwaEventRecordService::flush();
        // The request has to reach the server before the clock moves, so that the timeout hits a
        // write already under way. This wait uses real time, up to 5000 ms; the timeout itself
        // runs on the fixture's clock and costs none.
        QVERIFY(QTest::qWaitFor([&] { return !f.writes().isEmpty(); }, 5000));
        f.clock.clock.advance(FirestoreService::kRequestTimeoutMs);
        QVERIFY(waitFor(t));
        const auto pending = CacheHelper::instance().getIstiwaEventRecordPending();
        QVERIFY(pending && pending->contains("foundQiblaAt"));
        QVERIFY(IstiwaEventRecordService::currentRecord().contains("foundQiblaAt")); // merged back for the next try
    }

    // Without an identifier no request is attempted, yet the participation is kept in the cache
    // instead of being dropped.
    void withoutDeviceIdTheRecordWaits()
    {
        Fixture f;
        f.device.vendorId.reset();
        f.session();
        QCOMPARE(f.writes().size(), 0);
        QVERIFY(CacheHelper::instance().getIstiwaEventRecordPending()->contains("participatedAt"));
    }

    // The region is not simply the second part: "zh_Hant_TW" has to skip the script and give "TW".
    // Encodings after a dot and modifiers after an at sign are cut off, and a region may be
    // digits, as in "es_419".
    void countryCodeIsTheRegionSubtag_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("country");
        QTest::newRow("plain") << "en_US" << "US";
        QTest::newRow("with encoding") << "en_US.UTF-8" << "US";
        QTest::newRow("language only") << "en" << "";
        QTest::newRow("script before region") << "zh_Hant_TW" << "TW";
        QTest::newRow("modifier") << "sr_RS@latin" << "RS";
        QTest::newRow("numeric region") << "es_419" << "419";
        QTest::newRow("empty") << "" << "";
    }
    void countryCodeIsTheRegionSubtag()
    {
        QFETCH(QString, locale);
        QFETCH(QString, country);
        // value_or folds a missing code into an empty string, so the rows expecting "" accept
        // either result.
        QCOMPARE(IstiwaEventRecordService::_countryCode(locale).value_or(QString()), country);
    }

    void captureIsScaledTo480Wide()
    {
        QImage picture(1170, 2532, QImage::Format_ARGB32);
        picture.fill(Qt::darkGreen);
        QImage decoded;
        QVERIFY(decoded.loadFromData(IstiwaCaptureService::scaleToPng(picture), "PNG"));
        // The height follows the aspect ratio: 2532 * 480 / 1170 = 1038.8, rounded to 1039.
        // Decoding the bytes again also proves they are a readable PNG.
        QCOMPARE(decoded.size(), QSize(480, 1039));
        QVERIFY(IstiwaCaptureService::scaleToPng(QImage()).isEmpty());
    }

    // QVariant lets the table tell a missing id (invalid) from an empty one (valid but ""). An id
    // with a slash would add path segments, so it is replaced by "unknown" as a whole rather than
    // trimmed.
    void objectPathKeepsOneSegmentPerDevice_data()
    {
        QTest::addColumn<QVariant>("deviceId");
        QTest::addColumn<QString>("path");
        QTest::newRow("lower-case id") << QVariant("6f1c-device") << "istiwa_captures/6f1c-device/1752658020000000_42.png";
        QTest::newRow("none") << QVariant() << "istiwa_captures/unknown/1752658020000000_42.png";
        QTest::newRow("empty") << QVariant("") << "istiwa_captures/unknown/1752658020000000_42.png";
        QTest::newRow("slash") << QVariant("../other") << "istiwa_captures/unknown/1752658020000000_42.png";
    }
    void objectPathKeepsOneSegmentPerDevice()
    {
        QFETCH(QVariant, deviceId);
        QFETCH(QString, path);
        const std::optional<QString> id = deviceId.isValid() ? std::optional<QString>(deviceId.toString()) : std::nullopt;
        QCOMPARE(IstiwaCaptureService::objectPath(id, 1752658020000000LL, 42), path);
    }

    void uploadPutsThePngInTheBucket()
    {
        Fixture f;
        auto t = IstiwaCaptureService::upload(QByteArray("\x89PNG-bytes"));
        QVERIFY(waitFor(t));
        QVERIFY(t.result().has_value());
        // Only the prefix is compared, since the rest of the name is made during the upload. The
        // full name is checked below against the one sent to the server.
        QVERIFY(t.result()->startsWith(QStringLiteral("istiwa_captures/6f1c-device/")));
        const auto& r = f.server.requests().last();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path, QStringLiteral("/v0/b/zenvoro-demo.appspot.com/o"));
        // The object name travels as a query parameter, not in the URL path, so it is fully
        // decoded before comparison with the returned path.
        QCOMPARE(QUrlQuery(r.url).queryItemValue("name", QUrl::FullyDecoded), *t.result());
        QCOMPARE(r.headers.value("content-type"), QByteArray("image/png"));
        QCOMPARE(r.body, QByteArray("\x89PNG-bytes"));
        QVERIFY(CacheHelper::instance().hasUploadedIstiwaCapture());
    }

    // Each kind fails at a different point: refused by the server, cut off by the timeout, or
    // stopped before any request. In all three the result is empty and the uploaded flag stays
    // unset.
    void failedUploadsLeaveTheFlag_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("server error") << 0;
        QTest::newRow("never answers") << 1;
        QTest::newRow("no bucket configured") << 2;
    }
    void failedUploadsLeaveTheFlag()
    {
        QFETCH(int, kind);
        Fixture f;
        if (kind == 0)
            f.override = [](const HttpRequestRecord&) { return HttpAnswer::json("{}", 403); };
        if (kind == 1)
            f.override = [](const HttpRequestRecord&) { return HttpAnswer::hanging(); };
        // The fixture has already configured a bucket, so the variable is emptied and the options
        // are reset again before the upload reads them.
        if (kind == 2) {
            qputenv("ZENVORO_BACKEND_STORAGE_BUCKET", "");
            DefaultFirebaseOptions::resetForTests();
        }
        auto t = IstiwaCaptureService::upload(QByteArray("png"));
        if (kind == 1) {
            QVERIFY(QTest::qWaitFor([&] { return !f.server.requests().isEmpty(); }, 5000));
            f.clock.clock.advance(IstiwaCaptureService::kUploadTimeoutMs);
        }
        QVERIFY(waitFor(t));
        QVERIFY(!t.result().has_value());
        QVERIFY(!CacheHelper::instance().hasUploadedIstiwaCapture());
        if (kind == 2)
            QCOMPARE(f.server.requests().size(), 0);
    }
};

QTEST_MAIN(TstIstiwaEventRecord)
#include "tst_istiwa_event_record.moc"
