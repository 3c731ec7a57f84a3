#pragma once
// Which look is in force: the user's stored choice (key "theme" of the local
// store, true meaning dark) once made, else the platform's brightness. Nothing
// is cached; every read looks again.
#include "runtime/task.h"

namespace zenvoro {

enum class ThemeMode { Light, Dark };

class ThemeService {
public:
    static ThemeService& instance();

    // The stored flag when present, else whether the platform is dark.
    bool isSavedDarkMode() const;
    ThemeMode getTheme() const { return isSavedDarkMode() ? ThemeMode::Dark : ThemeMode::Light; }
    // Stores the flag; it is on disk when the task is handed back.
    Task<void> changeTheme(bool dark);
    // The platform's brightness is dark (false without a platform).
    bool _getSystemTheme() const;

    static constexpr const char* storageKey = "theme";

private:
    ThemeService() = default;
    static ThemeService* _instance;
};

} // namespace zenvoro
