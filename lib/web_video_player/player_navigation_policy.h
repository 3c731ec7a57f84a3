#pragma once
// Which navigations the player's web view may follow. The web view holds the
// app's bridge, so it is an allow-list: the main frame shows only the app's
// own player page (and about:blank when the view goes away), subframes only
// the embed host over https. Links of the video service and of the social
// networks leave the app through the system's link opener (http and https
// only); the player's own related-video links switch the player in place.
#include "lib/web_video_player/video_service_hosts.h"

#include <QUrl>
#include <functional>
#include <optional>

namespace zenvoro {

struct NavigationRequestInfo {
    std::optional<QUrl> url;
    bool isMainFrame = true;
    bool hasGesture = false;     // the engine does not report it; logged only
    bool linkActivated = false;
    QString navigationType;      // for the log line
    bool ownPageLoad = false;    // the view is loading the app's own page
};

struct NavigationDecision {
    bool allow = false;
    std::optional<QString> loadVideoId;   // switch the player to this video
    std::optional<QUrl> openExternally;   // hand this address to the system

    bool operator==(const NavigationDecision&) const = default;
};

class PlayerNavigationPolicy {
public:
    static NavigationDecision decide(const NavigationRequestInfo& request, const VideoServiceHosts& hosts);

    // Receives the "[E9-nav] ..." line of every decision when set.
    static void setNavigationLogHook(std::function<void(const QString&)> hook);
    static bool hasNavigationLogHook();
};

} // namespace zenvoro
