/*
 * Supplies the project id and REST key, taking an override if one is set and the trimmed build
 * configuration otherwise.
 */
#include "lib/managers/firebase/firebase_env.h"

#include "lib/core/env/env.h"

namespace zenvoro {

namespace {
std::optional<QString> g_projectId;
std::optional<QString> g_apiKey;

// Build configuration (never compiled in; see lib/core/env).
QString configuredProjectId() { return Env::firebaseProjectId(); }
QString configuredApiKey() { return Env::firebaseApiKey(); }
} // namespace

// An override is returned exactly as given, untrimmed, and even an empty one hides the configured
// value; only nullopt brings that back.
QString FirebaseEnv::projectId() { return g_projectId ? *g_projectId : configuredProjectId().trimmed(); }
QString FirebaseEnv::apiKey() { return g_apiKey ? *g_apiKey : configuredApiKey().trimmed(); }

void FirebaseEnv::setOverrides(std::optional<QString> projectId, std::optional<QString> apiKey)
{
    g_projectId = std::move(projectId);
    g_apiKey = std::move(apiKey);
}

} // namespace zenvoro
