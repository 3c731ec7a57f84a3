#pragma once
// One catalogued asset path. Images are drawn by code (lib/generated/) and
// reach QML through the "asset" image provider; other files (animations,
// pages) are resources under qrc:/assets/.
#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>

namespace zenvoro {

class AssetGenImage {
public:
    AssetGenImage() = default;
    explicit AssetGenImage(QString path) : _path(std::move(path)) {}

    const QString& path() const { return _path; }
    // Where a view loads it: "image://asset/<path>" for a drawn image,
    // "qrc:/assets/<rest>" for a bundled file.
    QUrl url() const;
    // True when a painter is registered for the path.
    bool isDrawn() const;
    // The picture at a size (its natural size when none is given); a null
    // image when the path is unknown (views show nothing).
    QImage image(QSize size = QSize()) const;
    // The picture at a width, the height following its aspect ratio.
    QImage imageAtWidth(int width) const;

    bool operator==(const AssetGenImage& o) const { return _path == o._path; }

private:
    QString _path;
};

} // namespace zenvoro
