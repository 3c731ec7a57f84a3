#pragma once
// The deployment's build configuration: credentials and identifiers of outside
// services. Each value is built at its first read from the configuration (see
// env_config.h: config/local.env or ZENVORO_* environment variables) and kept
// for the rest of the process. Nothing is compiled in; an unconfigured value
// is empty and its users skip their work. Never log a value.
#include <QString>

namespace zenvoro {

class Env {
public:
    // Location-record service credential ("Basic " + it in Authorization).
    static QString locationApiAuthToken();
    // Cloud document store: project id (REST paths) and REST key.
    static QString firebaseProjectId();
    static QString firebaseApiKey();
    // Install-attribution service: app id and key.
    static QString appsFlyerAppId();
    static QString appsFlyerDevKey();
    // Search-ads account: organisation id, signing key id, client id (also
    // the issuer of its tokens) and the three base64 body lines of its EC
    // private key, joined into the PEM text only where it is used.
    static QString orgId();
    static QString keyId();
    static QString clientId();
    static QString privateKeyBody1();
    static QString privateKeyBody2();
    static QString privateKeyBody3();

    // Base address of the maker's cloud functions (push token registration).
    static QString pushFunctionsBaseUrl();

    // The configuration key each value is read from (ZENVORO_...).
    static QString configKey(const char* getterName);

    // Tests: how many values have been built since the last reset.
    static int builtCountForTests();
    // Tests: forget every kept value.
    static void resetForTests();
};

} // namespace zenvoro
