// The engagement services that start-up and the shell call: banner card,
// version report, app-open suppression, store version check, push wiring.
#include "lib/core/env/env_config.h"
#include "lib/managers/banner_manager.h"
#include "lib/managers/firebase/firestore_constants.h"
#include "lib/managers/force_update_manager.h"
#include "lib/managers/in_app_update.h"
#include "lib/managers/notification_service.h"
#include "lib/managers/push_optin_manager.h"
#include "lib/managers/push_token_registrar.h"
#include "runtime/testing/test_support.h"
#include "tests/support/analytics_fakes.h"
#include "tests/support/engage_fakes.h"

#include <QSignalSpy>
#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {
// Test base that puts the fake push, store and link platforms behind the managers and clears the
// managers at both ends of a test. The fakes are members registered by pointer, so the fixture
// must stay alive for as long as a manager may still reach them.
struct EngagementFixture : AnalyticsFixture {
    FakeStore store;
    FakeLinks links;
    FakePush push;
    EngagementFixture()
    {
        host.provide<PushMessagingPlatform>(&push);
        host.provide<StoreVersionPlatform>(&store);
        host.provide<LinksPlatform>(&links);
        resetAll();
    }
    // The destructor body runs before the members are destroyed, so the managers are reset while
    // the fakes they may refer to still exist.
    ~EngagementFixture() { resetAll(); }
    // Clears the singletons that would otherwise carry state from one test or data row into the
    // next. A further manager with lasting state used by these tests has to be added here. It is
    // static and touches no fixture member, so both the constructor and the destructor can call
    // it.
    static void resetAll()
    {
        BannerManager::resetForTests();
        ForceUpdateManager::resetForTests();
        InAppUpdate::resetForTests();
        NotificationService::resetForTests();
        PushOptinManager::resetForTests();
        PushTokenRegistrar::resetForTests();
    }
};

// Sets all four keys, with visibility true and a non-empty image link. Both differ from what
// absent keys give, so a key that was not read shows up as a wrong value.
const QString kGoodBanner = QStringLiteral(
    "{\"image_link\":\"https://cdn.example/qibla/banner_en.png\",\"target_link\":\"https://store.example/lumeth\",\"visibility\":true,\"event_key\":\"explore_now\"}");
} // namespace

// Qt Test runs each private slot as a test, and a slot with the suffix _data supplies the rows for
// the slot of the same name, which then runs once per row. Tests that touch the managers build
// their own fixture, so neither tests nor rows depend on the order they run in.
class TestEngagementServices : public QObject {
    Q_OBJECT
private slots:
    void bannerParsesTheRemoteDocument()
    {
        EngagementFixture f;
        auto& m = BannerManager::instance();
        // The spy has to be attached before the text is parsed, or the signal sent during parsing
        // would be missed. The count below expects one signal for the whole document, not one per
        // field.
        QSignalSpy changed(&m, &BannerManager::changed);
        const auto model = m.createBannerModelFrom(kGoodBanner);
        QVERIFY(model);
        QCOMPARE(model->imageLink, QStringLiteral("https://cdn.example/qibla/banner_en.png"));
        QCOMPARE(model->targetLink, QStringLiteral("https://store.example/lumeth"));
        QVERIFY(model->visibility);
        QCOMPARE(model->eventKey, QStringLiteral("explore_now"));
        QCOMPARE(changed.count(), 1);
        // Round trip: what toJson writes must read back through fromJson as an equal model, so a
        // field added to one side only would break this as soon as the sample gives it a value
        // that is not the default.
        QCOMPARE(BannerModel::fromJson(model->toJson()), *model);
    }

    // The first three rows hold no JSON object at all. The last two are objects with a value of
    // the wrong type, and these reject the whole document instead of falling back to a default for
    // that key.
    void badOrEmptyBannerKeepsTheLastGoodModel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("not JSON") << QStringLiteral("{oops");
        QTest::newRow("a list") << QStringLiteral("[1]");
        QTest::newRow("visibility as text") << QStringLiteral("{\"visibility\":\"true\"}");
        QTest::newRow("link as number") << QStringLiteral("{\"image_link\":5}");
    }
    void badOrEmptyBannerKeepsTheLastGoodModel()
    {
        QFETCH(QString, text);
        EngagementFixture f;
        auto& m = BannerManager::instance();
        // On a first start there is no card.
        QVERIFY(!m.createBannerModelFrom(text));
        const auto good = m.createBannerModelFrom(kGoodBanner);
        // The same text that gave no model before now returns the last good one. The stored model
        // must be untouched as well, which the check through getBannerModel covers.
        const auto after = m.createBannerModelFrom(text);
        QVERIFY(after);
        QCOMPARE(*after, *good);
        QCOMPARE(*m.getBannerModel(), *good);
    }

    // An empty object is a valid document, unlike empty text: it yields a model, but one that is
    // hidden and has no image. A missing key is therefore accepted where a key of the wrong type
    // is not.
    void bannerAbsentKeysTakeDefaults()
    {
        EngagementFixture f;
        const auto model = BannerManager::instance().createBannerModelFrom(QStringLiteral("{}"));
        QVERIFY(model);
        QVERIFY(!model->visibility);
        QVERIFY(model->imageLink.isEmpty());
    }

    // The default card's store link is the deployment's configuration.
    void bannerCardDefaultLinkIsConfiguration_data()
    {
        QTest::addColumn<QByteArray>("configured");
        QTest::addColumn<QString>("link");
        QTest::newRow("unconfigured") << QByteArray() << QStringLiteral("https://apps.apple.com/app/id0000000000");
        QTest::newRow("configured") << QByteArray("https://apps.apple.com/app/id1234567890")
                                    << QStringLiteral("https://apps.apple.com/app/id1234567890");
    }
    void bannerCardDefaultLinkIsConfiguration()
    {
        QFETCH(QByteArray, configured);
        QFETCH(QString, link);
        EngagementFixture f;
        // The variable is set before EnvConfig is reset so that the next read picks it up. It is
        // removed, and the configuration reset again, before the first check, because a failing
        // QVERIFY or QCOMPARE returns from the function at once and would leave the setting in
        // place for later tests.
        qputenv("ZENVORO_BANNER_CARD_TARGET_LINK", configured);
        EnvConfig::resetForTests();
        const QString text = FirestoreConstants().defaults().value(QStringLiteral("banner_card")).toString();
        qunsetenv("ZENVORO_BANNER_CARD_TARGET_LINK");
        EnvConfig::resetForTests();
        const auto model = BannerManager::instance().createBannerModelFrom(text);
        QVERIFY(model);
        QCOMPARE(model->targetLink, link);
        QVERIFY(model->imageLink.endsWith(QLatin1String("/qibla/banner_en.png")));
    }

    // The store page the update gate opens (the store app, then the web page
    // when the store app does not open) is this app's listing by the
    // deployment's store id.
    void storePageIsTheConfiguredListing_data()
    {
        QTest::addColumn<QByteArray>("configured");
        QTest::addColumn<QString>("id");
        QTest::newRow("unconfigured") << QByteArray() << QStringLiteral("6450371826");
        // The spaces around the id are deliberate input: the expected links contain only the
        // digits, so the configured value has to be trimmed before it goes into a URL.
        QTest::newRow("configured") << QByteArray(" 1234567890 ") << QStringLiteral("1234567890");
    }
    void storePageIsTheConfiguredListing()
    {
        QFETCH(QByteArray, configured);
        QFETCH(QString, id);
        EngagementFixture f;
        qputenv("ZENVORO_APP_STORE_ID", configured);
        EnvConfig::resetForTests();
        // Refusing everything but https makes the store app link fail, which forces the fallback.
        // The tried list then holds both links in order: itms-apps first, https second. If the
        // first were accepted, the web link would go untested.
        f.links.accepts = [](const QUrl& url) { return url.scheme() == QLatin1String("https"); };
        const UpdateGateDecision soft{UpdateGateMode::soft, QStringLiteral("1.0"), {}, QStringLiteral("1.1"), std::nullopt};
        const bool opened = ForceUpdateManager::instance().openStore(soft).result();
        qunsetenv("ZENVORO_APP_STORE_ID");
        EnvConfig::resetForTests();
        QVERIFY(opened);
        QCOMPARE(f.links.tried, (QList<QUrl>{QUrl(QStringLiteral("itms-apps://apps.apple.com/app/id") + id),
                                             QUrl(QStringLiteral("https://apps.apple.com/app/id") + id)}));
    }

    // A report needs a stored, non-empty shown version and a readable installed version that
    // differs from it: 3.3.0 to 3.4.0 reports, 3.4.0 to 3.4.0 does not. The stored mode does not
    // decide this; when it is missing the event carries "unknown". The "-" rows leave the key
    // unset, which is a different case from storing an empty text.
    void updateCompletedReport_data()
    {
        QTest::addColumn<QString>("shown");   // "-" for none stored
        QTest::addColumn<QString>("mode");    // "-" for none stored
        QTest::addColumn<QString>("installed");
        QTest::addColumn<bool>("reported");
        QTest::newRow("updated after a soft gate") << "3.3.0" << "soft" << "3.4.0" << true;
        QTest::newRow("mode not stored") << "3.3.0" << "-" << "3.4.0" << true;
        QTest::newRow("same version") << "3.4.0" << "force" << "3.4.0" << false;
        QTest::newRow("no gate shown") << "-" << "-" << "3.4.0" << false;
        QTest::newRow("empty shown version") << "" << "soft" << "3.4.0" << false;
        QTest::newRow("installed unreadable") << "3.3.0" << "soft" << "" << false;
    }
    void updateCompletedReport()
    {
        QFETCH(QString, shown);
        QFETCH(QString, mode);
        QFETCH(QString, installed);
        QFETCH(bool, reported);
        EngagementFixture f;
        CacheHelper& store = CacheHelper::instance();
        if (shown != QLatin1String("-"))
            store.setUpdateGateShownVersion(shown);
        if (mode != QLatin1String("-"))
            store.setUpdateGateShownMode(mode);
        f.device.package.version = installed;

        auto t = ForceUpdateManager::instance().reportUpdateCompletedIfAny();
        QVERIFY(t.isDone() && !t.hasError());
        QCOMPARE(f.analytics.eventNames().contains(QStringLiteral("update_completed")), reported);
        if (reported) {
            const QVariantMap p = f.analytics.events.last().params;
            QCOMPARE(p.value(QStringLiteral("previous_version")).toString(), shown);
            QCOMPARE(p.value(QStringLiteral("mode")).toString(), mode == QLatin1String("-") ? QStringLiteral("unknown") : mode);
            QCOMPARE(p.value(QStringLiteral("app_version")).toString(), installed);
            QCOMPARE(p.value(QStringLiteral("platform")).toString(), QStringLiteral("ios"));
            // Sending the report clears both stored keys, and that is what keeps the second call
            // below from sending the event again.
            QVERIFY(!store.updateGateShownVersion());
            QVERIFY(!store.updateGateShownMode());
            // Reported once: the next start finds nothing to report.
            (void)ForceUpdateManager::instance().reportUpdateCompletedIfAny();
            QCOMPARE(f.analytics.eventNames().count(QStringLiteral("update_completed")), 1);
        }
    }

    // A version read that fails must not escape as an error from the start-up call, and it must
    // not use up the stored version either: 3.3.0 stays in the cache, so a later start can still
    // report the update.
    void updateReportSurvivesAFailingVersionRead()
    {
        EngagementFixture f;
        CacheHelper::instance().setUpdateGateShownVersion(QStringLiteral("3.3.0"));
        ForceUpdateManager::instance().setInstalledVersionReader(
            [] { return Task<QString>::fromError(std::make_exception_ptr(std::runtime_error("no package info"))); });
        auto t = ForceUpdateManager::instance().reportUpdateCompletedIfAny();
        QVERIFY(t.isDone() && !t.hasError());
        QCOMPARE(CacheHelper::instance().updateGateShownVersion(), std::optional(QStringLiteral("3.3.0")));
    }

    // Suffixes after + or - are dropped before comparing, so 1.9 is below 2.0-beta. A required
    // version that is blank or cannot be parsed counts as no requirement, not as a skipped gate.
    // When both limits are due, force wins over soft, and when the switch is off and the device is
    // offline, the switch is the reason given.
    void gateDecision_data()
    {
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("required");
        QTest::addColumn<QString>("recommended");
        QTest::addColumn<bool>("killSwitchOn");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("skipped"); // reason of update_gate_skipped, "" for none
        QTest::newRow("equal versions") << "2.0" << "2.0.0" << "" << true << true << "none" << "";
        QTest::newRow("below with build suffix") << "1.9.9" << "2.0.0+15" << "" << true << true << "force" << "";
        QTest::newRow("beta compared as release") << "1.9" << "2.0-beta" << "" << true << true << "force" << "";
        QTest::newRow("unparsable required") << "1.0" << "2.x" << "" << true << true << "none" << "";
        QTest::newRow("blank required") << "1.0" << "   " << "" << true << true << "none" << "";
        QTest::newRow("both due: force wins") << "1.0" << "2.0" << "3.0" << true << true << "force" << "";
        QTest::newRow("soft") << "1.0" << "" << "1.1" << true << true << "soft" << "";
        QTest::newRow("kill switch off") << "1.0" << "2.0" << "" << false << true << "none" << "kill_switch_off";
        QTest::newRow("offline") << "1.0" << "" << "1.1" << true << false << "none" << "offline";
        QTest::newRow("kill switch before connectivity") << "1.0" << "2.0" << "" << false << false << "none" << "kill_switch_off";
    }
    void gateDecision()
    {
        QFETCH(QString, installed);
        QFETCH(QString, required);
        QFETCH(QString, recommended);
        QFETCH(bool, killSwitchOn);
        QFETCH(bool, online);
        QFETCH(QString, mode);
        QFETCH(QString, skipped);
        EngagementFixture f;
        auto& m = ForceUpdateManager::instance();
        f.device.package.version = installed;
        // The first function answers the on/off setting and the second the version texts. Any key
        // other than the required-version one gets the recommended value, so a new text key read
        // by evaluate would receive that value too.
        m.setRemoteReader({[=](const QString&) { return killSwitchOn; },
                           [=](const QString& k) { return k == QLatin1String("min_required_version_ios") ? required : recommended; }});
        int onlineChecks = 0;
        m.setOnlineCheck([&] {
            ++onlineChecks;
            return Task<bool>::fromValue(online);
        });
        auto t = m.evaluate();
        QVERIFY(t.isDone() && !t.hasError());
        const UpdateGateDecision d = t.result();
        QCOMPARE(updateGateModeText(d.mode), mode);
        QCOMPARE(d.installedVersion, installed);
        QCOMPARE(d.skipReason.has_value(), !skipped.isEmpty());
        // Only a gate that was due and then held back is reported. An ordinary "none" and a gate
        // that will be shown both leave analytics empty at this stage, since evaluating is not
        // showing.
        if (skipped.isEmpty()) {
            QVERIFY(f.analytics.events.isEmpty());
        } else {
            QCOMPARE(updateGateReasonText(*d.skipReason), skipped);
            QCOMPARE(f.analytics.eventNames(), QStringList{QStringLiteral("update_gate_skipped")});
            QCOMPARE(f.analytics.events[0].params.value(QStringLiteral("reason")).toString(), skipped);
            // A skipped decision keeps the version limits it was based on, whereas a plain "none"
            // returns them empty, as the next check requires.
            QCOMPARE(d.minRequired, required);
        }
        if (d.mode == UpdateGateMode::none && !d.skipReason)
            QVERIFY(d.minRequired.isEmpty() && d.minRecommended.isEmpty());
        QVERIFY(onlineChecks <= 1);
        if (!killSwitchOn || (mode == QLatin1String("none") && skipped.isEmpty()))
            QCOMPARE(onlineChecks, 0); // connectivity is asked only when a gate is due and allowed
    }

    // The limit on soft gates has two parts, memory within the run and a record in the cache that
    // outlives it. The test goes through both by showing the gate, evaluating again, resetting
    // only the manager, and then moving the clock.
    void softGateOncePerRunAndDay()
    {
        EngagementFixture f;
        auto& m = ForceUpdateManager::instance();
        f.device.package.version = QStringLiteral("1.0");
        m.setRemoteReader({[](const QString&) { return true; },
                           [](const QString& k) { return k == QLatin1String("min_recommended_version_ios") ? QStringLiteral("1.1") : QString(); }});
        const UpdateGateDecision soft = m.evaluate().result();
        QCOMPARE(soft.mode, UpdateGateMode::soft);
        m.onGateShown(soft);
        m.onGateShown(soft); // the same gate reported twice: one event, keys written once
        QCOMPARE(f.analytics.eventNames(), QStringList{QStringLiteral("soft_update_shown")});
        QCOMPARE(CacheHelper::instance().updateGateShownMode(), std::optional(QStringLiteral("soft")));
        QCOMPARE(CacheHelper::instance().updateGateShownVersion(), std::optional(QStringLiteral("1.0")));
        QCOMPARE(m.evaluate().result().mode, UpdateGateMode::none); // shown in this run

        // A later run on the same day: still not shown again; the next day it is.
        ForceUpdateManager::resetForTests();
        // The reset dropped what the manager remembered of this run, but the cache was left alone,
        // so the "none" below comes from the stored record. The remote reader was lost with the
        // old state and has to be set again.
        auto& later = ForceUpdateManager::instance();
        later.setRemoteReader({[](const QString&) { return true; },
                               [](const QString& k) { return k == QLatin1String("min_recommended_version_ios") ? QStringLiteral("1.1") : QString(); }});
        QCOMPARE(later.evaluate().result().mode, UpdateGateMode::none);
        // 24 * 3600 * 1000 is 86,400,000 ms, one full day, so the date changes whatever time of
        // day the fake clock started at.
        f.clock.clock.advance(24 * 3600 * 1000);
        QCOMPARE(later.evaluate().result().mode, UpdateGateMode::soft);
    }

    // After the trip to the store, coming back closes the soft gate with ctaReturned and leaves
    // one app-open suppression to consume. The second consume returns false, so only one app-open
    // ad is held back.
    void returnFromStoreThroughSoftGate()
    {
        EngagementFixture f;
        auto& m = ForceUpdateManager::instance();
        const UpdateGateDecision soft{UpdateGateMode::soft, QStringLiteral("1.0"), {}, QStringLiteral("1.1"), std::nullopt};
        QVERIFY(m.openStore(soft).result());
        QCOMPARE(f.links.opened.size(), 1);
        auto r = m.onResumedWhileGateOpen(soft);
        QCOMPARE(r.result(), std::optional(UpdateGateResult::ctaReturned));
        QVERIFY(m.consumeAppOpenSuppression());
        QVERIFY(!m.consumeAppOpenSuppression());
    }

    void forceGateClosesOnlyWhenNoLongerDue()
    {
        EngagementFixture f;
        auto& m = ForceUpdateManager::instance();
        QString required = QStringLiteral("2.0");
        // The reader captures the local by reference, so assigning to it later acts as a changed
        // remote value without setting a new reader.
        m.setRemoteReader({[](const QString&) { return true; },
                           [&required](const QString& k) { return k == QLatin1String("min_required_version_ios") ? required : QString(); }});
        f.device.package.version = QStringLiteral("1.0");
        const UpdateGateDecision force = m.evaluate().result();
        QCOMPARE(force.mode, UpdateGateMode::force);
        // An empty result means the gate stays open. Resuming judges the limits afresh: 1.0 is
        // below 2.0 here, but once the requirement drops to 1.0 the installed version is no longer
        // below it and the result is cleared.
        QVERIFY(!m.onResumedWhileGateOpen(force).result());
        required = QStringLiteral("1.0");
        QCOMPARE(m.onResumedWhileGateOpen(force).result(), std::optional(UpdateGateResult::cleared));
    }

    // A failed version read gives the default decision and no event. It is not counted as a
    // skipped gate, and the error does not reach the caller.
    void unreadableInstalledVersionIsNoGate()
    {
        EngagementFixture f;
        auto& m = ForceUpdateManager::instance();
        m.setInstalledVersionReader([] { return Task<QString>::fromError(std::make_exception_ptr(std::runtime_error("x"))); });
        auto t = m.evaluate();
        QVERIFY(t.isDone() && !t.hasError());
        QCOMPARE(t.result(), UpdateGateDecision{});
        QVERIFY(f.analytics.events.isEmpty());
    }

    void appOpenSuppressionIsConsumedOnce()
    {
        EngagementFixture f;
        auto& m = ForceUpdateManager::instance();
        QVERIFY(!m.consumeAppOpenSuppression());
        m.suppressNextAppOpen();
        QVERIFY(m.consumeAppOpenSuppression());
        QVERIFY(!m.consumeAppOpenSuppression());
    }

    // Missing parts count as zero and parts compare as numbers, so 3.007 is below 3.8 because 7 is
    // less than 8. A pre-release equals its release here, unlike in semantic versioning. Text that
    // is not a version gives false even where its first number is lower, as with 3.x against 4, so
    // bad input cannot raise a gate.
    void versionCompare_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("below");
        QTest::newRow("lower") << "3.3.9" << "3.4.0" << true;
        QTest::newRow("equal with zeros") << "2" << "2.0.0" << false;
        QTest::newRow("build suffix ignored") << "3.4.0+112" << "3.4.1" << true;
        QTest::newRow("pre-release suffix ignored") << "3.4.0-beta" << "3.4.0" << false;
        QTest::newRow("leading zeros") << "3.007" << "3.8" << true;
        QTest::newRow("not a version") << "3.x" << "4" << false;
        QTest::newRow("empty") << "" << "1" << false;
        QTest::newRow("empty part") << "3..1" << "4" << false;
    }
    void versionCompare()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, below);
        QCOMPARE(VersionCompare::isBelow(a, b), below);
    }

    // The installed version must appear in the list as the exact same text, so 3.4 does not match
    // 3.4.0. One entry that is not text discards the whole list, even though 3.4.0 follows it.
    void upgradeAlertForListedVersions_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("alert");
        QTest::newRow("listed") << "{\"versions\":[\"3.3.0\",\"3.4.0\"]}" << true;
        QTest::newRow("not listed") << "{\"versions\":[\"3.3.0\"]}" << false;
        QTest::newRow("empty text") << "" << false;
        QTest::newRow("not JSON") << "3.4.0" << false;
        QTest::newRow("versions not a list") << "{\"versions\":\"3.4.0\"}" << false;
        QTest::newRow("a number in the list") << "{\"versions\":[2,\"3.4.0\"]}" << false;
        QTest::newRow("no version comparison") << "{\"versions\":[\"3.4\"]}" << false;
    }
    void upgradeAlertForListedVersions()
    {
        QFETCH(QString, json);
        QFETCH(bool, alert);
        EngagementFixture f;
        auto& u = InAppUpdate::instance();
        u.setUpgradeStatus(json); // before init the installed version is unknown
        QVERIFY(!u.upgradeAlertEnabled());
        QVERIFY(u.init().isDone());
        // The fixture's device reports 3.4.0 unless a test changes it, and the rows above are
        // written around that value.
        QCOMPARE(u.getCurrentVersionCode(), QStringLiteral("3.4.0"));
        u.setUpgradeStatus(json);
        QCOMPARE(u.upgradeAlertEnabled(), alert);
    }

    void storeVersionCheck()
    {
        EngagementFixture f;
        auto& u = InAppUpdate::instance();
        QVERIFY(!u.checkUpdateAvailability());
        // The store version has to be in place before init, because init performs the check that
        // checkUpdateAvailability later answers from.
        f.store.info.storeVersion = QStringLiteral("3.5.0");
        (void)u.init();
        QVERIFY(u.checkUpdateAvailability());

        InAppUpdate::resetForTests();
        auto& again = InAppUpdate::instance();
        // The fake store still offers 3.5.0 here, so the false below comes from the failed check
        // and not from the lack of a newer version. The same failure leaves the current version
        // empty, and with it even a listed 3.4.0 raises no alert.
        f.store.checkFails = true;
        auto t = again.init();
        QVERIFY(t.isDone() && !t.hasError());
        QVERIFY(!again.checkUpdateAvailability());
        QCOMPARE(again.getCurrentVersionCode(), QString());
        again.setUpgradeStatus(QStringLiteral("{\"versions\":[\"3.4.0\"]}"));
        QVERIFY(!again.upgradeAlertEnabled()); // no installed version known: no alert
    }

    void notificationInitEndsAndRecencyFallsBack()
    {
        EngagementFixture f;
        auto t = NotificationService::instance().init();
        QVERIFY(t.isDone() && !t.hasError());
        QVERIFY(NotificationService::instance().isInitialized());
        CacheHelper::instance().captureOpenRecency();
        const QString recency = NotificationService::openRecencyParam();
        QVERIFY(!recency.isEmpty());
        // Either outcome is accepted: the captured recency when there is one, otherwise the text
        // "unknown". What matters is that the parameter matches the cache and is not empty.
        QCOMPARE(recency, CacheHelper::instance().openRecency().value_or(QStringLiteral("unknown")));
    }
};

// The guiless main creates a QCoreApplication, so the tests run without a display. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestEngagementServices)
#include "tst_engagement_services.moc"
