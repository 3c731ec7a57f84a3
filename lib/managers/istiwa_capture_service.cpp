/*
 * Turns a camera picture into a small PNG and stores it through the Firebase Storage REST
 * interface. captureAndResize asks the source frame by frame until it has a picture and hands that
 * to scaleToPng; upload names the object with objectPath and posts the bytes. The two halves share
 * no state, so the caller carries the bytes from one to the other. Ordinary failures come back as
 * an empty result, while cancellation is passed on to the caller.
 */
#include "lib/managers/istiwa_capture_service.h"

#include "lib/core/env/firebase_options.h"
#include "lib/managers/firebase/firestore_service.h"
#include "lib/platform/cloud_platform.h"
#include "lib/platform/host.h"
#include "lib/utils/app_info_manager.h"
#include "lib/utils/cache_helper.h"
#include "runtime/clock.h"
#include "runtime/frame.h"
#include "runtime/http.h"
#include "runtime/log.h"

#include <QBuffer>
#include <QPainter>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <cmath>

namespace zenvoro {

namespace {

const QString kTag = QStringLiteral("[Istiwa] ");
const QString kDefaultStorageBase = QStringLiteral("https://firebasestorage.googleapis.com");

// Without a cloud platform, or when its base address is empty, the public Firebase Storage host is
// used.
QString storageBase()
{
    if (auto* cloud = platform<CloudPlatform>()) {
        const QString b = cloud->objectStorageBaseUrl();
        if (!b.isEmpty())
            return b;
    }
    return kDefaultStorageBase;
}

// Lets a coroutine wait for a frame: the post-frame callback completes the task that is awaited
// here.
Task<void> afterNextFrame()
{
    Completer<bool> done;
    FrameScheduler::instance().addPostFrameCallback([done]() mutable { done.complete(true); });
    co_await done.task();
}

} // namespace

// The height follows from the aspect ratio: 1080 x 1920 gives 1920 * 480 / 1080 = 853.3, so 853. A
// very flat picture such as 4000 x 1 rounds to height 0 and yields no bytes.
QByteArray IstiwaCaptureService::scaleToPng(const QImage& picture)
{
    if (picture.isNull() || picture.width() <= 0)
        return {};
    const int height = int(std::lround(double(picture.height()) * kWidth / picture.width()));
    if (height <= 0)
        return {};
    QImage scaled(kWidth, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, which would show through transparent parts of the
    // picture.
    scaled.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is saved.
        QPainter p(&scaled);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(0, 0, kWidth, height), picture);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!scaled.save(&buffer, "PNG"))
        return {};
    return bytes;
}

// The source is not owned and must stay alive across the frame waits. A null source gives nothing;
// a picture that fails to encode also gives nothing, without another lookup.
Task<std::optional<QByteArray>> IstiwaCaptureService::captureAndResize(CapturePictureSource* source)
{
    try {
        for (int i = 0; i < kLookups && source; ++i) {
            if (std::optional<QImage> picture = source->capturePicture(); picture && !picture->isNull()) {
                QByteArray png = scaleToPng(*picture);
                if (png.isEmpty())
                    co_return std::nullopt;
                co_return png;
            }
            // No wait follows the last lookup, so six lookups take five waits at most.
            if (i + 1 < kLookups)
                co_await afterNextFrame();
        }
    } catch (const TaskCancelled&) {
        // Cancellation must get past the catch-all below, or a cancelled caller would carry on as
        // if the capture had merely failed.
        throw;
    } catch (...) {
        log::d(kTag + QStringLiteral("capture failed: ") + describeException(std::current_exception()));
    }
    co_return std::nullopt;
}

QString IstiwaCaptureService::objectPath(const std::optional<QString>& deviceId, qint64 micros, int random)
{
    const QString device = (deviceId && !deviceId->isEmpty() && FirestoreService::isValidDocumentId(*deviceId))
                               ? *deviceId
                               : QStringLiteral("unknown");
    return QStringLiteral("istiwa_captures/%1/%2_%3.png").arg(device).arg(micros).arg(random);
}

Task<std::optional<QString>> IstiwaCaptureService::upload(QByteArray png)
{
    try {
        const QString bucket = DefaultFirebaseOptions::currentPlatform().storageBucket;
        if (bucket.isEmpty()) {
            log::d(kTag + QStringLiteral("no storage bucket configured; capture not uploaded"));
            co_return std::nullopt;
        }
        std::optional<QString> deviceId;
        try {
            // A failed lookup leaves the id unset, so the photo goes under "unknown" instead of
            // being lost.
            deviceId = co_await AppInfoManager::instance().getDeviceId();
        } catch (const TaskCancelled&) {
            throw;
        } catch (...) {
        }
        // The clock is read in milliseconds, so the last three digits are 0; the random number
        // from 0 to 99999 helps to tell apart uploads of the same millisecond.
        const qint64 micros = Clock::instance().now().toMSecsSinceEpoch() * 1000;
        const QString path = objectPath(deviceId, micros, int(QRandomGenerator::global()->bounded(100000)));

        QUrl url(storageBase());
        QString base = url.path();
        // A base path of "/emu/" becomes "/emu", which keeps a double slash out of the final path.
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        url.setPath(base + QStringLiteral("/v0/b/") + QString::fromLatin1(QUrl::toPercentEncoding(bucket)) + QStringLiteral("/o"),
                    QUrl::TolerantMode);
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("uploadType"), QStringLiteral("media"));
        // QUrlQuery expects items that are already percent-encoded; the slashes of the object name
        // become %2F.
        query.addQueryItem(QStringLiteral("name"), QString::fromLatin1(QUrl::toPercentEncoding(path)));
        url.setQuery(query);

        HttpHeaders headers{{QByteArray("Content-Type"), QByteArray("image/png")}};
        if (auto* cloud = platform<CloudPlatform>()) {
            try {
                const std::optional<QString> token = co_await timeout(cloud->appCheckToken(), 5000);
                if (token && !token->isEmpty())
                    headers.append({QByteArray("X-Firebase-AppCheck"), token->toUtf8()});
            } catch (const TaskCancelled&) {
                throw;
            } catch (...) {
                // The upload goes without attestation; the storage rules decide.
            }
        }
        HttpClient http(kTag);
        const HttpResponse r = co_await http.post(url, png, headers, kUploadTimeoutMs);
        if (!r.ok()) {
            log::d(kTag + QStringLiteral("capture upload failed (status %1)").arg(r.status));
            co_return std::nullopt;
        }
        // Set only after a successful response, so a refused or failed upload does not count as
        // done.
        CacheHelper::instance().setIstiwaCaptureUploaded();
        co_return path;
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        log::d(kTag + QStringLiteral("capture upload failed: ") + describeException(std::current_exception()));
        co_return std::nullopt;
    }
}

} // namespace zenvoro
