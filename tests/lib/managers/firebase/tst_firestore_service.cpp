/*
 * Runs the remote value sync and the sending of event records through FirestoreService, then
 * checks what was asked of the server, what was stored and what is read back. FirestoreFixture
 * supplies the documents, locale, version, clock and HTTP answers, and keeps the requests
 * received, so a test sets these up first, runs a sync and then inspects the request. Values go in
 * through FirestoreCacheHelper and are read back through RemoteConfigHelper, while the date and
 * device values that decide the next query go through CacheHelper. These helpers are reached
 * statically, so a "later run" is imitated by resetForTests() followed by init(), which has to
 * read everything from the store again.
 */
#include "firestore_fixture.h"
#include "tests/support/collaborator_fakes.h"
#include "lib/managers/firebase/remote_config_helper.h"

#include "lib/managers/firebase/firestore_constants.h"

#include <QCborValue>
#include <QUrlQuery>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {
// A value tree written with single quotes for readability.
QVariantMap tree(const char* jsonText)
{
    // Each single quote becomes a double one, so no value in the text can hold an apostrophe. Text
    // that does not parse gives an empty map rather than a failure, and a typing slip in a
    // document then looks like a document without variants.
    return QJsonDocument::fromJson(QByteArray(jsonText).replace('\'', '"')).object().toVariantMap();
}

// JSON numbers arrive as doubles; remote whole numbers are qint64.
QVariantMap wholeNumbers(const QVariantMap& m)
{
    // Builds a converted copy, going down through nested maps because the numbers sit at the
    // innermost level. Text, bools and lists pass through as they are: the text '60' has to stay
    // text for the row that tests a wrong kind. A fraction would be cut, so 2.5 would become 2.
    QVariantMap out;
    for (auto it = m.cbegin(); it != m.cend(); ++it) {
        if (it.value().typeId() == QMetaType::QVariantMap)
            out.insert(it.key(), wholeNumbers(it.value().toMap()));
        else if (it.value().typeId() == QMetaType::Double)
            out.insert(it.key(), qint64(it.value().toDouble()));
        else
            out.insert(it.key(), it.value());
    }
    return out;
}

// The update time most documents here carry. Its 123 ms are deliberate: they show that the stored
// date and the next query keep milliseconds.
const QDateTime kUpdated(QDate(2025, 3, 1), QTime(8, 30, 15, 123), QTimeZone::utc());

// Writes the stored sync date as raw text, the way an older version (or a
// damaged store) left it; the store is reopened afterwards.
void putStoredSyncDate(FirestoreFixture& f, const QString& text)
{
    {
        // A connection of its own name, so the poke neither replaces nor shares Qt's default
        // connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("poke"));
        db.setDatabaseName(f.dir.path() + QStringLiteral("/store.sqlite"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT OR REPLACE INTO entries (box, key, value) VALUES (?, ?, ?)"));
        q.addBindValue(QStringLiteral("firestoreData"));
        q.addBindValue(QStringLiteral("firestoreCachedDate"));
        // The value column holds CBOR, so the text is encoded first. What is under test is then a
        // readable entry with a bad date in it, not a broken entry.
        q.addBindValue(QCborValue(text).toCbor());
        QVERIFY(q.exec());
        db.close();
    }
    // Qt wants no QSqlDatabase or QSqlQuery on a connection when it is removed. The inner block
    // ends the life of both before this call; without it Qt warns that the connection is still in
    // use.
    QSqlDatabase::removeDatabase(QStringLiteral("poke"));
    f.openStore();
}
} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the rows for the slot
// of the same name. Each test makes its own FirestoreFixture and sets its own values, so none
// relies on what another one left behind.
class TestFirestoreService : public QObject {
    Q_OBJECT
private slots:
    // Which variant of a document a device gets: platform, version, tier-3
    // group, country and language, each falling back to "default".
    void resolvesTheVariantForThisDevice_data()
    {
        // The levels of a document are, from the outside in, platform, version, country or group,
        // and language. A miss has two outcomes: without a usable platform or version the old
        // value stays (77), without a usable country or language the placeholder -1 is stored over
        // it.
        QTest::addColumn<QString>("doc");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("expected"); // 77 = old value kept (passed over)

        // Trace: 'ios' is there, '3.4.0' is not, so the version falls to 'default'; 'TR' matches
        // the country; 'de' is missing, so the language falls to 'default' and gives 90.
        QTest::newRow("region branch, language default")
            << "{'ios':{'default':{'TR':{'default':90}}}}" << "de_TR" << "3.4.0" << 90;
        QTest::newRow("platform falls back to default")
            << "{'default':{'default':{'default':{'default':5}}}}" << "en_TR" << "3.4.0" << 5;
        QTest::newRow("ios wins over default platform")
            << "{'ios':{'default':{'default':{'default':1}}},'default':{'default':{'default':{'default':2}}}}" << "en_TR"
            << "3.4.0" << 1;
        QTest::newRow("exact version")
            << "{'ios':{'3.4.0':{'default':{'default':7}},'default':{'default':{'default':8}}}}" << "en_TR" << "3.4.0" << 7;
        QTest::newRow("other version falls back to default")
            << "{'ios':{'3.4.0':{'default':{'default':7}},'default':{'default':{'default':8}}}}" << "en_TR" << "9.9.9" << 8;
        // 'ios' matches, but it has neither '9.9.9' nor 'default'. The search does not take the 7
        // of another version, and the 77 set beforehand survives.
        QTest::newRow("no version level: passed over")
            << "{'ios':{'3.4.0':{'default':{'default':7}}}}" << "en_TR" << "9.9.9" << 77;
        QTest::newRow("no platform level: passed over")
            << "{'android':{'default':{'default':{'default':7}}}}" << "en_TR" << "3.4.0" << 77;
        // For PK three branches could match, and the order is group, country, default: 10 here, 11
        // once the group is gone, 12 once the country is gone as well. The next two rows take
        // these steps one at a time.
        QTest::newRow("tier-3 group wins over its country")
            << "{'ios':{'default':{'Tier3':{'default':10},'PK':{'default':11},'default':{'default':12}}}}" << "ur_PK"
            << "3.4.0" << 10;
        QTest::newRow("tier-3 without group branch takes its country")
            << "{'ios':{'default':{'PK':{'default':11},'default':{'default':12}}}}" << "ur_PK" << "3.4.0" << 11;
        QTest::newRow("tier-3 without group or country takes default")
            << "{'ios':{'default':{'default':{'default':12}}}}" << "ur_PK" << "3.4.0" << 12;
        // TR is outside the group, so the 10 under 'Tier3' must not be picked although it is the
        // only named branch; the country level falls to 'default' and gives 12.
        QTest::newRow("not tier-3 ignores the group")
            << "{'ios':{'default':{'Tier3':{'default':10},'default':{'default':12}}}}" << "en_TR" << "3.4.0" << 12;
        QTest::newRow("exact language")
            << "{'ios':{'default':{'TR':{'tr':20,'default':21}}}}" << "tr_TR" << "3.4.0" << 20;
        QTest::newRow("other language takes default")
            << "{'ios':{'default':{'TR':{'tr':20,'default':21}}}}" << "de_TR" << "3.4.0" << 21;
        // Platform, version and country all match and only the language is missing. That counts as
        // an answer without a value, so -1 replaces the 77 instead of leaving it.
        QTest::newRow("no language and no default: placeholder")
            << "{'ios':{'default':{'TR':{'tr':20}}}}" << "de_TR" << "3.4.0" << -1;
        QTest::newRow("no country level: placeholder")
            << "{'ios':{'default':{'US':{'default':3}}}}" << "en_TR" << "3.4.0" << -1;
        // The variant is found, but its value is text. It is not converted to 60, and 77 stays.
        QTest::newRow("text where a number belongs: passed over")
            << "{'ios':{'default':{'default':{'default':'60'}}}}" << "en_TR" << "3.4.0" << 77;
    }
    void resolvesTheVariantForThisDevice()
    {
        QFETCH(QString, doc);
        QFETCH(QString, locale);
        QFETCH(QString, version);
        QFETCH(int, expected);
        FirestoreFixture f;
        f.locale = locale;
        f.version = version;
        // 77 appears in no document and differs from the built-in value of 60. A result of 77
        // therefore proves that the document was passed over, not that the stored value was lost.
        FirestoreCacheHelper::updateValue(QStringLiteral("interstitial_frequency_cap"), qint64(77));
        f.docs = {{QStringLiteral("interstitial_frequency_cap"), wholeNumbers(tree(doc.toUtf8().constData())), kUpdated}};
        QVERIFY(f.sync());
        QCOMPARE(RemoteConfigHelper::instance().getInt(QStringLiteral("interstitial_frequency_cap")), expected);
        // what was stored is what a later run reads
        FirestoreCacheHelper::resetForTests();
        // init() after the reset has only the store to read from, so the second comparison fails
        // if the sync changed the value in memory alone.
        FirestoreCacheHelper::init();
        QCOMPARE(RemoteConfigHelper::instance().getInt(QStringLiteral("interstitial_frequency_cap")), expected);
    }

    void kindsAndListsDecideWhatIsStored()
    {
        FirestoreFixture f;
        // Set beforehand so that passing over the document can be seen: the value must still be
        // there after the sync.
        FirestoreCacheHelper::updateValue(QStringLiteral("review_mode"), true);
        // The device here is ios with country TR and language en. The 'en' branch of faq_link
        // therefore matches exactly, while privacy_link offers only 'tr' and
        // calibrate_device_screen only 'US', so both end in the placeholder of their kind: empty
        // text and false.
        f.docs = {
            // a bool key answered with the text "true": passed over
            {QStringLiteral("review_mode"), tree("{'ios':{'default':{'default':{'default':'true'}}}}"), kUpdated},
            {QStringLiteral("enabled_clarity"), tree("{'ios':{'default':{'default':{'default':true}}}}"), kUpdated},
            {QStringLiteral("faq_link"), tree("{'ios':{'default':{'default':{'en':'https://x.test/faq'}}}}"), kUpdated},
            // no variant: the text placeholder wins over the default
            {QStringLiteral("privacy_link"), tree("{'ios':{'default':{'default':{'tr':'x'}}}}"), kUpdated},
            {QStringLiteral("calibrate_device_screen"), tree("{'ios':{'default':{'US':{'default':true}}}}"), kUpdated},
            // a pinned key is in no list and never stored
            {QStringLiteral("app_open"), tree("{'ios':{'default':{'default':{'default':false}}}}"), kUpdated},
        };
        QVERIFY(f.sync());
        auto& rc = RemoteConfigHelper::instance();
        QCOMPARE(rc.getBool(QStringLiteral("review_mode")), true);
        QCOMPARE(rc.getBool(QStringLiteral("enabled_clarity")), true);
        QCOMPARE(rc.getString(QStringLiteral("faq_link")), QStringLiteral("https://x.test/faq"));
        QCOMPARE(rc.getString(QStringLiteral("privacy_link")), QString());
        QCOMPARE(rc.getBool(QStringLiteral("calibrate_device_screen")), false);
        // Checked in the stored values as well as through getBool(): the getter answers true for
        // this key whatever the document says, so it alone would not show that the false was kept
        // out.
        QVERIFY(!FirestoreCacheHelper::values().contains(QStringLiteral("app_open")));
        QCOMPARE(rc.getBool(QStringLiteral("app_open")), true);
    }

    void queryAsksForChangedDocumentsOfTheCollection()
    {
        FirestoreFixture f;
        QVERIFY(f.sync());
        // Even with no documents to deliver, a sync makes exactly one request; the checks below
        // all read that one.
        QCOMPARE(f.server.requests().size(), 1);
        const auto& r = f.server.requests().first();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path, QStringLiteral("/v1/projects/demo-project/databases/(default)/documents:runQuery"));
        QCOMPARE(QUrlQuery(r.url).queryItemValue(QStringLiteral("key")), QStringLiteral("secret-key-XYZ"));
        const auto body = json::parseObject(r.body);
        // Stops here if the body is not a JSON object, as the result is dereferenced on the next
        // line.
        QVERIFY(body);
        const QJsonObject q = body->value("structuredQuery").toObject();
        QCOMPARE(q["from"].toArray().at(0)["collectionId"].toString(), QStringLiteral("remote_data_secondary"));
        QCOMPARE(q["where"]["fieldFilter"]["field"]["fieldPath"].toString(), QStringLiteral("updatedDate"));
        // The comparison above includes equality, so a document updated at exactly the asked
        // instant is delivered again rather than missed.
        QCOMPARE(q["where"]["fieldFilter"]["op"].toString(), QStringLiteral("GREATER_THAN_OR_EQUAL"));
        // first run: everything since 2023-01-01 00:00 local time (UTC+3 here)
        QCOMPARE(f.askedSince(0), QStringLiteral("2022-12-31T21:00:00.000Z"));
    }

    void attestationHeader_data()
    {
        // The token mode travels through the table as an int and is cast back to the enum in the
        // test.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("present");
        QTest::newRow("token") << int(FakeCloud::Token::Value) << true;
        QTest::newRow("no token") << int(FakeCloud::Token::None) << false;
        QTest::newRow("token fails") << int(FakeCloud::Token::Fail) << false;
    }
    void attestationHeader()
    {
        QFETCH(int, mode);
        QFETCH(bool, present);
        FirestoreFixture f;
        f.cloud.mode = FakeCloud::Token(mode);
        // The sync has to finish in all three modes. A token is sent when there is one, but its
        // absence or failure only drops the header and does not stop the query.
        QVERIFY(f.sync());
        QCOMPARE(f.server.requests().size(), 1);
        const auto& h = f.server.requests().first().headers;
        QCOMPARE(h.contains("x-firebase-appcheck"), present);
        if (present)
            QCOMPARE(h.value("x-firebase-appcheck"), QByteArray("tok-secret-123"));
    }

    void hungTokenDoesNotHoldTheSync()
    {
        FirestoreFixture f;
        f.cloud.mode = FakeCloud::Token::Hang;
        // init() is called directly instead of through f.sync(), because the clock has to be moved
        // while the call is still waiting.
        FirestoreService s;
        auto t = s.init();
        // Shows that the sync really waits for the token; otherwise the step of the clock below
        // would prove nothing.
        QVERIFY(!t.isDone());
        // Moves the fake clock by exactly the limit, so no real time is spent. The sync then gives
        // up on the token and sends its query without the header.
        f.clock.clock.advance(FirestoreService::kTokenTimeoutMs);
        QVERIFY(waitFor(t));
        QCOMPARE(f.server.requests().size(), 1);
        QVERIFY(!f.server.requests().first().headers.contains("x-firebase-appcheck"));
    }

    void hungQueryEndsAsFailedQuery()
    {
        FirestoreFixture f;
        LogCapture logs;
        FirestoreCacheHelper::updateValue(QStringLiteral("interstitial_frequency_cap"), qint64(77));
        f.override = [](const HttpRequestRecord&) { return HttpAnswer::hanging(); };
        FirestoreService s;
        auto t = s.init();
        // Waits in real time until the query has reached the server. Moving the clock earlier
        // could run into the token's limit instead of the query's, which is the one under test.
        QVERIFY(QTest::qWaitFor([&] { return f.server.requests().size() == 1; }, 5000));
        QVERIFY(!t.isDone());
        f.clock.clock.advance(FirestoreService::kRequestTimeoutMs);
        QVERIFY(waitFor(t));
        // A timed-out query ends the sync normally: the caller sees no error, the log has the
        // note, and the old value of 77 stays.
        QVERIFY(!t.hasError());
        QVERIFY(logs.noted(QStringLiteral("API Error: timed out")));
        QCOMPARE(RemoteConfigHelper::instance().getInt(QStringLiteral("interstitial_frequency_cap")), 77);
        QVERIFY(!ConnectivityManager::startupRtt()); // no round trip from a failure
    }

    void successfulQueryReportsItsRoundTrip()
    {
        FirestoreFixture f;
        // The round trip is held statically, so it must be empty before the sync for the check
        // afterwards to mean anything.
        QVERIFY(!ConnectivityManager::startupRtt());
        QVERIFY(f.sync());
        QVERIFY(ConnectivityManager::startupRtt().has_value());
    }

    void rejectedQueryChangesNothing()
    {
        FirestoreFixture f;
        FirestoreCacheHelper::updateValue(QStringLiteral("faq_link"), QStringLiteral("kept"));
        f.override = [](const HttpRequestRecord&) { return HttpAnswer::json("{\"error\":{\"code\":403}}", 403); };
        // sync() being true says that the run came to its end, not that the server accepted the
        // query. The refusal shows only in what stays unchanged: the stored link and the empty
        // round trip.
        QVERIFY(f.sync());
        QCOMPARE(RemoteConfigHelper::instance().getString(QStringLiteral("faq_link")), QStringLiteral("kept"));
        QVERIFY(!ConnectivityManager::startupRtt());
    }

    // The next sync asks from the newest update time the store reported,
    // never from this device's clock (which may run ahead of the store's).
    void syncDateIsTheNewestUpdateSeen()
    {
        FirestoreFixture f;
        // Three months past both update times. If the device's clock were stored as the sync date,
        // the comparison with kUpdated below would fail.
        f.clock.clock.setNow(QDateTime(QDate(2025, 6, 1), QTime(12, 0), QTimeZone(3 * 3600))); // device clock ahead
        const QDateTime older(QDate(2025, 2, 1), QTime(9, 0), QTimeZone::utc());
        f.docs = {{QStringLiteral("faq_link"), tree("{'ios':{'default':{'default':{'default':'a'}}}}"), older},
                  {QStringLiteral("privacy_link"), tree("{'ios':{'default':{'default':{'default':'b'}}}}"), kUpdated}};
        QVERIFY(f.sync());
        const auto stored = CacheHelper::instance().getFirestoreCachedDate();
        QVERIFY(stored);
        QCOMPARE(stored->toUTC(), kUpdated); // fractions beyond ms are cut, never rounded up

        // a document changed on the store in between is fetched by the next run
        f.docs.append({QStringLiteral("feedback_mail"), tree("{'ios':{'default':{'default':{'default':'c@x.test'}}}}"),
                       kUpdated.addSecs(60)});
        // Drops the values in memory and loads them again, so the second query is built from the
        // date that was written to the store.
        FirestoreCacheHelper::resetForTests();
        FirestoreCacheHelper::init();
        QVERIFY(f.sync());
        QCOMPARE(f.askedSince(1), QStringLiteral("2025-03-01T08:30:15.123Z"));
        QCOMPARE(RemoteConfigHelper::instance().getString(QStringLiteral("feedback_mail")), QStringLiteral("c@x.test"));
    }

    // A document dated ahead of now (a slip on the store's side) must not
    // push the next sync past the real changes that follow: only stored
    // documents count, and never later than the device's time.
    void documentDatedAheadDoesNotHideLaterChanges_data()
    {
        // Each row pairs a normal document dated kUpdated with one dated 2026. When the second is
        // not stored, its date is ignored and the next query asks from kUpdated.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("askedNext");
        // the device's clock: 2025-03-05 10:00 +03:00
        QTest::newRow("key the app ignores") << "app_open" << "{'ios':{'default':{'default':{'default':false}}}}"
                                             << "2025-03-01T08:30:15.123Z";
        QTest::newRow("key passed over") << "review_mode" << "{'ios':{'default':{'default':{'default':'true'}}}}"
                                         << "2025-03-01T08:30:15.123Z";
        // This document is stored, so its date counts, but only up to the device's time:
        // 2026-01-01 is cut to 2025-03-05 10:00 at +03:00, which is 07:00 UTC.
        QTest::newRow("stored key") << "privacy_link" << "{'ios':{'default':{'default':{'default':'p'}}}}"
                                    << "2025-03-05T07:00:00.000Z";
    }
    void documentDatedAheadDoesNotHideLaterChanges()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, askedNext);
        FirestoreFixture f;
        const QDateTime ahead(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
        f.docs = {{QStringLiteral("faq_link"), tree("{'ios':{'default':{'default':{'default':'a'}}}}"), kUpdated},
                  {key, tree(value.toUtf8().constData()), ahead}};
        QVERIFY(f.sync());

        // a day later the operator changes a value; the next run fetches it
        f.clock.clock.setNow(QDateTime(QDate(2025, 3, 6), QTime(10, 0), QTimeZone(3 * 3600)));
        // Changed at 12:00 UTC on 5 March, after both dates the rows expect and before the 2026
        // one. A sync date taken from the 2026 document unchecked would leave this value out.
        f.docs.append({QStringLiteral("feedback_mail"), tree("{'ios':{'default':{'default':{'default':'c@x.test'}}}}"),
                       QDateTime(QDate(2025, 3, 5), QTime(12, 0), QTimeZone::utc())});
        FirestoreCacheHelper::resetForTests();
        FirestoreCacheHelper::init();
        QVERIFY(f.sync());
        QCOMPARE(f.askedSince(1), askedNext);
        QCOMPARE(RemoteConfigHelper::instance().getString(QStringLiteral("feedback_mail")), QStringLiteral("c@x.test"));
    }

    void emptyAnswerKeepsTheSyncDate()
    {
        FirestoreFixture f;
        const QDateTime before(QDate(2024, 5, 1), QTime(10, 0), QTimeZone(3 * 3600));
        // 10:00 at +03:00, so the query must ask from 07:00 UTC.
        CacheHelper::instance().setFirestoreCachedDate(before);
        // These must equal what the device reports now. If one differed, the sync would ask for
        // everything from the first date on and the stored date would not be put to use.
        CacheHelper::instance().setFirestoreCachedDeviceValues({{"platform", "ios"}, {"version", "3.4.0"}, {"country", "TR"}, {"language", "en"}});
        // Called after both writes, so that the sync starts from the date and device values just
        // stored.
        FirestoreCacheHelper::init();
        QVERIFY(f.sync());
        QCOMPARE(f.askedSince(0), QStringLiteral("2024-05-01T07:00:00.000Z"));
        // With no document there is no newer update time to take, so the date must stay where it
        // was instead of moving to now.
        QCOMPARE(CacheHelper::instance().getFirestoreCachedDate()->toUTC(), before.toUTC());
    }

    // The sync date is an instant: after a change of time zone the next sync
    // still asks from it. A date stored by older versions, without a zone,
    // is read in the device's zone as before.
    void syncDateSurvivesATimeZoneChange()
    {
        FirestoreFixture f;
        const QDateTime at(QDate(2025, 3, 1), QTime(11, 30), QTimeZone(3 * 3600));
        CacheHelper::instance().setFirestoreCachedDate(at);
        CacheHelper::instance().setFirestoreCachedDeviceValues({{"platform", "ios"}, {"version", "3.4.0"}, {"country", "TR"}, {"language", "en"}});
        // Changes only the zone in which the device reads its clock. The stored 11:30 at +03:00 is
        // 08:30 UTC and must still be that instant afterwards.
        f.clock.clock.setTimeZone(QTimeZone(-5 * 3600)); // the traveller lands in New York
        QCOMPARE(CacheHelper::instance().getFirestoreCachedDate()->toUTC(), at.toUTC());
        FirestoreCacheHelper::init();
        // Changed at 09:00 UTC, half an hour after the last sync. If the stored 11:30 were read as
        // local time in the new zone, the query would start at 16:30 UTC and this change would be
        // missed.
        f.docs = {{QStringLiteral("faq_link"), tree("{'ios':{'default':{'default':{'default':'between'}}}}"),
                   QDateTime(QDate(2025, 3, 1), QTime(9, 0), QTimeZone::utc())}};
        QVERIFY(f.sync());
        QCOMPARE(f.askedSince(0), QStringLiteral("2025-03-01T08:30:00.000Z"));
        QCOMPARE(RemoteConfigHelper::instance().getString(QStringLiteral("faq_link")), QStringLiteral("between"));

        // This text carries no offset, so the zone in force at the time of reading applies: 10:00
        // at -05:00 is 15:00 UTC.
        putStoredSyncDate(f, QStringLiteral("2024-05-01T10:00:00.000"));
        QCOMPARE(CacheHelper::instance().getFirestoreCachedDate()->toUTC(),
                 QDateTime(QDate(2024, 5, 1), QTime(15, 0), QTimeZone::utc()));
    }

    void changedDeviceValuesAskForEverything()
    {
        FirestoreFixture f;
        CacheHelper::instance().setFirestoreCachedDate(QDateTime(QDate(2024, 5, 1), QTime(10, 0), QTimeZone(3 * 3600)));
        CacheHelper::instance().setFirestoreCachedDeviceValues({{"platform", "ios"}, {"version", "3.4.0"}, {"country", "TR"}, {"language", "en"}});
        FirestoreCacheHelper::init();
        // The stored values say 'en' and the device now says 'ar'. Variants chosen for the old
        // language may be wrong even where no document changed, so the stored date of 2024 is set
        // aside and the query starts from the first date again.
        CacheHelper::instance().setLanguageOverride(QStringLiteral("ar"));
        QVERIFY(f.sync());
        QCOMPARE(f.askedSince(0), QStringLiteral("2022-12-31T21:00:00.000Z"));
        // The new language is saved with the sync; if it were not, the next run would see a
        // difference again and ask for everything once more.
        QCOMPARE(CacheHelper::instance().getFirestoreCachedDeviceValues().value("language"), QStringLiteral("ar"));
    }

    // An unreadable stored date used to make every later start fail its
    // cache set-up (and with it remote values); it now falls back and heals.
    void malformedStoredSyncDateFallsBackAndIsRewritten()
    {
        FirestoreFixture f;
        putStoredSyncDate(f, QStringLiteral("31/12/2024 oops"));
        bool malformed = false;
        // Called for the flag alone: it tells an unreadable date from one that was never stored.
        CacheHelper::instance().getFirestoreCachedDate(&malformed);
        QVERIFY(malformed);

        FirestoreCacheHelper::init();
        QCOMPARE(FirestoreCacheHelper::cachedDate(), FirestoreConstants::floorDate());
        // The flag is still true from the first read, so the check below also shows that a good
        // read sets it back to false.
        const auto healed = CacheHelper::instance().getFirestoreCachedDate(&malformed);
        QVERIFY(!malformed);
        QVERIFY(healed);
        QCOMPARE(*healed, FirestoreConstants::floorDate());
        f.docs = {{QStringLiteral("faq_link"), tree("{'ios':{'default':{'default':{'default':'fresh'}}}}"), kUpdated}};
        QVERIFY(f.sync());
        QCOMPARE(RemoteConfigHelper::instance().getString(QStringLiteral("faq_link")), QStringLiteral("fresh"));
    }

    // Start-up and a language change must not run side by side: the later
    // request runs after the earlier one, and queued ones that a newer one
    // overtook are dropped.
    void syncsRunOneAtATimeAndTheNewestWins()
    {
        FirestoreFixture f;
        f.cloud.mode = FakeCloud::Token::Gate; // the first sync waits for its token
        int served = 0;
        // Numbers its answers, 'answer 1' for the first request and 'answer 2' for the second, so
        // the value stored at the end tells which request was the last to write.
        f.override = [&](const HttpRequestRecord&) {
            ++served;
            RemoteDoc d{QStringLiteral("faq_link"),
                        QVariantMap{{"ios", QVariantMap{{"default", QVariantMap{{"default", QVariantMap{{"default", QStringLiteral("answer %1").arg(served)}}}}}}}},
                        kUpdated};
            const QJsonArray out{QJsonObject{{"document", documentJson("demo-project", d)}}};
            return HttpAnswer::json(QJsonDocument(out).toJson(QJsonDocument::Compact));
        };
        // Three separate objects, because the queue has to hold across instances and not just
        // within one.
        FirestoreService startup, second, third;
        auto a = startup.init();
        auto b = second.reloadForLanguage();
        // The language changes between the two reloads, so only the third request belongs to the
        // language in force at the end.
        CacheHelper::instance().setLanguageOverride(QStringLiteral("de"));
        auto c = third.reloadForLanguage();
        // Gives the event loop time to send something it should not; checking at once could pass
        // merely because nothing had run yet.
        QTest::qWait(50);
        QCOMPARE(f.server.requests().size(), 0); // nothing overlaps the first sync
        QVERIFY(!b.isDone() && !c.isDone());

        // Lets the first sync go on. It sends its query, and only then may the newest of the
        // waiting requests follow.
        f.cloud.gate.complete(std::optional<QString>(QStringLiteral("tok")));
        QVERIFY(waitFor(a));
        // An overtaken request still completes, so whoever waits for it is not left hanging.
        QVERIFY(waitFor(b));
        QVERIFY(waitFor(c));
        QCOMPARE(f.server.requests().size(), 2); // the overtaken one was dropped
        QCOMPARE(RemoteConfigHelper::instance().getString(QStringLiteral("faq_link")), QStringLiteral("answer 2"));
        QCOMPARE(CacheHelper::instance().getFirestoreCachedDeviceValues().value("language"), QStringLiteral("de"));
    }

    void nothingSecretReachesTheLog()
    {
        FirestoreFixture f;
        LogCapture logs;
        QVERIFY(f.sync());
        // Applies to the sync and the record sent below, so the log is examined for a success and
        // for failures of both kinds of call.
        f.override = [](const HttpRequestRecord&) { return HttpAnswer::json("nope", 500); };
        QVERIFY(f.sync());
        FirestoreService s;
        auto t = s.sendIstiwaEventRecord({{"deviceId", "dev-1"}});
        QVERIFY(waitFor(t));
        // Without this the loop below would pass on an empty log and prove nothing.
        QVERIFY(logs.reports > 0); // the failures were reported (as text where the build writes it)
        for (const QString& line : logs.lines) {
            QVERIFY2(!line.contains(QStringLiteral("secret-key-XYZ")), qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("tok-secret-123")), qPrintable(line));
        }
    }

    // A call that cannot reach the store is logged by its host alone: the
    // project id and the device id are in the paths.
    void networkFailureIsLoggedWithoutIdentifiers()
    {
        FirestoreFixture f;
        LogCapture logs;
        // Sends the calls to a local port other than the test server's, so they fail while
        // connecting and never get an HTTP status. The sync still comes to its end, and the record
        // answers false.
        FirestoreService::setBaseUrlOverride(QStringLiteral("http://127.0.0.1:1"));
        QVERIFY(f.sync());
        FirestoreService s;
        auto t = s.sendIstiwaEventRecord({{"deviceId", "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"}});
        QVERIFY(waitFor(t));
        QVERIFY(!t.result());
        // Reported (a release build silences the text, which then cannot
        // hold an identifier either).
        QVERIFY(logs.reports > 0);
        for (const QString& line : logs.lines) {
            QVERIFY2(!line.contains(QStringLiteral("demo-project")), qPrintable(line));
            // Looks for just the first eight characters of the device id, so a shortened form of
            // it in the log is caught too.
            QVERIFY2(!line.contains(QStringLiteral("0f1e2d3c")), qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("secret-key-XYZ")), qPrintable(line));
        }
    }

    void withoutProjectNothingIsFetched()
    {
        FirestoreFixture f;
        // Both overrides are empty, which makes the service count as not configured. A sync then
        // ends successfully without a request, and the key reads its built-in value of 60.
        FirebaseEnv::setOverrides(QString(), QString());
        QVERIFY(!FirestoreService::isConfigured());
        QVERIFY(f.sync());
        QCOMPARE(f.server.requests().size(), 0);
        QCOMPARE(RemoteConfigHelper::instance().getInt(QStringLiteral("interstitial_frequency_cap")), 60);
    }

    void recordIsWrittenUnderItsEncodedDeviceId()
    {
        FirestoreFixture f;
        FirestoreService s;
        // The id holds a space, a plus and a percent sign, which must all be encoded to stay a
        // single path segment with the same meaning: the space becomes %20, the plus %2B and the
        // percent sign %25. The empty sharedAt checks that a field without a value is left out.
        auto t = s.sendIstiwaEventRecord({{"deviceId", "dev ice+1%"},
                                          {"eventId", "istiwa-2025"},
                                          {"sharedAt", QVariant()},
                                          {"foundQiblaAt", 1741161600},
                                          {"country", true}});
        QVERIFY(waitFor(t));
        QVERIFY(t.result());
        QCOMPARE(f.server.requests().size(), 1);
        const auto& r = f.server.requests().first();
        QCOMPARE(r.method, QByteArray("PATCH"));
        // Compared in fully encoded form, since a decoded path could not show whether the
        // characters were escaped.
        QCOMPARE(r.url.path(QUrl::FullyEncoded),
                 QStringLiteral("/v1/projects/demo-project/databases/(default)/documents/istiwa_event_records/dev%20ice%2B1%25"));
        QCOMPARE(QUrlQuery(r.url).queryItemValue(QStringLiteral("key")), QStringLiteral("secret-key-XYZ"));
        QCOMPARE(r.headers.value("x-firebase-appcheck"), QByteArray("tok-secret-123"));
        const QJsonObject fields = json::parseObject(r.body)->value("fields").toObject();
        // Four of the five entries remain, as sharedAt is dropped. QJsonObject gives its keys in
        // sorted order, so the expected list is alphabetical and not in the order of the call.
        QCOMPARE(fields.keys(), (QStringList{"country", "deviceId", "eventId", "foundQiblaAt"}));
        // Numbers and bools are written as text as well: 1741161600 and true arrive as
        // stringValue.
        QCOMPARE(fields["foundQiblaAt"]["stringValue"].toString(), QStringLiteral("1741161600"));
        QCOMPARE(fields["country"]["stringValue"].toString(), QStringLiteral("true"));
        // The encoding belongs to the path alone; the field keeps the id as it was given.
        QCOMPARE(fields["deviceId"]["stringValue"].toString(), QStringLiteral("dev ice+1%"));
        // Only the fields sent are replaced on the stored document.
        QCOMPARE(QUrlQuery(r.url).allQueryItemValues(QStringLiteral("updateMask.fieldPaths")),
                 (QStringList{"country", "deviceId", "eventId", "foundQiblaAt"}));
    }

    void recordWithoutDeviceIdIsANewDocument_data()
    {
        QTest::addColumn<QVariant>("deviceId");
        // An invalid variant stands for no entry at all: the test then leaves the key out of the
        // record. The other row does pass the key, with empty text, and both must have the same
        // result.
        QTest::newRow("missing") << QVariant();
        QTest::newRow("empty") << QVariant(QString());
    }
    void recordWithoutDeviceIdIsANewDocument()
    {
        QFETCH(QVariant, deviceId);
        FirestoreFixture f;
        QVariantMap record{{"eventId", "istiwa-2025"}};
        if (deviceId.isValid())
            record.insert("deviceId", deviceId);
        FirestoreService s;
        auto t = s.sendIstiwaEventRecord(record);
        QVERIFY(waitFor(t));
        QVERIFY(t.result());
        QCOMPARE(f.server.requests().size(), 1);
        const auto& r = f.server.requests().first();
        // With no id to write to, the record is posted to the collection and the store names the
        // document. There is no earlier document to merge with, hence no update mask.
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.url.path(QUrl::FullyEncoded), QStringLiteral("/v1/projects/demo-project/databases/(default)/documents/istiwa_event_records"));
        QVERIFY(!QUrlQuery(r.url).hasQueryItem(QStringLiteral("updateMask.fieldPaths")));
    }

    void unusableDeviceIdsAreNotWritten_data()
    {
        QTest::addColumn<QVariant>("deviceId");
        // Two spaces are not treated like empty text: an empty id makes a new document, a blank
        // one is refused.
        QTest::newRow("blank") << QVariant(QStringLiteral("  "));
        // A slash would split the path into further segments and '..' would point one level up.
        // Firestore itself reserves ids that begin and end with two underscores.
        QTest::newRow("slash") << QVariant(QStringLiteral("a/b"));
        QTest::newRow("dot dot") << QVariant(QStringLiteral(".."));
        QTest::newRow("reserved") << QVariant(QStringLiteral("__x__"));
        QTest::newRow("control char") << QVariant(QStringLiteral("a\nb"));
    }
    void unusableDeviceIdsAreNotWritten()
    {
        QFETCH(QVariant, deviceId);
        FirestoreFixture f;
        QVariantMap record{{"eventId", "istiwa-2025"}};
        if (deviceId.isValid())
            record.insert("deviceId", deviceId);
        FirestoreService s;
        auto t = s.sendIstiwaEventRecord(record);
        QVERIFY(waitFor(t));
        QCOMPARE(t.result(), false);
        // The refusal comes before anything is sent, so the server sees no request at all.
        QCOMPARE(f.server.requests().size(), 0);
    }

    void recordSendFailuresAnswerFalse()
    {
        FirestoreFixture f;
        f.override = [](const HttpRequestRecord&) { return HttpAnswer::json("{}", 500); };
        {
            FirestoreService s;
            auto t = s.sendIstiwaEventRecord({{"deviceId", "dev-1"}});
            QVERIFY(waitFor(t));
            QCOMPARE(t.result(), false);
        }
        f.override = [](const HttpRequestRecord&) { return HttpAnswer::hanging(); };
        FirestoreService s;
        auto t = s.sendIstiwaEventRecord({{"deviceId", "dev-1"}});
        // Two, because the refused request of the block above is still in the list. The clock may
        // move only once the second one has arrived.
        QVERIFY(QTest::qWaitFor([&] { return f.server.requests().size() == 2; }, 5000));
        f.clock.clock.advance(FirestoreService::kRequestTimeoutMs);
        QVERIFY(waitFor(t));
        // A time-out gives the same plain false as the status 500 before it, so a caller has one
        // kind of failure to handle.
        QCOMPARE(t.result(), false);
    }

    void bannerAndEventRebuildsFollowTenSecondsLater()
    {
        FirestoreFixture f;
        FakeRemoteValueListener listener;
        FirestoreCacheHelper::setListener(&listener);
        // Small lambdas rather than stored numbers, so each check below reads the count at that
        // moment.
        const auto ar = [&] { return listener.count("arQiblaChanged"); };
        const auto banner = [&] { return listener.count("refreshBannerCard"); };
        const auto event = [&] { return listener.count("refreshInAppEvent"); };
        f.docs = {{"banner_card", tree("{'ios':{'default':{'default':{'default':'{}'}}}}"), kUpdated},
                  {"in_app_event_meta", tree("{'ios':{'default':{'default':{'default':'{}'}}}}"), kUpdated},
                  {"in_app_event_content", tree("{'ios':{'default':{'default':{'default':'{}'}}}}"), kUpdated},
                  {"ar_qibla_enabled", tree("{'ios':{'default':{'default':{'default':false}}}}"), kUpdated}};
        QVERIFY(f.sync());
        // The change of the AR setting is passed on at once, while the banner and event rebuilds
        // are still held back.
        QCOMPARE(ar(), 1);
        QCOMPARE(banner() + event(), 0);
        // One millisecond short of the ten seconds nothing may happen yet; the single millisecond
        // that follows brings all the rebuilds due.
        f.clock.clock.advance(9999);
        QCOMPARE(banner() + event(), 0);
        f.clock.clock.advance(1);
        QCOMPARE(banner(), 1);
        // Two, as the meta and the content document each bring a rebuild of their own; they are
        // not merged into one.
        QCOMPARE(event(), 2);
        // The helper was given the address of a local object, so it is taken back before that
        // object goes out of scope.
        FirestoreCacheHelper::setListener(nullptr);
    }
};

// Starts the tests with an event loop but no GUI, which the network answers and waits need. The
// include below brings in the generated code for a Q_OBJECT class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestFirestoreService)
#include "tst_firestore_service.moc"
