// Consent strings to analytics signals and the attribution SDK's identifiers.
#include "lib/managers/consent_signal_sync.h"
#include "lib/platform/host.h"
#include "runtime/testing/test_support.h"

#include <QTest>

using namespace zenvoro;

namespace {
// Only preferenceEntries matters to these tests; the form and status calls return fixed answers
// that report no error and no known status.
class Prefs : public ConsentPlatform {
public:
    QVariantMap entries;
    // Makes the read throw a PlatformException, to stand for a preference store that cannot be
    // opened.
    bool throwOnRead = false;
    Task<std::optional<PlatformError>> requestConsentInfoUpdate(bool) override { co_return std::nullopt; }
    bool isConsentFormAvailable() override { return false; }
    ConsentStatus consentStatus() override { return ConsentStatus::Unknown; }
    Task<std::optional<PlatformError>> loadConsentForm() override { co_return std::nullopt; }
    Task<std::optional<PlatformError>> showConsentForm() override { co_return std::nullopt; }
    PrivacyOptionsRequirement privacyOptionsRequirementStatus() override { return PrivacyOptionsRequirement::Unknown; }
    Task<std::optional<PlatformError>> showPrivacyOptionsForm() override { co_return std::nullopt; }
    QVariantMap preferenceEntries() override
    {
        if (throwOnRead)
            throw PlatformException(PlatformError{-1, QStringLiteral("unreadable")});
        return entries;
    }
};

// Keeps the last signals received and counts the calls. The flags start false, so a false flag
// alone does not prove that a denial was sent; the count does.
class Analytics : public AnalyticsConsentPlatform {
public:
    int calls = 0;
    bool storage = false, personalization = false, userData = false;
    // Three bools in a row, in the order storage, personalization, user data. The compiler cannot
    // notice a swap, and the order differs from the columns of mapsPurposes_data.
    Task<void> setConsent(bool s, bool p, bool u) override
    {
        ++calls;
        storage = s;
        personalization = p;
        userData = u;
        co_return;
    }
};

// Records only the two switches that turn identifiers off; the other calls do nothing and finish
// at once.
class Sdk : public AttributionPlatform {
public:
    bool stopped = false, appSetIdOff = false;
    Task<void> createInstance(const QVariantMap&) override { co_return; }
    void setLinkDomain(const QString&) override {}
    void setDeepLinkCallback(std::function<void(const QString&, const QVariantMap&)>) override {}
    void enableTcfDataCollection(bool) override {}
    Task<void> initialize() override { co_return; }
    Task<void> start() override { co_return; }
    void setAdditionalData(const QVariantMap&) override {}
    void stopAdvertisingIdentifiers(bool s) override { stopped = s; }
    void disableAppSetId() override { appSetIdOff = true; }
};
} // namespace

class TestConsentSignalSync : public QObject {
    Q_OBJECT
private slots:
    void mapsPurposes_data()
    {
        QTest::addColumn<QVariant>("gdprApplies");
        QTest::addColumn<QString>("purposes");
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("storage");
        QTest::addColumn<bool>("userData");
        QTest::addColumn<bool>("personalization");
        QTest::newRow("all granted") << QVariant(1) << "1111111111" << true << true << true << true;
        // Purposes are counted from 1, so the 0 in seventh place is purpose 7. It takes away user
        // data and nothing else.
        QTest::newRow("purpose 7 denied") << QVariant(1) << "1111110111" << true << true << false << true;
        // Personalization needs both purpose 3 and purpose 4: this row and the next deny one each
        // and lose it.
        QTest::newRow("purpose 3 denied") << QVariant(1) << "1101111111" << true << true << true << false;
        QTest::newRow("purpose 4 denied") << QVariant(1) << "1110111111" << true << true << true << false;
        // Purpose 1 carries two signals: denying it removes storage and user data, although
        // purpose 7 is granted, and leaves personalization alone.
        QTest::newRow("purpose 1 denied") << QVariant(1) << "0111111111" << true << false << false << true;
        // Six characters leave no seventh place. A missing answer is not a denial, so user data
        // stays true.
        QTest::newRow("short string leaves 7 undecided") << QVariant(1) << "111111" << true << true << true << true;
        QTest::newRow("applies as text") << QVariant(QStringLiteral("1")) << "1111111111" << true << true << true << true;
        QTest::newRow("applies as bool") << QVariant(true) << "1111111111" << true << true << true << true;
        // Where the regulation does not apply there is no signal at all, not a set of denials. The
        // last three columns are fillers, as the test returns before comparing them.
        QTest::newRow("gdpr does not apply") << QVariant(0) << "0000000000" << false << false << false << false;
        QTest::newRow("applies absent") << QVariant() << "1111111111" << false << false << false << false;
    }
    void mapsPurposes()
    {
        QFETCH(QVariant, gdprApplies);
        QFETCH(QString, purposes);
        QFETCH(bool, present);
        QVariantMap entries{{QStringLiteral("IABTCF_PurposeConsents"), purposes}};
        // An invalid QVariant means the key is left out of the map altogether, which is the case
        // the last row needs.
        if (gdprApplies.isValid())
            entries.insert(QStringLiteral("IABTCF_gdprApplies"), gdprApplies);
        const auto s = ConsentSignalSync::mapTcfToFirebase(TcfConsentReader::fromEntries(entries));
        QCOMPARE(s.has_value(), present);
        // The optional is empty in these rows, so it must not be dereferenced below.
        if (!present)
            return;
        QTEST(s->adStorage, "storage");
        QTEST(s->adUserData, "userData");
        QTEST(s->adPersonalization, "personalization");
    }

    // Stores as a consent platform leaves them (values read back as texts from
    // a preference file), incomplete ones and garbage.
    void readsRealShapedStores_data()
    {
        // -1 and the empty text stand for no value in these columns; the test turns them into
        // empty optionals before comparing.
        QTest::addColumn<QVariantMap>("entries");
        QTest::addColumn<bool>("available");
        QTest::addColumn<int>("applies");   // -1: none
        QTest::addColumn<int>("cmp");       // -1: none
        QTest::addColumn<QString>("purposes"); // empty: none
        const QString tc = QStringLiteral("CQHpYQAQHpYQAAGABCENBJFgAP_gAEPgAAqIKiNV_G__bWlr-bb3aftkeYxP9_hr7sQxBgbJk24FzLvW7JwXx2E5NAzatqIKmRIAu3TBIQNlHJDURVCgKIgFryDMaEyUoTNKJ6BkiFMRI2NYCFxvm4pjeQCY5vr99lc1mB-N7dr82dzyy6hHn3a5_2S1WJCdIYetDfv8ZBKT-9IEd_x8v4v4_F7pE2-eS1n_pGvp6D9-Yns_dBmx9_baffzPn__rl_e7X_vd_n37v943H77v____f_-7___2BQQAAAAA");
        QTest::newRow("consented, texts from a file")
            << QVariantMap{{"IABTCF_gdprApplies", "1"}, {"IABTCF_CmpSdkID", "300"}, {"IABTCF_PurposeConsents", "11111111111"},
                           {"IABTCF_TCString", tc}, {"IABTCF_PublisherCC", "DE"}}
            << true << 1 << 300 << "11111111111";
        // A stored 0 is a real answer and is read as 0, not as none.
        QTest::newRow("not applicable") << QVariantMap{{"IABTCF_gdprApplies", 0}, {"IABTCF_CmpSdkID", 300}} << true << 0 << 300 << "";
        QTest::newRow("short purposes") << QVariantMap{{"IABTCF_gdprApplies", 1}, {"IABTCF_PurposeConsents", "11"}} << true << 1 << -1 << "11";
        // The keys exist but hold empty texts: the store counts as available, while the purposes
        // read as none.
        QTest::newRow("missing positions") << QVariantMap{{"IABTCF_PurposeConsents", ""}, {"IABTCF_TCString", ""}} << true << -1 << -1 << "";
        // Neither "yes" nor a list gives a number, so both fields stay empty, but the purposes
        // text is kept as it stands, without checking its characters.
        QTest::newRow("garbage") << QVariantMap{{"IABTCF_gdprApplies", "yes"}, {"IABTCF_CmpSdkID", QVariantList{1}}, {"IABTCF_PurposeConsents", "1x1"}}
                                 << true << -1 << -1 << "1x1";
        // Of these rows, only the one without entries reads as not available.
        QTest::newRow("empty store") << QVariantMap{} << false << -1 << -1 << "";
    }
    void readsRealShapedStores()
    {
        QFETCH(QVariantMap, entries);
        QFETCH(bool, available);
        QFETCH(int, applies);
        QFETCH(int, cmp);
        QFETCH(QString, purposes);
        const TcfConsent c = TcfConsentReader::fromEntries(entries);
        QCOMPARE(c.available, available);
        QCOMPARE(c.gdprApplies, applies < 0 ? std::nullopt : std::optional<int>(applies));
        QCOMPARE(c.cmpSdkId, cmp < 0 ? std::nullopt : std::optional<int>(cmp));
        QCOMPARE(c.purposeConsents, purposes.isEmpty() ? std::nullopt : std::optional<QString>(purposes));
        // The diagnostic text carries no consent string.
        const QString text = c.toString();
        if (c.tcString)
            QVERIFY(!text.contains(*c.tcString));
        // Short texts such as "11" could turn up in the output by chance, for example inside a
        // number, so only longer ones are searched for.
        if (c.purposeConsents && c.purposeConsents->size() > 3)
            QVERIFY(!text.contains(*c.purposeConsents));
        // Garbage never grants what a proper "1" would not.
        if (entries.value("IABTCF_PurposeConsents") == QVariant("1x1")) {
            // The row's own "yes" would give no signals, so the map is rebuilt with 1. The first
            // character of "1x1" is a proper 1, hence storage is granted; the x is in second
            // place, which storage does not depend on.
            const auto s = ConsentSignalSync::mapTcfToFirebase(TcfConsentReader::fromEntries(
                {{"IABTCF_gdprApplies", 1}, {"IABTCF_PurposeConsents", "1x1"}}));
            QVERIFY(s && s->adStorage);
        }
    }

    void applyPassesSignalsAndSwitchesOffIdentifiersWhenUserDataDenied()
    {
        Prefs prefs;
        Analytics analytics;
        Sdk sdk;
        Host host;
        // The preferences and analytics fakes are found through the host under their interface
        // types, while the attribution SDK is handed to apply directly.
        host.provide<ConsentPlatform>(&prefs);
        host.provide<AnalyticsConsentPlatform>(&analytics);
        Host::setCurrent(&host);
        // Purpose 7 is the only denial here. It gives storage and personalization true and user
        // data false, and the denied user data is what makes apply switch off both identifiers.
        prefs.entries = {{QStringLiteral("IABTCF_gdprApplies"), 1},
                         {QStringLiteral("IABTCF_PurposeConsents"), QStringLiteral("1111110111")},
                         {QStringLiteral("IABTCF_TCString"), QStringLiteral("SECRET-TC-STRING")}};
        // Must exist before apply runs, so that the lines apply writes are captured.
        testing::LogCapture logs;
        auto t = ConsentSignalSync::apply(QStringLiteral("cache"), &sdk);
        // The fakes finish their work inside the call, so the task is already done here and no
        // event loop is needed.
        QVERIFY(t.isDone() && !t.hasError());
        QCOMPARE(analytics.calls, 1);
        QVERIFY(analytics.storage && analytics.personalization && !analytics.userData);
        QVERIFY(sdk.stopped && sdk.appSetIdOff);
        QVERIFY(!logs.contains(QStringLiteral("SECRET-TC-STRING"))); // only its length is written

        // Unreadable preferences: nothing changes, apply still ends normally.
        Sdk untouched;
        // A fresh Sdk is used from here on, because the first one already has its switches set and
        // could not show that this run left them alone.
        prefs.throwOnRead = true;
        auto t2 = ConsentSignalSync::apply(QStringLiteral("watchdog"), &untouched);
        QVERIFY(t2.isDone() && !t2.hasError());
        // Still 1 from the first run: when the read fails, no signals are sent, not even denials.
        QCOMPARE(analytics.calls, 1);
        QVERIFY(!untouched.stopped);
        Host::setCurrent(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestConsentSignalSync)
#include "tst_consent_signal_sync.moc"
