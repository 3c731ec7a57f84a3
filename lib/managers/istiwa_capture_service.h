#pragma once
// The verification photo: the camera picture scaled to 480 pixels wide and
// encoded as PNG, and its upload to the backend's object storage. The photo
// may show people or a home, so it leaves the device only when the user shares
// the result.
#include "runtime/task.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

namespace zenvoro {

// What can hand over the camera picture alone, without any overlay.
class CapturePictureSource {
public:
    virtual ~CapturePictureSource() = default;
    // The current picture, or nothing when none has been drawn yet.
    virtual std::optional<QImage> capturePicture() = 0;
};

class IstiwaCaptureService {
public:
    IstiwaCaptureService() = delete;

    static constexpr int kWidth = 480;
    static constexpr int kLookups = 6;

    // PNG bytes of the source's picture 480 pixels wide; when the source has
    // no picture yet it is asked again after each of the next frames, six
    // times in all. Nothing on failure.
    static Task<std::optional<QByteArray>> captureAndResize(CapturePictureSource* source);
    // The picture scaled to 480 x round(h x 480 / w) and encoded; empty on failure.
    static QByteArray scaleToPng(const QImage& picture);

    // Uploads PNG bytes; the storage path, or nothing (not configured, refused,
    // failed, timed out).
    static Task<std::optional<QString>> upload(QByteArray png);
    // "istiwa_captures/<device>/<µs>_<n>.png"; an unusable device id is "unknown".
    static QString objectPath(const std::optional<QString>& deviceId, qint64 microsSinceEpoch, int random);

    static constexpr qint64 kUploadTimeoutMs = 20000;
};

} // namespace zenvoro
