/*
 * Runs the sun-shadow guide and the share-success page: analytics events, the place and time
 * labels, and the sharing and saving of a poster. The success controller copies the time and the
 * preview photo when it is built, start() later fills in the place label, and share and save each
 * render a new poster from content(). Navigation, toasts and position come through a host, the
 * controller's own if set and otherwise the one in IstiwaPages. The captured photo is uploaded
 * only after a completed share.
 */
#include "lib/ui/pages/istiwa_page_controllers.h"

#include "lib/generated/translations.h"
#include "lib/managers/analytics_manager.h"
#include "lib/managers/istiwa_capture_service.h"
#include "lib/managers/istiwa_event_record_service.h"
#include "lib/managers/istiwa_location_label.h"
#include "lib/managers/language_manager.h"
#include "lib/platform/host.h"
#include "lib/platform/share_platform.h"
#include "lib/utils/cache_helper.h"
#include "runtime/clock.h"
#include "runtime/log.h"

namespace zenvoro {

namespace {

const QString kTag = QStringLiteral("[Istiwa] ");

SharedFile posterFile(const QByteArray& png)
{
    SharedFile f;
    f.bytes = png;
    f.mimeType = QStringLiteral("image/png");
    f.fileName = QStringLiteral("zenvoro-qibla-day.png");
    return f;
}

// A function-local static is built on first use, so no caller depends on static initialisation
// order. It holds one photo, and set() replaces it.
QByteArray& preview()
{
    static QByteArray bytes;
    return bytes;
}

IstiwaPageHost* g_pages = nullptr;

} // namespace

void IstiwaPages::setHost(IstiwaPageHost* host) { g_pages = host; }
IstiwaPageHost* IstiwaPages::host() { return g_pages; }

QByteArray IstiwaPreview::bytes() { return preview(); }
void IstiwaPreview::set(const QByteArray& png) { preview() = png; }

void IstiwaGuideController::opened() { detach(AnalyticsManager::sendAnalyticsEvent(QStringLiteral("istiwa_guide_view")), kTag); }

void IstiwaGuideController::back()
{
    if (IstiwaPageHost* h = _host ? _host : IstiwaPages::host())
        h->pop();
}

// Time and photo are fixed here, so a later IstiwaPreview::set() doesn't change a page already
// built; photo is a CONSTANT property and relies on that.
IstiwaShareSuccessController::IstiwaShareSuccessController(QObject* parent)
    : QObject(parent), _openedAt(Clock::instance().now()), _photo(IstiwaPreview::bytes())
{
}

QString IstiwaShareSuccessController::dateTimeLabel() const
{
    return IstiwaDateLabel::format(_openedAt, LanguageManager::currentLanguage());
}

void IstiwaShareSuccessController::toast(const QString& text) const
{
    if (host())
        host()->showToast(text);
    else
        log::console(kTag + text);
}

bool IstiwaShareSuccessController::dark() const { return host() && host()->darkMode(); }

IstiwaShareContent IstiwaShareSuccessController::content() const
{
    IstiwaShareContent c;
    c.locationLabel = _placeLabel;
    // Inside a QObject subclass a bare tr would find QObject::tr, so the namespace is spelled out.
    c.badge = zenvoro::tr(QStringLiteral("istiwaEventBadge"));
    c.dateTimeLabel = dateTimeLabel();
    c.headline = zenvoro::tr(QStringLiteral("istiwaShareCardHeadline"));
    c.verified = zenvoro::tr(QStringLiteral("istiwaVerifiedAlignment"));
    c.brandName = QStringLiteral("Zenvoro");
    c.photo = _photo;
    return c;
}

void IstiwaShareSuccessController::start()
{
    detach(AnalyticsManager::sendAnalyticsEvent(QStringLiteral("istiwa_success_shown")), kTag);
    detach(_resolveLocation(), kTag);
}

Task<void> IstiwaShareSuccessController::_resolveLocation()
{
    co_await bindTo(this);
    // Before a fix the position is the Kaaba stand-in, not the user's place.
    const auto position = host() ? host()->fixedPosition() : std::nullopt;
    // No host counts as no fix: the label stays empty and no lookup runs.
    if (!position)
        co_return;
    const QString label = co_await IstiwaLocationLabel::resolve(position->first, position->second);
    _placeLabel = label;
    emit changed();
}

void IstiwaShareSuccessController::share() { detach(shareNow(), kTag); }
void IstiwaShareSuccessController::download() { detach(downloadNow(), kTag); }
void IstiwaShareSuccessController::returnToDashboard()
{
    if (host())
        host()->pop();
}

Task<void> IstiwaShareSuccessController::shareNow()
{
    co_await bindTo(this);
    // No await lies between this check and setting the flag, so a second tap while the sheet is
    // open stops here.
    if (_busy)
        co_return;
    _busy = true;
    emit changed();
    const QByteArray poster = IstiwaSharePosterCard(content()).renderPng();
    auto* sheet = platform<SharePlatform>();
    // Starts as Unavailable so that an empty poster or a platform without a share sheet ends in
    // the failure toast.
    ShareResult result = ShareResult::Unavailable;
    if (!poster.isEmpty() && sheet) {
        QList<SharedFile> files;
        files.append(posterFile(poster));
        const QString caption = zenvoro::tr(QStringLiteral("istiwaShareCaption"));
        result = co_await sheet->share(files, caption);
    }
    _busy = false;
    emit changed();
    if (result == ShareResult::Unavailable) {
        toast(zenvoro::tr(QStringLiteral("actionFailed")));
        co_return;
    }
    if (result != ShareResult::Completed)
        co_return; // a dismissed sheet is not a share
    detach(AnalyticsManager::sendAnalyticsEvent(QStringLiteral("istiwa_share_tap")), kTag);
    // Recorded before the upload, so the share counts even when the upload returns no path.
    IstiwaEventRecordService::markShared();
    // The photo leaves the device only now, after the user chose to share.
    if (!_photo.isEmpty() && !CacheHelper::instance().hasUploadedIstiwaCapture()) {
        // Uploads the captured photo, not the poster. The record gets a path only when the upload
        // returns one.
        const std::optional<QString> path = co_await IstiwaCaptureService::upload(_photo);
        if (path)
            IstiwaEventRecordService::setCapturePhotoPath(*path);
    }
}

Task<void> IstiwaShareSuccessController::downloadNow()
{
    co_await bindTo(this);
    const QByteArray poster = IstiwaSharePosterCard(content()).renderPng();
    auto* sheet = platform<SharePlatform>();
    // Stays false with an empty poster or no share platform, which selects the failure text below.
    bool saved = false;
    if (!poster.isEmpty() && sheet) {
        const SharedFile file = posterFile(poster);
        saved = co_await sheet->saveImage(file);
    }
    toast(zenvoro::tr(saved ? QStringLiteral("istiwaDownloadImageSuccess") : QStringLiteral("actionFailed")));
}

} // namespace zenvoro
