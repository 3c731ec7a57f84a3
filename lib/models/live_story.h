#pragma once
// One live stream of the stream list: caption, picture and the address on the
// video service from which its video id is taken.
#include <QJsonObject>
#include <QRegularExpression>
#include <QString>
#include <optional>

namespace zenvoro {

// The 11-character video id in a video-service address, or nothing.
inline std::optional<QString> youTubeVideoId(const QString& url)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"((?:https?://)?(?:www\.)?(?:youtube\.com/(?:[^/\n\s]+/\S+/|(?:v|e(?:mbed)?)/|\S*?[?&]v=)|youtu\.be/)([a-zA-Z0-9_-]{11}))"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = pattern.match(url);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}

inline QString youTubeWatchUrl(const QString& videoId) { return QStringLiteral("https://www.youtube.com/watch?v=") + videoId; }

struct LiveStory {
    QString title;
    QString image;
    QString url;

    QString streamId() const { return youTubeVideoId(url).value_or(QString()); }
};

} // namespace zenvoro
