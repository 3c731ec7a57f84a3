#pragma once
// The cloud backend's options record, given to the backend's initialisation at
// start-up. Every field identifies the deployment's backend project: it is
// configuration (config/local.env or ZENVORO_BACKEND_* environment variables),
// never compiled in, and never logged. Unconfigured fields are empty.
#include <QString>

namespace zenvoro {

struct FirebaseOptions {
    QString apiKey;            // client API key of the backend
    QString appId;             // this iOS app's id in the backend project
    QString messagingSenderId;
    QString projectId;
    QString databaseURL;       // the project's realtime database
    QString storageBucket;
    QString androidClientId;   // OAuth client ids
    QString iosClientId;
    QString iosBundleId;

    // Enough to initialise the backend at all.
    bool isConfigured() const { return !apiKey.isEmpty() && !appId.isEmpty() && !projectId.isEmpty(); }
};

class DefaultFirebaseOptions {
public:
    // Read from the configuration once, at the first call.
    static const FirebaseOptions& currentPlatform();
    static void resetForTests();
};

} // namespace zenvoro
