/*
 * Fills the backend's options record from EnvConfig at the first call and hands out the same
 * record afterwards, even if its fields came back empty.
 */
#include "lib/core/env/firebase_options.h"
#include "lib/core/env/env_config.h"

#include <optional>

namespace zenvoro {

namespace {
std::optional<FirebaseOptions> g_options;
}

const FirebaseOptions& DefaultFirebaseOptions::currentPlatform()
{
    if (!g_options) {
        auto v = [](const char* key) { return EnvConfig::value(QString::fromLatin1(key)); };
        // Filled by position: all fields are QString, so a swapped line would compile unnoticed.
        g_options = FirebaseOptions{
            v("ZENVORO_BACKEND_API_KEY"),
            v("ZENVORO_BACKEND_APP_ID"),
            v("ZENVORO_BACKEND_MESSAGING_SENDER_ID"),
            v("ZENVORO_BACKEND_PROJECT_ID"),
            v("ZENVORO_BACKEND_DATABASE_URL"),
            v("ZENVORO_BACKEND_STORAGE_BUCKET"),
            v("ZENVORO_BACKEND_ANDROID_CLIENT_ID"),
            v("ZENVORO_BACKEND_IOS_CLIENT_ID"),
            v("ZENVORO_BACKEND_IOS_BUNDLE_ID"),
        };
    }
    return *g_options;
}

// Destroys the record, so references taken earlier must not be used.
void DefaultFirebaseOptions::resetForTests() { g_options.reset(); }

} // namespace zenvoro
