#pragma once
// The maker's stream-list web service: GET getKaabaLiveStreams?thumbs=1,
// answered with a JSON array of {videoId, thumbnailUrl}. Its base address is
// the deployment setting ZENVORO_LIVE_STREAMS_BASE_URL (the cloud functions
// host) unless the host points it elsewhere; without one there is no fetch.
#include "lib/models/live_story.h"
#include "runtime/task.h"

#include <QList>
#include <QUrl>
#include <optional>

namespace zenvoro {

class KaabaLiveStreamService {
public:
    static constexpr qint64 kTimeoutMs = 8000;

    // A non-empty list of stories, or nothing (no base, network failure,
    // time-out, a status other than 200, not a non-empty array, no valid
    // element). Never throws.
    static Task<std::optional<QList<LiveStory>>> fetch();

    // The stories of a 200 answer's body, or nothing.
    static std::optional<QList<LiveStory>> parse(const QByteArray& body);

    // The service's base address: the host's, else the configured one.
    static QUrl baseUrl();
    // Tests: a base address of their own (empty: back to the host's).
    static void setBaseUrlForTests(const QUrl& base);
};

} // namespace zenvoro
