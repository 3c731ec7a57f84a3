/*
 * Reads a stream entry from JSON and writes it back, and derives from its stored texts the video
 * id and a picture address fit to load.
 */
#include "lib/models/live_story.h"
#include "lib/web_video_player/video_service_hosts.h"

#include <QUrl>
#include <stdexcept>

namespace zenvoro {

namespace {
QString textField(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return {};
    // A number, list or object throws here, so one bad field means no LiveStory is made.
    if (!v.isString())
        throw std::invalid_argument(std::string("story field ") + key + " is not a text");
    return v.toString();
}
} // namespace

LiveStory LiveStory::fromJson(const QJsonObject& json)
{
    return LiveStory{textField(json, "title"), textField(json, "image"), textField(json, "url")};
}

QJsonObject LiveStory::toJson() const
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("image"), image}, {QStringLiteral("url"), url}};
}

QString LiveStory::streamId() const { return getYouTubeVideoId(url).value_or(QString()); }

QString LiveStory::safeImage() const
{
    // Strict parsing rejects a malformed address instead of repairing it. "https:a.png" has no
    // host, so it gives the empty text.
    const QUrl u(image, QUrl::StrictMode);
    if (!u.isValid() || u.scheme() != QLatin1String("https") || u.host().isEmpty())
        return {};
    return image;
}

} // namespace zenvoro
