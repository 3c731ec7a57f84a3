/*
 * Tests the settings page from its row list down to the effects of a tap: opened links, feedback
 * mail, vibration, language change and rate dialog. The Fixture wires fakes into the host,
 * AppManager and SettingsPages, and the tests then read what those fakes and the analytics
 * recorded. Most fake calls return tasks that are already finished, so a whole chain runs inside
 * one call and can be checked right after it. Language, cache and collaborators are process-wide
 * state, so the Fixture resets them around each test that uses it.
 */
#include "tests/support/collaborator_fakes.h"
#include "lib/managers/firebase/firestore_cache_helper.h"
#include "lib/managers/language_manager.h"
#include "lib/managers/splash_manager.h"
#include "lib/platform/device_platform.h"
#include "lib/platform/links_platform.h"
#include "lib/ui/pages/settings_page.h"
#include "lib/utils/app_info_manager.h"
#include "lib/managers/permission_util.h"
#include "tests/support/shell_fixture.h"

#include <QTest>
#include <QUrlQuery>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {

// Reduces the row maps to their ids, in order, so a test can compare the whole list at once. A row
// without an id gives an empty string and so still shows up as a difference.
QStringList ids(const QVariantList& rows)
{
    QStringList out;
    for (const QVariant& r : rows)
        out << r.toMap().value(QStringLiteral("id")).toString();
    return out;
}

// Records each URL and reports success at once; nothing is opened.
struct Links : LinksPlatform {
    QList<QUrl> opened;
    Task<bool> openUrl(const QUrl& url) override
    {
        opened << url;
        return Task<bool>::fromValue(true);
    }
    Task<bool> openSettings(SettingsPage) override { return Task<bool>::fromValue(true); }
};

// One object stands in for both device information and haptics. The version, machine and vendor
// identifier are fixed because the feedback mail test expects them in its text.
struct Device : DeviceInfoPlatform, HapticsPlatform {
    QStringList pulses;
    Task<PackageInfo> packageInfo() override { return Task<PackageInfo>::fromValue(PackageInfo{QStringLiteral("3.4.0"), QStringLiteral("112")}); }
    Task<DeviceInfo> deviceInfo() override
    {
        DeviceInfo d;
        d.machine = QStringLiteral("iPhone14,5");
        d.identifierForVendor = QStringLiteral("ABC-123");
        return Task<DeviceInfo>::fromValue(d);
    }
    QStringList preferredLanguages() override { return {QStringLiteral("en-US")}; }
    QString regionCode() override { return QStringLiteral("US"); }
    QString ianaTimeZone() override { return QStringLiteral("UTC"); }
    bool platformDark() override { return false; }
    Task<bool> hasVibrator() override { return Task<bool>::fromValue(true); }
    Task<void> vibrate(qint64, qint64 durationMs, int) override
    {
        // Only the duration is kept, as text, so a pulse of 50 ms is recorded as "50".
        pulses << QString::number(durationMs);
        return Task<void>::done();
    }
    void mediumImpact() override {}
    void selectionClick() override {}
};

// Every step of a language change that leaves the settings page, in order.
struct Steps : RemoteReload, PushPermissionFollowUps, QuickActionsSetup {
    // One log shared by three collaborators, which makes the order between them visible and not
    // just the calls to each.
    QStringList log;
    bool reloadHangs = false;
    bool reloadFails = false;
    // Keeps the unfinished reload alive. No test completes it, so only the time cap can end the
    // wait.
    std::shared_ptr<Completer<void>> pending;
    Task<void> reloadForLanguage() override
    {
        // The language is read at the moment of the call. An entry "reload:ar" therefore proves
        // that the switch to ar came before the reload.
        log << QStringLiteral("reload:") + LanguageManager::currentLanguage();
        // Checked before reloadHangs, so a failure wins if both flags are set.
        if (reloadFails)
            return Task<void>::fromError(std::make_exception_ptr(std::runtime_error("offline")));
        if (reloadHangs) {
            pending = std::make_shared<Completer<void>>();
            return pending->task();
        }
        return Task<void>::done();
    }
    Task<void> requestPushToken() override { return Task<void>::done(); }
    void trackSystemResult(bool) override {}
    void registerPushToken(const QString& reason, bool) override { log << QStringLiteral("push:") + reason; }
    void initializeQuickActions() override {}
    void setQuickActionsShortCuts() override { log << QStringLiteral("quickActions:") + LanguageManager::currentLanguage(); }
};

struct Fixture : ShellFixture {
    Links links;
    Device device;
    Steps steps;
    FakeFullScreenAds ads;
    Fixture()
    {
        // The resets come before the language is set, so each test starts from "en" whatever the
        // one before it chose.
        LanguageManager::resetForTests();
        AppInfoManager::resetForTests();
        LanguageManager::instance().setInterfaceLanguage(QStringLiteral("en"));
        host.provide<LinksPlatform>(&links);
        // The same Device is registered once for each interface it implements, as the host looks
        // providers up by type.
        host.provide<DeviceInfoPlatform>(&device);
        host.provide<HapticsPlatform>(&device);
        AppManager::Collaborators app;
        app.fullScreenAds = &ads;
        AppManager::instance().setCollaborators(app);
        SettingsPages::Collaborators c;
        // All three roles point at the same Steps, which is what puts their calls into a single
        // log.
        c.reload = &steps;
        c.push = &steps;
        c.quickActions = &steps;
        SettingsPages::setCollaborators(c);
    }
    // The collaborators point into this fixture's members, so they are cleared here, before steps
    // is destroyed. The cached remote values and the language are reset so that they do not reach
    // the next test.
    ~Fixture()
    {
        SettingsPages::setCollaborators({});
        FirestoreCacheHelper::resetForTests();
        LanguageManager::resetForTests();
    }
};

} // namespace

class TestSettingsPage : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs rowsFollowTheirGates once for each row added here. Either device or session is
    // enough for the calibration row. In the third case update stands where the others have
    // feedback, and privacy, when required, comes just before privacyTerms.
    void rowsFollowTheirGates_data()
    {
        QTest::addColumn<bool>("device");
        QTest::addColumn<bool>("session");
        QTest::addColumn<bool>("update");
        QTest::addColumn<bool>("privacy");
        QTest::addColumn<QStringList>("rows");
        const QStringList head{"marker", "language", "vibration", "darkMode"};
        QTest::newRow("all on, no update") << true << true << false << false
                                           << head + QStringList{"calibration", "feedback", "rate", "faq", "privacyTerms"};
        QTest::newRow("session calibration only") << false << true << false << false
                                                  << head + QStringList{"calibration", "feedback", "rate", "faq", "privacyTerms"};
        QTest::newRow("no calibration, update") << false << false << true << false
                                                << head + QStringList{"update", "rate", "faq", "privacyTerms"};
        QTest::newRow("privacy options required") << true << false << false << true
                                                  << head + QStringList{"calibration", "feedback", "rate", "faq", "privacy", "privacyTerms"};
    }
    void rowsFollowTheirGates()
    {
        QFETCH(bool, device);
        QFETCH(bool, session);
        QFETCH(bool, update);
        QFETCH(bool, privacy);
        QFETCH(QStringList, rows);
        // The gates are filled by position, so their order must match the fields: device, session,
        // update, privacy.
        const QVariantList r = SettingsRows::rows({device, session, update, privacy});
        QCOMPARE(ids(r), rows);
        QCOMPARE(r.size(), rows.size());
        // Only the last row has no divider.
        for (int i = 0; i < r.size(); ++i)
            QCOMPARE(r[i].toMap().value(QStringLiteral("divider")).toBool(), i != r.size() - 1);
    }

    // A tap made during an ad is dropped, not queued: it logs no event, and nothing opens when the
    // ad goes away. The flag is changed after the page is built, so the page has to ask about the
    // ad at each tap.
    void tapsWaitWhileAnAdIsUpAndAreNotRemembered()
    {
        Fixture f;
        SettingsPageState page;
        f.ads.interstitialShowing = true;
        page.tap(QStringLiteral("marker"));
        page.tap(QStringLiteral("faq"));
        QVERIFY(!page.markerSheetOpen());
        QVERIFY(f.analytics.events.isEmpty());
        f.ads.interstitialShowing = false;
        QVERIFY(!page.markerSheetOpen());
        page.tap(QStringLiteral("marker"));
        QVERIFY(page.markerSheetOpen());
        QCOMPARE(f.analytics.names(), QStringList{"screen_view_location_marker"});
    }

    void vibrationSwitch()
    {
        Fixture f;
        SettingsPageState page;
        page.setVibration(false);
        QVERIFY(!CacheHelper::instance().vibrationStatus());
        QVERIFY(f.device.pulses.isEmpty());
        // Switching on gives one 50 ms pulse as confirmation, while switching off stays silent.
        // Both directions are saved and logged.
        page.setVibration(true);
        QVERIFY(CacheHelper::instance().vibrationStatus());
        QCOMPARE(f.device.pulses, QStringList{"50"});
        QCOMPARE(f.analytics.names(), (QStringList{"settings_vibration_false", "settings_vibration_true"}));
    }

    void remoteLinksOpenOnlyWhenHttps()
    {
        Fixture f;
        // The link comes from remote data, so its scheme has to be checked before it reaches the
        // platform.
        FirestoreCacheHelper::updateValue(QStringLiteral("faq_link"), QStringLiteral("javascript:alert(1)"));
        SettingsPageState page;
        page.tap(QStringLiteral("faq"));
        QVERIFY(f.links.opened.isEmpty());
        QCOMPARE(f.analytics.errors.size(), 1); // reported as non-fatal, not a crash
        QVERIFY(!f.analytics.errors[0].second);
        // This test sets no remote value for this row, and the address that opens is still an
        // https one.
        page.tap(QStringLiteral("privacyTerms"));
        QCOMPARE(f.links.opened.size(), 1);
        QCOMPARE(f.links.opened[0].scheme(), QStringLiteral("https"));
        // The faq tap is logged even though its link was refused.
        QCOMPARE(f.analytics.names(), (QStringList{"faq", "privacyterms"}));
    }

    // The recipient becomes part of a mailto URL, where a comma adds another recipient and a
    // question mark starts further header fields. Outer spaces are trimmed first. A value that is
    // still not one plain address is replaced as a whole by the fallback; no part of it is kept.
    void feedbackRecipientIsOnePlainAddress_data()
    {
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "help@zenvoro.app" << "help@zenvoro.app";
        QTest::newRow("trimmed") << " help@zenvoro.app " << "help@zenvoro.app";
        QTest::newRow("second recipient") << "a@x.com,b@evil.com" << "own@zenvoro.app";
        QTest::newRow("cc injected") << "a@x.com?cc=b@evil.com" << "own@zenvoro.app";
        QTest::newRow("body injected") << "a@x.com&body=hi" << "own@zenvoro.app";
        QTest::newRow("empty") << "" << "own@zenvoro.app";
        QTest::newRow("no domain") << "help@" << "own@zenvoro.app";
    }
    void feedbackRecipientIsOnePlainAddress()
    {
        QFETCH(QString, remote);
        QFETCH(QString, expected);
        QCOMPARE(SettingsUtils::feedbackRecipient(remote, QStringLiteral("own@zenvoro.app")), expected);
    }

    void feedbackMailText()
    {
        Fixture f;
        FirestoreCacheHelper::updateValue(QStringLiteral("feedback_mail"), QStringLiteral("help@zenvoro.app"));
        auto t = SettingsUtils::launchURL();
        // The fakes answer at once, so the task is finished without an event loop.
        QVERIFY(t.isDone() && t.result());
        QCOMPARE(f.links.opened.size(), 1);
        const QUrl mail = f.links.opened[0];
        QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
        QCOMPARE(mail.path(), QStringLiteral("help@zenvoro.app"));
        const QUrlQuery q(mail);
        QCOMPARE(q.queryItems().size(), 2); // subject and body only: no cc
        // Fully decoded, because spaces and line breaks are percent-encoded in the URL and would
        // not match the plain text.
        QCOMPARE(q.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
                 QStringLiteral("Zenvoro Feedback 3.4.0 - Device: iPhone14,5"));
        // The vendor identifier ABC-123 appears in lower case. With no Firebase ID or token set up
        // here, the text shows "unknown" for the first and nothing for the second.
        QCOMPARE(q.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
                 QStringLiteral("\n \n \n  \nDevice ID: abc-123 \nFirebase ID: unknown \nToken  "));
        QCOMPARE(f.analytics.names(), QStringList{"feedback"});
    }

    // The switch to ar is followed by the reload, then the push registration, then the quick
    // actions, so the last two come after the reload has ended. The call names no source, and the
    // event reports settings_button.
    void languageChangeRunsEveryStepInOrder()
    {
        Fixture f;
        auto t = LanguageSelector::changeLanguage(QStringLiteral("ar"));
        QVERIFY(t.isDone());
        QCOMPARE(LanguageManager::currentLanguage(), QStringLiteral("ar"));
        QVERIFY(LanguageManager::isRtl());
        QCOMPARE(CacheHelper::instance().languageOverride(), std::optional<QString>(QStringLiteral("ar")));
        QCOMPARE(f.steps.log, (QStringList{"reload:ar", "push:language_changed", "quickActions:ar"}));
        const QVariantMap e = f.analytics.last(QStringLiteral("language_changed"));
        QCOMPARE(e.value(QStringLiteral("from")).toString(), QStringLiteral("en"));
        QCOMPARE(e.value(QStringLiteral("to")).toString(), QStringLiteral("ar"));
        QCOMPARE(e.value(QStringLiteral("source")).toString(), QStringLiteral("settings_button"));
    }

    // The reload never finishes here. One millisecond before the cap the page is still busy and
    // has logged no change; at the cap it gives up waiting, runs the remaining steps and closes
    // the sheet. The new language stays in force.
    void reloadIsCappedAtTenSeconds()
    {
        Fixture f;
        f.steps.reloadHangs = true;
        SettingsPageState page;
        page.tap(QStringLiteral("language"));
        page.chooseLanguage(QStringLiteral("de"));
        QVERIFY(page.languageBusy());
        f.clock.clock.advance(LanguageSelector::kReloadCapMs - 1);
        QVERIFY(page.languageBusy());
        QVERIFY(!f.analytics.names().contains(QStringLiteral("language_changed")));
        f.clock.clock.advance(1);
        QVERIFY(!page.languageBusy());
        QVERIFY(!page.languageSheetOpen());
        QCOMPARE(LanguageManager::currentLanguage(), QStringLiteral("de"));
        QCOMPARE(f.analytics.count(QStringLiteral("language_changed")), 1);
        QCOMPARE(f.steps.log.last(), QStringLiteral("quickActions:de"));
    }

    void failedReloadStillFinishesTheChange()
    {
        Fixture f;
        f.steps.reloadFails = true;
        auto t = LanguageSelector::changeLanguage(QStringLiteral("tr"));
        // The reload error is absorbed: the returned task succeeds, and the later steps run just
        // as after a good reload.
        QVERIFY(t.isDone() && !t.hasError());
        QCOMPARE(LanguageManager::currentLanguage(), QStringLiteral("tr"));
        QCOMPARE(f.analytics.count(QStringLiteral("language_changed")), 1);
        QCOMPARE(f.steps.log, (QStringList{"reload:tr", "push:language_changed", "quickActions:tr"}));
    }

    // Picking the current language must not count as a change. No step runs, no event is logged,
    // and no override is stored for a user who in effect changed nothing.
    void sameLanguageOnlyClosesTheSheet()
    {
        Fixture f;
        SettingsPageState page;
        page.tap(QStringLiteral("language"));
        QVERIFY(page.languageSheetOpen());
        page.chooseLanguage(QStringLiteral("en"));
        QVERIFY(!page.languageSheetOpen());
        QVERIFY(f.steps.log.isEmpty());
        QVERIFY(f.analytics.events.isEmpty());
        QVERIFY(!CacheHelper::instance().languageOverride());
    }

    void rateDialogClosesItselfOnce()
    {
        Fixture f;
        SettingsPageState page;
        page.tap(QStringLiteral("rate"));
        QVERIFY(page.rateDialogOpen());
        QCOMPARE(f.analytics.names().first(), QStringLiteral("rate_us"));
        // The constant is in seconds and the clock advances in milliseconds.
        f.clock.clock.advance(SettingsUtils::kRateDialogSeconds * 1000);
        QVERIFY(!page.rateDialogOpen());
        // Review mode: the row stays, the tap does nothing, not even the event.
        FirestoreCacheHelper::updateValue(QStringLiteral("review_mode"), true);
        page.tap(QStringLiteral("rate"));
        QVERIFY(!page.rateDialogOpen());
        QCOMPARE(f.analytics.count(QStringLiteral("rate_us")), 1);
    }
};

QTEST_GUILESS_MAIN(TestSettingsPage)
#include "tst_settings_page.moc"
