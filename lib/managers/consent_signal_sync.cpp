/*
 * Reads the stored TCF entries, maps them to three analytics consent flags and acts on the result.
 * Data runs one way: TcfConsentReader builds a TcfConsent, mapTcfToFirebase turns it into signals
 * or nothing, and apply sends those signals to analytics and may switch off the attribution
 * identifiers. "Nothing" means that no decision can be derived, which differs from a denial: in
 * that case neither service is called.
 */
#include "lib/managers/consent_signal_sync.h"

#include "lib/platform/host.h"
#include "runtime/log.h"

namespace zenvoro {

namespace {
// Takes the number in whichever form the store kept it: true gives 1, the text " 1 " gives 1, and
// the text "yes" gives nothing. Types outside the listed ones, such as a double, also give
// nothing.
std::optional<int> readInt(const QVariantMap& m, const QString& key)
{
    if (!m.contains(key))
        return std::nullopt;
    const QVariant v = m.value(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const int i = v.toString().trimmed().toInt(&ok);
        return ok ? std::optional<int>(i) : std::nullopt;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return int(v.toLongLong());
    default:
        return std::nullopt;
    }
}

// Empty text is treated like a missing key. This matters for the purpose string: mapTcfToFirebase
// would find no denied purpose in an empty one and grant all three signals.
std::optional<QString> readText(const QVariantMap& m, const QString& key)
{
    if (!m.contains(key))
        return std::nullopt;
    const QString s = m.value(key).toString();
    return s.isEmpty() ? std::nullopt : std::optional<QString>(s);
}

QString opt(const std::optional<int>& v) { return v ? QString::number(*v) : QStringLiteral("null"); }
QString opt(const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); }
} // namespace

QString TcfConsent::toString() const
{
    // Consent strings are the user's choices: only their lengths are written.
    auto len = [](const std::optional<QString>& v) { return QString::number(v ? v->size() : 0); };
    return QStringLiteral("TcfConsent(available=%1, gdprApplies=%2, cmpSdkId=%3, publisherCC=%4, purposeConsentsLen=%5, "
                          "purposeLILen=%6, tcStringLen=%7)")
        .arg(available ? QStringLiteral("true") : QStringLiteral("false"), opt(gdprApplies), opt(cmpSdkId),
             opt(publisherCC), len(purposeConsents), len(purposeLI), len(tcString));
}

QString FirebaseConsentSignals::toString() const
{
    auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("ad_storage=") + b(adStorage) + QStringLiteral(" ad_user_data=") + b(adUserData) +
           QStringLiteral(" ad_personalization=") + b(adPersonalization);
}

TcfConsent TcfConsentReader::fromEntries(const QVariantMap& entries)
{
    TcfConsent c;
    if (entries.isEmpty())
        return c;
    // Set by any entry at all, even one that is not a TCF key, so this alone does not prove that
    // consent was recorded; mapTcfToFirebase checks the fields it needs as well.
    c.available = true;
    c.gdprApplies = readInt(entries, QStringLiteral("IABTCF_gdprApplies"));
    c.purposeConsents = readText(entries, QStringLiteral("IABTCF_PurposeConsents"));
    c.purposeLI = readText(entries, QStringLiteral("IABTCF_PurposeLegitimateInterests"));
    c.vendorConsents = readText(entries, QStringLiteral("IABTCF_VendorConsents"));
    c.tcString = readText(entries, QStringLiteral("IABTCF_TCString"));
    c.cmpSdkId = readInt(entries, QStringLiteral("IABTCF_CmpSdkID"));
    c.addtlConsent = readText(entries, QStringLiteral("IABTCF_AddtlConsent"));
    c.publisherCC = readText(entries, QStringLiteral("IABTCF_PublisherCC"));
    return c;
}

TcfConsent TcfConsentReader::read()
{
    try {
        auto* consent = platform<ConsentPlatform>();
        if (!consent)
            return {};
        return fromEntries(consent->preferenceEntries());
    } catch (...) {
        // A failed read looks the same as an empty store: available stays false and no signals are
        // derived.
        return {};
    }
}

std::optional<FirebaseConsentSignals> ConsentSignalSync::mapTcfToFirebase(const TcfConsent& consent)
{
    // A missing gdprApplies also compares unequal to 1, so signals come only from an explicit 1
    // together with a purpose string.
    if (!consent.available || consent.gdprApplies != 1 || !consent.purposeConsents)
        return std::nullopt;
    const QString& p = *consent.purposeConsents;
    // Purposes count from 1 and characters from 0, hence n - 1. For "1110000" purposes 1 and 3 are
    // granted, 4 and 7 denied: adStorage is true, adUserData and adPersonalization are false.
    auto denied = [&p](int n) { return p.size() >= n && p.at(n - 1) != QLatin1Char('1'); };
    FirebaseConsentSignals s;
    s.adStorage = !denied(1);
    s.adUserData = !denied(1) && !denied(7);
    s.adPersonalization = !denied(3) && !denied(4);
    return s;
}

bool ConsentSignalSync::shouldDisableAdIdentifiers(const TcfConsent& consent)
{
    const auto s = mapTcfToFirebase(consent);
    // Without signals the answer is false, so the identifiers are left alone unless a denial was
    // really read.
    return s && !s->adUserData;
}

Task<void> ConsentSignalSync::apply(const QString& source, AttributionPlatform* attributionSdk)
{
    const TcfConsent consent = TcfConsentReader::read();
    const auto consentSignals = mapTcfToFirebase(consent);
    log::d(QStringLiteral("[CONSENT] apply (%1): %2 consentSignals=%3")
               .arg(source, consent.toString(), consentSignals ? consentSignals->toString() : QStringLiteral("none")));
    if (consentSignals) {
        try {
            // The arguments are three bools in another order than the struct's fields, with
            // personalization before user data; swapping them would still compile.
            if (auto* analytics = platform<AnalyticsConsentPlatform>())
                co_await analytics->setConsent(consentSignals->adStorage, consentSignals->adPersonalization, consentSignals->adUserData);
        } catch (...) {
            log::d(QStringLiteral("[CONSENT] analytics consent failed: ") + describeException(std::current_exception()));
        }
    }
    // Has its own try block after the analytics one, so a failure there does not keep the
    // identifiers switched on.
    if (shouldDisableAdIdentifiers(consent) && attributionSdk) {
        try {
            attributionSdk->stopAdvertisingIdentifiers(true);
            attributionSdk->disableAppSetId();
        } catch (...) {
            log::d(QStringLiteral("[CONSENT] attribution identifiers: ") + describeException(std::current_exception()));
        }
    }
}

} // namespace zenvoro
