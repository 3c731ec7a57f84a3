#pragma once
// Passes the user's advertising consent on: reads the TCF v2 consent strings
// that the consent platform stored in the preference store, derives the
// analytics consent signals from them and, when ad-user-data consent is
// denied, switches off the advertising identifiers of the install-attribution
// SDK. Failures are caught; apply always ends normally.
#include "lib/platform/ads_platform.h"
#include "runtime/task.h"

#include <QString>
#include <optional>

namespace zenvoro {

struct TcfConsent {
    bool available = false;
    std::optional<int> gdprApplies;
    std::optional<QString> purposeConsents;
    std::optional<QString> purposeLI;
    std::optional<QString> vendorConsents;
    std::optional<QString> tcString;
    std::optional<int> cmpSdkId;
    std::optional<QString> addtlConsent;
    std::optional<QString> publisherCC;

    // For diagnostics: never writes the TC string itself, only its length.
    QString toString() const;
};

class TcfConsentReader {
public:
    static TcfConsent read();
    static TcfConsent fromEntries(const QVariantMap& entries);
};

struct FirebaseConsentSignals {
    bool adStorage = false;
    bool adUserData = false;
    bool adPersonalization = false;
    bool operator==(const FirebaseConsentSignals&) const = default;
    QString toString() const;
};

class ConsentSignalSync {
public:
    static Task<void> apply(const QString& source, AttributionPlatform* attributionSdk);
    static std::optional<FirebaseConsentSignals> mapTcfToFirebase(const TcfConsent& consent);
    static bool shouldDisableAdIdentifiers(const TcfConsent& consent);
};

} // namespace zenvoro
