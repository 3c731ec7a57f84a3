/*
 * Turns a deep link or a tapped push into one pending request for the AR page and carries it out
 * once a navigator exists and the home screen is mounted. All entry points lead to _tryOpenAr,
 * which retries by timer.
 */
#include "lib/managers/deep_link_router.h"

#include "lib/managers/analytics_manager.h"
#include "lib/managers/app_manager.h"
#include "lib/routing/navigation_service.h"
#include "runtime/log.h"
#include "runtime/task.h"

namespace zenvoro {

namespace {
DeepLinkRouter* g_router = nullptr;
} // namespace

DeepLinkRouter& DeepLinkRouter::instance()
{
    if (!g_router)
        g_router = new DeepLinkRouter;
    return *g_router;
}

void DeepLinkRouter::resetForTests()
{
    delete g_router;
    g_router = nullptr;
}

void DeepLinkRouter::_onDeepLinkReceived(const QVariant& data)
{
    if (data.typeId() != QMetaType::QVariantMap)
        return;
    const QString value = data.toMap().value(QStringLiteral("deep_link_value")).toString().toLower();
    if (value != QLatin1String("ar") && value != QLatin1String("qibla-day"))
        return;
    // Only the first such link in the router's lifetime is logged; repeats still open the page.
    if (value == QLatin1String("qibla-day") && !_istiwaClickLogged) {
        _istiwaClickLogged = true;
        detach(AnalyticsManager::sendAnalyticsEvent(QStringLiteral("istiwa_onelink_click")), QStringLiteral("[DeepLink]"));
    }
    _pendingAr = true;
    _tryOpenAr(kRetries);
}

void DeepLinkRouter::openArFromPushNotification()
{
    _pendingAr = true;
    _tryOpenAr(kRetries);
}

void DeepLinkRouter::consumePendingArDeepLink()
{
    if (_pendingAr)
        _tryOpenAr(kRetries);
}

void DeepLinkRouter::_tryOpenAr(int retriesLeft)
{
    // Several retry chains may run at once; the first to succeed clears the flag, and the others
    // end here.
    if (!_pendingAr)
        return;
    AppManager& app = AppManager::instance();
    const bool hasContext = NavigationService::instance().hasNavigator();
    if (!hasContext || !app.isHomeMounted()) {
        // When the retries run out, after about 8 seconds (20 times 400 ms), the request stays
        // pending for consumePendingArDeepLink.
        if (retriesLeft > 0)
            Clock::instance().singleShot(this, kRetryMs, [this, retriesLeft] { _tryOpenAr(retriesLeft - 1); });
        return;
    }
    _pendingAr = false;
    app.suppressTutorialForDeeplink();
    if (app.currentIndex() != kArPage)
        detach(app.changeScreen(kArPage), QStringLiteral("[DeepLink] open AR"));
}

} // namespace zenvoro
