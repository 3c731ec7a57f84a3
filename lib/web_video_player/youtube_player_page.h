#pragma once
// The player page of the app's own making: one iframe with the service's
// privacy-enhanced embed address and a script that loads the IFrame API,
// creates the API player on the iframe and reports its events to the app
// through the web channel's "bridge" object (callHandler(name, [args])).
// The functions the app calls (play(), loadById({...}), ...) are defined here.
#include "lib/web_video_player/video_service_hosts.h"

#include <QString>
#include <QUrl>

namespace zenvoro {

class YoutubePlayerPage {
public:
    // https://<embed>/embed/<id>?autoplay=0&mute=0&... (fixed player parameters)
    static QUrl embedUrl(const QString& videoId, const VideoServiceHosts& hosts);
    // The whole page for a controller's initial id.
    static QString html(const QString& initialVideoId, const VideoServiceHosts& hosts);
};

} // namespace zenvoro
