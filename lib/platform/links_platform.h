#pragma once
// Leaving the app: links in the browser or the store, a composed mail, and the
// system settings pages. Every call answers whether the system took it.
#include "runtime/task.h"

#include <QUrl>

namespace zenvoro {

enum class SettingsPage {
    App,             // the app's own page in the system settings
    LocationService, // the device-wide location switch
    Notifications,   // the app's notification settings
    Network,         // wireless and mobile data
};

class LinksPlatform {
public:
    virtual ~LinksPlatform() = default;
    // http(s), mailto: and the store's links; false when nothing can open it.
    virtual Task<bool> openUrl(const QUrl& url) = 0;
    virtual Task<bool> openSettings(SettingsPage page) = 0;
};

} // namespace zenvoro
