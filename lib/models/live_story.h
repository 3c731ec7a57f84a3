#pragma once
// One live stream of the stream list: caption, picture and the address on the
// video service from which its video id is taken.
#include <QJsonObject>
#include <QString>

namespace zenvoro {

struct LiveStory {
    QString title;
    QString image; // empty for none
    QString url;

    // title, image and url from the keys of the same names; a missing or null
    // key gives the empty text, any other non-text value throws
    // std::invalid_argument.
    static LiveStory fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    // The video id in url, or the empty text.
    QString streamId() const;
    // The picture address when it is https; pictures from elsewhere are not
    // loaded (empty).
    QString safeImage() const;

    bool operator==(const LiveStory&) const = default;
};

} // namespace zenvoro
