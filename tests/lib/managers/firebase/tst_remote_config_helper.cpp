/*
 * Checks where a remote config read gets its answer. A pinned value comes first, then the value
 * FirestoreCacheHelper holds, then the built-in default, and a key with no usable value reads as
 * zero, false or empty. Values enter either through updateValue or through the stored map that
 * init loads. A getter passes over a value of another kind and goes on to the next source. Tests
 * that read through RemoteConfigHelper build a Fixture first, since the helpers keep their state
 * outside the test.
 */
#include "lib/managers/firebase/firestore_cache_helper.h"
#include "lib/managers/firebase/firestore_constants.h"
#include "lib/managers/firebase/remote_config_helper.h"
#include "lib/utils/cache_helper.h"
#include "runtime/fake_clock.h"
#include "runtime/testing/test_support.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {
// The destructor body runs before the members are destroyed, so both helpers are reset while the
// temporary directory and the fake clock still exist.
struct Fixture {
    QTemporaryDir dir;
    FakeClockScope clock;
    Fixture()
    {
        CacheHelper::resetForTests();
        CacheHelper::setDataDirectory(dir.path());
        // The task has to be complete on return, because the fixture runs no event loop that could
        // finish it later.
        auto t = CacheHelper::instance().initializeHive();
        Q_ASSERT(t.isDone());
        FirestoreCacheHelper::resetForTests();
    }
    ~Fixture()
    {
        FirestoreCacheHelper::resetForTests();
        CacheHelper::resetForTests();
    }
};
} // namespace

class TestRemoteConfigHelper : public QObject {
    Q_OBJECT
private slots:
    // The kind of the expected QVariant matters as much as its value, since it picks the getter
    // under test.
    void defaultsAnswerBeforeAnySync_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("rtt threshold") << "dynamic_ob_rtt_good_ms" << QVariant(2500);
        QTest::newRow("frequency cap") << "interstitial_frequency_cap" << QVariant(60);
        QTest::newRow("cancel count") << "cancel_interstitial_count" << QVariant(3);
        QTest::newRow("ad slots") << "ad_load_slot_enabled" << QVariant(true);
        QTest::newRow("clarity") << "enabled_clarity" << QVariant(false);
        QTest::newRow("dynamic ob") << "dynamic_ob_enabled" << QVariant(true);
        QTest::newRow("event content") << "in_app_event_content" << QVariant(QStringLiteral("{}"));
        QTest::newRow("min version") << "min_required_version_ios" << QVariant(QString());
    }
    void defaultsAnswerBeforeAnySync()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, expected);
        Fixture f;
        auto& rc = RemoteConfigHelper::instance();
        // The numbers in the rows are plain ints, so the branch tests for Int, although the
        // default map itself keeps whole numbers as LongLong.
        if (expected.typeId() == QMetaType::Bool)
            QCOMPARE(rc.getBool(key), expected.toBool());
        else if (expected.typeId() == QMetaType::Int)
            QCOMPARE(rc.getInt(key), expected.toInt());
        else
            QCOMPARE(rc.getString(key), expected.toString());
    }

    void defaultsCoverEveryTypedKeyWithItsKind()
    {
        // A key missing from the defaults gives an invalid QVariant, whose type matches none of
        // the three kinds, so these loops catch missing keys as well as wrong kinds.
        const QVariantMap d = FirestoreCacheHelper::defaultValues();
        for (const QString& k : FirestoreConstants::firestoreIntVariables())
            QVERIFY2(d.value(k).typeId() == QMetaType::LongLong, qPrintable(k));
        for (const QString& k : FirestoreConstants::firestoreBoolVariables())
            QVERIFY2(d.value(k).typeId() == QMetaType::Bool, qPrintable(k));
        for (const QString& k : FirestoreConstants::firestoreStringVariables())
            QVERIFY2(d.value(k).typeId() == QMetaType::QString, qPrintable(k));
        QVERIFY(d.value("nearby_mosques_link").toString().endsWith(QLatin1Char('?')));
        QCOMPARE(FirestoreConstants::tier3CountryCodes().size(), 43);
    }

    void pinnedValuesWinOverEverything()
    {
        Fixture f;
        // The values written here differ from the pinned ones (false against true, 4 against 1),
        // so a read that let the synced value through would fail.
        FirestoreCacheHelper::updateValue("app_open", false);
        FirestoreCacheHelper::updateValue("first_open_interstitial_step", qint64(4));
        FirestoreCacheHelper::updateValue("banner_ad_unit_main", QStringLiteral("other"));
        auto& rc = RemoteConfigHelper::instance();
        QCOMPARE(rc.getBool("app_open"), true);
        QCOMPARE(rc.getInt("first_open_interstitial_step"), 1);
        QCOMPARE(rc.getString("yandex_country_list"), QString()); // although the default holds JSON
        // The pinned text for this key equals the default, so the check shows only that the synced
        // text "other" does not get through.
        QCOMPARE(rc.getString("banner_ad_unit_main"), FirestoreCacheHelper::defaultValues().value("banner_ad_unit_main").toString());
        // a pinned value of another kind is passed over
        QCOMPARE(rc.getString("app_open"), QString());
    }

    void placeholdersFromTheSyncWinOverDefaults()
    {
        Fixture f;
        // A stored -1, false or empty text is a real answer and must not be taken for a missing
        // value. Here -1 has to come back, not the default of 60.
        FirestoreCacheHelper::updateValue("interstitial_frequency_cap", qint64(-1));
        FirestoreCacheHelper::updateValue("ar_qibla_enabled", false);
        FirestoreCacheHelper::updateValue("faq_link", QString());
        auto& rc = RemoteConfigHelper::instance();
        QCOMPARE(rc.getInt("interstitial_frequency_cap"), -1);
        QCOMPARE(rc.getBool("ar_qibla_enabled"), false);
        QCOMPARE(rc.getString("faq_link"), QString());
    }

    void kindsMustMatchExactly()
    {
        Fixture f;
        LogCapture logs;
        FirestoreCacheHelper::updateValue("review_mode", QStringLiteral("true")); // text never answers getBool
        // The text "5" is not parsed into a number, so the getter moves on to the default.
        FirestoreCacheHelper::updateValue("interstitial_request_time", QStringLiteral("5"));
        auto& rc = RemoteConfigHelper::instance();
        QCOMPARE(rc.getBool("review_mode"), false);         // default false
        QCOMPARE(rc.getInt("interstitial_request_time"), 45); // falls to the default
        // The default for this key is the number 3. It is not turned into true, so getBool finds
        // no match in any source and answers false.
        QCOMPARE(rc.getBool("cancel_interstitial_count"), false); // a whole number never answers getBool
        QVERIFY(logs.noted("getBool") && logs.noted("cancel_interstitial_count"));
    }

    void unknownKeyReadsZeroWithOneDiagnostic()
    {
        Fixture f;
        LogCapture logs;
        QCOMPARE(RemoteConfigHelper::instance().getInt("no_such_key"), 0);
        // Exactly one note is expected, so passing through several sources must not report the key
        // once for each.
        QCOMPARE(logs.notedCount("no_such_key"), 1);
    }

    void storedMapIsLoadedByInit()
    {
        Fixture f;
        // This fills only the cache. Without the init call below, the cap would still read as its
        // default of 60 rather than 90. The 90 goes in as a plain int and must still answer getInt
        // after the load.
        CacheHelper::instance().setFirestoreRemoteMap({{"interstitial_frequency_cap", 90}, {"faq_link", "https://x.test"}});
        FirestoreCacheHelper::init();
        QCOMPARE(RemoteConfigHelper::instance().getInt("interstitial_frequency_cap"), 90);
        QCOMPARE(RemoteConfigHelper::instance().getString("faq_link"), QStringLiteral("https://x.test"));
    }
};

QTEST_GUILESS_MAIN(TestRemoteConfigHelper)
#include "tst_remote_config_helper.moc"
