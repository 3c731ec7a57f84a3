#include "lib/managers/firebase/firebase_env.h"

#include <QtGlobal>

namespace zenvoro {

namespace {
std::optional<QString> g_projectId;
std::optional<QString> g_apiKey;

// Build configuration. Until the shared configuration reader is in place the
// values come from the process environment; swap these two lines for it.
QString configuredProjectId() { return qEnvironmentVariable("ZENVORO_FIREBASE_PROJECT_ID"); }
QString configuredApiKey() { return qEnvironmentVariable("ZENVORO_FIREBASE_API_KEY"); }
} // namespace

QString FirebaseEnv::projectId() { return g_projectId ? *g_projectId : configuredProjectId().trimmed(); }
QString FirebaseEnv::apiKey() { return g_apiKey ? *g_apiKey : configuredApiKey().trimmed(); }

void FirebaseEnv::setOverrides(std::optional<QString> projectId, std::optional<QString> apiKey)
{
    g_projectId = std::move(projectId);
    g_apiKey = std::move(apiKey);
}

} // namespace zenvoro
