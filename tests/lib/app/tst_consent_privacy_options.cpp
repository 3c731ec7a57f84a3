// The settings page's privacy-options row over the consent platform: listed
// only when the platform requires it (after an update waited for at most
// 5 s), one form at a time, the consent signals passed on after the form and
// the requirement asked again.
#include "lib/app/consent_privacy_options.h"
#include "lib/platform/ads_platform.h"
#include "lib/ui/molecules/privacy_options_settings_button.h"
#include "lib/ui/pages/settings_page.h"
#include "runtime/testing/test_support.h"
#include "tests/support/collaborator_fakes.h"
#include "tests/support/shell_fixture.h"

#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {

using Answer = std::optional<PlatformError>;

// One object plays both the consent platform and the analytics consent sink, so a test scripts the
// answers through update, requirement and prefs, then reads back what the code under test did from
// the counters and recorded calls.
struct Consent : ConsentPlatform, AnalyticsConsentPlatform {
    enum Update { Answers, Fails, Hangs, Throws };
    Update update = Answers;
    PrivacyOptionsRequirement requirement = PrivacyOptionsRequirement::Unknown;
    QVariantMap prefs;
    int updates = 0;
    int forms = 0;
    Completer<Answer> form;
    QList<QList<bool>> analyticsConsent;

    // Fails and Throws are different outcomes. Fails completes normally with an error as its
    // value, while Throws gives a task that itself failed with an exception, and the table test
    // expects a different row state for each.
    Task<Answer> requestConsentInfoUpdate(bool) override
    {
        ++updates;
        switch (update) {
        case Fails:
            return Task<Answer>::fromValue(PlatformError{7, QStringLiteral("offline")});
        case Hangs:
            // Nobody keeps this completer, so nothing can answer the task and only the caller's
            // own time-out ends the wait.
            return Completer<Answer>().task();
        case Throws:
            return Task<Answer>::fromError(std::make_exception_ptr(PlatformException(PlatformError{-1, QStringLiteral("broken")})));
        case Answers:
            break;
        }
        return Task<Answer>::fromValue(std::nullopt);
    }
    bool isConsentFormAvailable() override { return true; }
    ConsentStatus consentStatus() override { return ConsentStatus::Obtained; }
    Task<Answer> loadConsentForm() override { return Task<Answer>::fromValue(std::nullopt); }
    Task<Answer> showConsentForm() override { return Task<Answer>::fromValue(std::nullopt); }
    PrivacyOptionsRequirement privacyOptionsRequirementStatus() override { return requirement; }
    // Each call gets a fresh completer, so a second form is pending again even though the first
    // was answered. The test completes the form through this member, which refers to the latest
    // one only.
    Task<Answer> showPrivacyOptionsForm() override
    {
        ++forms;
        form = Completer<Answer>();
        return form.task();
    }
    QVariantMap preferenceEntries() override { return prefs; }
    // The three flags are stored in call order, one inner list per call, so a test can check both
    // the values and how often they were passed on.
    Task<void> setConsent(bool storage, bool personalization, bool userData) override
    {
        analyticsConsent << QList<bool>{storage, personalization, userData};
        return Task<void>::done();
    }
};

// The consent fake is registered with the host under both of its interfaces. It is declared before
// privacy, so it is destroyed after it.
struct Fixture : ShellFixture {
    Consent consent;
    ConsentPrivacyOptions privacy;
    FakeFullScreenAds ads;
    Fixture()
    {
        host.provide<ConsentPlatform>(&consent);
        host.provide<AnalyticsConsentPlatform>(&consent);
        AppManager::Collaborators app;
        app.fullScreenAds = &ads;
        AppManager::instance().setCollaborators(app);
        SettingsPages::Collaborators c;
        c.privacy = &privacy;
        SettingsPages::setCollaborators(c);
    }
    // The destructor body runs before the members are destroyed, so the settings pages let go of
    // the pointer to privacy while that object still exists.
    ~Fixture() { SettingsPages::setCollaborators({}); }
};

// Reads the rows anew on each call, so the same page can be asked before and after the requirement
// changes.
bool listed(const SettingsPageState& page)
{
    for (const QVariant& r : page.rows())
        if (r.toMap().value(QStringLiteral("id")).toString() == QLatin1String("privacy"))
            return true;
    return false;
}

} // namespace

class TestConsentPrivacyOptions : public QObject {
    Q_OBJECT
private slots:
    // The enums travel through the table as ints and are cast back in the test function.
    void rowFollowsTheRequirement_data()
    {
        QTest::addColumn<int>("update");
        QTest::addColumn<int>("requirement");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("logged");
        using R = PrivacyOptionsRequirement;
        QTest::newRow("required") << int(Consent::Answers) << int(R::Required) << true << false;
        QTest::newRow("not required") << int(Consent::Answers) << int(R::NotRequired) << false << false;
        QTest::newRow("unknown") << int(Consent::Answers) << int(R::Unknown) << false << false;
        // An error returned as a value does not hide the row: the requirement status is still read
        // afterwards and decides alone.
        QTest::newRow("update failed, platform still says required") << int(Consent::Fails) << int(R::Required) << true << false;
        // With a failed task the row stays hidden although the status would say Required, and this
        // is the one row that expects the log line.
        QTest::newRow("update threw") << int(Consent::Throws) << int(R::Required) << false << true;
    }
    void rowFollowsTheRequirement()
    {
        QFETCH(int, update);
        QFETCH(int, requirement);
        QFETCH(bool, shown);
        QFETCH(bool, logged);
        Fixture f;
        LogCapture log;
        // The script must be set before the page is built, because building the page already sends
        // the update request.
        f.consent.update = Consent::Update(update);
        f.consent.requirement = PrivacyOptionsRequirement(requirement);
        SettingsPageState page;
        QCOMPARE(listed(page), shown);
        QCOMPARE(f.consent.updates, 1);
        QCOMPARE(log.contains(QStringLiteral("privacy options requirement check failed: ")), logged);
    }

    void unansweredUpdateIsWaitedForFiveSeconds()
    {
        Fixture f;
        f.consent.update = Consent::Hangs;
        f.consent.requirement = PrivacyOptionsRequirement::Required;
        SettingsPageState page;
        // The wait began when the page was built. With a limit of 5000 ms this stops at 4999,
        // where the row must still be missing, and the next millisecond brings it although the
        // update never answered.
        f.clock.clock.advance(ConsentPrivacyOptions::kUpdateWaitMs - 1);
        QVERIFY(!listed(page));
        f.clock.clock.advance(1);
        QVERIFY(listed(page));
    }

    // Follows one form from tap to answer: the page's first request, two taps giving one form, the
    // answer releasing the row and passing the signals on, then a second request that removes the
    // row.
    void tapShowsOneFormThenPassesSignalsOnAndAsksAgain()
    {
        Fixture f;
        LogCapture log;
        f.consent.requirement = PrivacyOptionsRequirement::Required;
        // The user withdraws ad-user-data consent (purpose 7) in the form.
        f.consent.prefs = {{QStringLiteral("IABTCF_gdprApplies"), 1}, {QStringLiteral("IABTCF_PurposeConsents"), QStringLiteral("1111110111")},
                           {QStringLiteral("IABTCF_TCString"), QStringLiteral("CQsecretTCstring")}};
        SettingsPageState page;
        // The row object is kept because it is still tapped directly at the end, when the page no
        // longer lists it.
        auto* row = qobject_cast<PrivacyOptionsSettingsButton*>(page.privacyRow());
        QVERIFY(row);
        page.tap(QStringLiteral("privacy"));
        page.tap(QStringLiteral("privacy"));
        QCOMPARE(f.consent.forms, 1);
        QVERIFY(row->formShowing());
        // While the form is open the user has not decided yet, so no signal may have gone out,
        // whatever the preferences already hold.
        QVERIFY(f.consent.analyticsConsent.isEmpty());

        // Set before the form is answered, since completing it runs the follow-up, including the
        // new requirement check, within that call.
        f.consent.requirement = PrivacyOptionsRequirement::NotRequired;
        f.consent.form.complete(PlatformError{3, QStringLiteral("form dismissed oddly")});
        QVERIFY(!row->formShowing());
        // The seventh character of 1111110111 is 0, so the third flag, userData, is false and the
        // other two are true. The signals go out although the form ended with an error.
        QCOMPARE(f.consent.analyticsConsent, (QList<QList<bool>>{{true, true, false}}));
        QVERIFY(log.contains(QStringLiteral("privacy options form error: form dismissed oddly")));
        // One request came from building the page and one from the end of the form.
        QCOMPARE(f.consent.updates, 2);
        QVERIFY(!listed(page));
        // The consent strings themselves never reach a log line.
        QVERIFY(!log.lines.join(QLatin1Char('\n')).contains(QStringLiteral("CQsecretTCstring")));
        QVERIFY(!log.lines.join(QLatin1Char('\n')).contains(QStringLiteral("1111110111")));

        // No longer listed: a tap on the page does nothing; the row itself
        // takes the next tap again.
        page.tap(QStringLiteral("privacy"));
        QCOMPARE(f.consent.forms, 1);
        row->tap();
        QCOMPARE(f.consent.forms, 2);
        // The second form is answered too, so the test does not end with the row still waiting for
        // it.
        f.consent.form.complete(std::nullopt);
    }

    // The time-out comes due after the page has been destroyed. It must not reach into the dead
    // page, and the count staying at 1 shows that it sends no new request either.
    void answersAfterThePageIsGoneChangeNothing()
    {
        Fixture f;
        f.consent.update = Consent::Hangs;
        f.consent.requirement = PrivacyOptionsRequirement::Required;
        {
            SettingsPageState page;
        }
        f.clock.clock.advance(ConsentPrivacyOptions::kUpdateWaitMs);
        QCOMPARE(f.consent.updates, 1);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// at the end of this same file.
QTEST_GUILESS_MAIN(TestConsentPrivacyOptions)
#include "tst_consent_privacy_options.moc"
