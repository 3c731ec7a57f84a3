#pragma once
// The app store as the app uses it: the review sheet, and the version check
// (the installed version as the store knows it, the store's current version
// and its release notes).
#include "runtime/task.h"

#include <QString>
#include <optional>

namespace zenvoro {

class StoreReviewPlatform {
public:
    virtual ~StoreReviewPlatform() = default;
    // Whether the review sheet can be requested now.
    virtual Task<bool> isAvailable() = 0;
    // Requests the sheet; the system decides whether it shows.
    virtual Task<void> requestReview() = 0;
};

struct StoreVersionInfo {
    QString installedVersion;             // as the store check knows it; may be empty
    std::optional<QString> storeVersion;  // nothing when the store gave none
    QString releaseNotes;                 // empty when the store has none
};

class StoreVersionPlatform {
public:
    virtual ~StoreVersionPlatform() = default;
    // Looks up the installed version and the store's listing; may fail.
    virtual Task<StoreVersionInfo> check() = 0;
};

} // namespace zenvoro
