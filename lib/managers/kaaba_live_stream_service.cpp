/*
 * Fetches the list of live streams over HTTP and turns the JSON answer into stories. fetch() takes
 * its address from baseUrl(), adds the endpoint path and query, and hands the body of a 200 answer
 * to parse(). A missing address, a failed request or an unusable body ends in nothing, with no
 * error passed on. The one piece of shared state is the test address, which outranks the other
 * sources while it is set.
 */
#include "lib/managers/kaaba_live_stream_service.h"
#include "lib/core/env/env_config.h"
#include "lib/platform/host.h"
#include "lib/platform/web_player_platform.h"
#include "lib/web_video_player/video_service_hosts.h"
#include "runtime/http.h"
#include "runtime/log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zenvoro {

namespace {
QUrl& testBase()
{
    static QUrl u;
    return u;
}
} // namespace

void KaabaLiveStreamService::setBaseUrlForTests(const QUrl& base) { testBase() = base; }

QUrl KaabaLiveStreamService::baseUrl()
{
    // The first non-empty source wins: test address, host, deployment setting. The result can
    // still be empty, which fetch() checks before it builds a request.
    if (!testBase().isEmpty())
        return testBase();
    if (auto* p = platform<WebPlayerPlatform>()) {
        const QString b = p->streamListBaseUrl();
        if (!b.isEmpty())
            return QUrl(b);
    }
    return QUrl(EnvConfig::value(QStringLiteral("ZENVORO_LIVE_STREAMS_BASE_URL")).trimmed());
}

std::optional<QList<LiveStory>> KaabaLiveStreamService::parse(const QByteArray& body)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray() || doc.array().isEmpty()) {
        log::d(QStringLiteral("[KaabaLiveStreamService] answer is not a non-empty list"));
        return std::nullopt;
    }
    QList<LiveStory> stories;
    const VideoServiceHosts& hosts = VideoServiceHosts::current();
    for (const QJsonValue& e : doc.array()) {
        // A bad element costs only itself: a list of one valid object and the number 5 still
        // yields one story.
        if (!e.isObject()) {
            log::d(QStringLiteral("[KaabaLiveStream] skipped an element that is not an object"));
            continue;
        }
        const QJsonObject o = e.toObject();
        const QJsonValue id = o.value(QStringLiteral("videoId"));
        if (!id.isString() || id.toString().isEmpty()) {
            log::d(QStringLiteral("[KaabaLiveStream] skipped an element without a video id"));
            continue;
        }
        // The thumbnail is optional and becomes an empty text when it is missing or not a string;
        // the video id is required because the watch address is built from it.
        const QJsonValue thumb = o.value(QStringLiteral("thumbnailUrl"));
        stories.append(LiveStory{QString(), thumb.isString() ? thumb.toString() : QString(),
                                 hosts.watchUrl(id.toString()).toString(QUrl::FullyEncoded)});
    }
    // When every element was skipped the answer is nothing, so a returned list has at least one
    // story.
    if (stories.isEmpty())
        return std::nullopt;
    return stories;
}

Task<std::optional<QList<LiveStory>>> KaabaLiveStreamService::fetch()
{
    const QUrl base = baseUrl();
    if (!base.isValid() || base.isEmpty()) {
        log::d(QStringLiteral("[KaabaLiveStreamService] no stream-list service configured"));
        co_return std::nullopt;
    }
    QUrl url = base;
    QString path = url.path();
    // A base path of /api or /api/ both give /api/getKaabaLiveStreams; without the check the first
    // would give /apigetKaabaLiveStreams.
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + QStringLiteral("getKaabaLiveStreams"));
    url.setQuery(QStringLiteral("thumbs=1"));
    const HttpClient client(QStringLiteral("[KaabaLiveStreamService] "));
    const HttpHeaders noHeaders;
    const HttpResponse r = co_await client.get(url, noHeaders, kTimeoutMs);
    if (!r.error.isEmpty() || r.status != 200) {
        log::d(QStringLiteral("[KaabaLiveStreamService] fetch failed: %1 %2").arg(r.status).arg(r.error));
        co_return std::nullopt;
    }
    co_return parse(r.body);
}

} // namespace zenvoro
