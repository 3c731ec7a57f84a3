/*
 * Answers each configuration value by getter name and remembers it. A getter passes its own name
 * to kept(), which looks in the table of kept texts and, on a miss, maps the name to its key and
 * asks EnvConfig. Empty answers are kept as well, so a value configured after its first read is
 * not seen until the reset.
 */
#include "lib/core/env/env.h"
#include "lib/core/env/env_config.h"

#include <QHash>
#include <QMutex>
#include <cstring>

namespace zenvoro {

namespace {
// Both texts are literals, so the pointers stay valid for the whole run.
struct Entry {
    const char* getter;
    const char* key;
};

// Getter name -> configuration key. config/example.env lists the same keys.
constexpr Entry kEntries[] = {
    {"locationApiAuthToken", "ZENVORO_LOCATION_API_AUTH_TOKEN"},
    {"firebaseProjectId", "ZENVORO_FIREBASE_PROJECT_ID"},
    {"firebaseApiKey", "ZENVORO_FIREBASE_API_KEY"},
    {"appsFlyerAppId", "ZENVORO_APPSFLYER_APP_ID"},
    {"appsFlyerDevKey", "ZENVORO_APPSFLYER_DEV_KEY"},
    {"orgId", "ZENVORO_SEARCH_ADS_ORG_ID"},
    {"keyId", "ZENVORO_SEARCH_ADS_KEY_ID"},
    {"clientId", "ZENVORO_SEARCH_ADS_CLIENT_ID"},
    {"privateKeyBody1", "ZENVORO_SEARCH_ADS_PRIVATE_KEY_BODY_1"},
    {"privateKeyBody2", "ZENVORO_SEARCH_ADS_PRIVATE_KEY_BODY_2"},
    {"privateKeyBody3", "ZENVORO_SEARCH_ADS_PRIVATE_KEY_BODY_3"},
    {"pushFunctionsBaseUrl", "ZENVORO_PUSH_FUNCTIONS_URL"},
};

// Guards both g_kept and g_built.
QMutex g_mutex;
QHash<QString, QString> g_kept;
int g_built = 0;

// Builds the value at its first read and answers the kept text afterwards.
QString kept(const char* getter)
{
    // Held during the EnvConfig call too, so two threads can't build the same value twice.
    // EnvConfig takes its own mutex inside this one and must therefore never call back into Env.
    QMutexLocker lock(&g_mutex);
    const QString name = QString::fromLatin1(getter);
    auto it = g_kept.constFind(name);
    if (it != g_kept.cend())
        return *it;
    ++g_built;
    const QString v = EnvConfig::value(Env::configKey(getter));
    g_kept.insert(name, v);
    return v;
}
} // namespace

// Compares by content and answers an empty string for an unknown name; the name must not be null.
QString Env::configKey(const char* getterName)
{
    for (const Entry& e : kEntries)
        if (std::strcmp(e.getter, getterName) == 0)
            return QString::fromLatin1(e.key);
    return {};
}

// The text given to kept() must equal a getter name in kEntries, or no key is found.
QString Env::locationApiAuthToken() { return kept("locationApiAuthToken"); }
QString Env::firebaseProjectId() { return kept("firebaseProjectId"); }
QString Env::firebaseApiKey() { return kept("firebaseApiKey"); }
QString Env::appsFlyerAppId() { return kept("appsFlyerAppId"); }
QString Env::appsFlyerDevKey() { return kept("appsFlyerDevKey"); }
QString Env::orgId() { return kept("orgId"); }
QString Env::keyId() { return kept("keyId"); }
QString Env::clientId() { return kept("clientId"); }
QString Env::privateKeyBody1() { return kept("privateKeyBody1"); }
QString Env::privateKeyBody2() { return kept("privateKeyBody2"); }
QString Env::privateKeyBody3() { return kept("privateKeyBody3"); }
QString Env::pushFunctionsBaseUrl() { return kept("pushFunctionsBaseUrl"); }

int Env::builtCountForTests()
{
    QMutexLocker lock(&g_mutex);
    return g_built;
}

// Forgets only what is kept here; the file contents held by EnvConfig need their own reset.
void Env::resetForTests()
{
    QMutexLocker lock(&g_mutex);
    g_kept.clear();
    g_built = 0;
}

} // namespace zenvoro
