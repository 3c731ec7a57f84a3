#pragma once
// The one place where the document store client reads the project id and the
// REST key of the build configuration. Tests set overrides; nothing else
// should read these values directly.
#include <QString>
#include <optional>

namespace zenvoro {

class FirebaseEnv {
public:
    static QString projectId();
    static QString apiKey();
    // Tests: fixed values instead of the build configuration; nullopt clears.
    static void setOverrides(std::optional<QString> projectId, std::optional<QString> apiKey);
};

} // namespace zenvoro
