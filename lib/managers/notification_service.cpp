/*
 * Turns push messages into analytics events and, for one type, into a page change. init() first
 * deals with the message that started the app, then attaches the listeners for later ones, and
 * last starts the opt-in tracking and the token registration. A cold start goes through claimOpen
 * once for both its event and its routing; a warm tap reaches two separate listeners, and only the
 * analytics one claims the message. The last claimed id lives in CacheHelper, so both paths share
 * it.
 */
#include "lib/managers/notification_service.h"
#include "lib/managers/analytics_manager.h"
#include "lib/managers/push_optin_manager.h"
#include "lib/managers/push_token_registrar.h"
#include "lib/platform/host.h"
#include "lib/utils/cache_helper.h"
#include "runtime/log.h"

#include <QPointer>

namespace zenvoro {

namespace {
const QString kTag = QStringLiteral("[Push] ");

std::unique_ptr<NotificationService>& holder()
{
    static std::unique_ptr<NotificationService> p;
    return p;
}

// A missing and an empty campaign are treated alike: the events then carry no push_campaign
// parameter at all.
std::optional<QString> campaignOf(const PushMessage& m)
{
    const QString c = m.data.value(QStringLiteral("push_campaign"));
    return c.isEmpty() ? std::nullopt : std::optional<QString>(c);
}
} // namespace

NotificationService& NotificationService::instance()
{
    auto& p = holder();
    // The constructor is private, so std::make_unique could not call it.
    if (!p)
        p.reset(new NotificationService);
    return *p;
}

void NotificationService::resetForTests() { holder().reset(); }

QString NotificationService::openRecencyParam()
{
    return CacheHelper::instance().openRecency().value_or(QStringLiteral("unknown"));
}

QString NotificationService::notificationType(const PushMessage& m)
{
    const QString type = m.data.value(QStringLiteral("type"));
    if (!type.isEmpty())
        return type;
    if (m.data.value(QStringLiteral("showOffer")) == QLatin1String("1"))
        return QStringLiteral("promo");
    return QStringLiteral("general");
}

// The ids A, A, B, A answer true, false, true, true, because B replaces A in the store. A message
// without an id cannot be compared and counts each time.
bool NotificationService::claimOpen(const PushMessage& m)
{
    if (m.messageId.isEmpty())
        return true;
    CacheHelper& store = CacheHelper::instance();
    if (store.lastPushOpenMessageId() == m.messageId)
        return false;
    store.setLastPushOpenMessageId(m.messageId);
    return true;
}

void NotificationService::_sendOpen(const PushMessage& m, const QString& openType)
{
    QList<QPair<QString, QVariant>> p{{QStringLiteral("notification_type"), notificationType(m)},
                                      {QStringLiteral("open_type"), openType}};
    if (const auto c = campaignOf(m))
        p.append({QStringLiteral("push_campaign"), *c});
    p.append({QStringLiteral("open_recency"), openRecencyParam()});
    detach(AnalyticsManager::sendAnalyticsEventInOrder(QStringLiteral("push_open"), p), kTag + QStringLiteral("push_open"));
}

// Receipts do not go through claimOpen, so a message counted here can still be counted as opened
// when it is tapped.
void NotificationService::onForegroundMessage(const PushMessage& m)
{
    QList<QPair<QString, QVariant>> p{{QStringLiteral("notification_type"), notificationType(m)}};
    if (const auto c = campaignOf(m))
        p.append({QStringLiteral("push_campaign"), *c});
    p.append({QStringLiteral("open_recency"), openRecencyParam()});
    detach(AnalyticsManager::sendAnalyticsEventInOrder(QStringLiteral("push_receive_fg"), p),
           kTag + QStringLiteral("push_receive_fg"));
}

void NotificationService::onNotificationTapped(const PushMessage& m)
{
    if (!claimOpen(m))
        return;
    _sendOpen(m, QStringLiteral("warm"));
}

// Makes no claim of its own, so a repeated warm tap still opens the page although its event is
// dropped. Without a route target the tap leads nowhere.
void NotificationService::handleDeepLinkTap(const PushMessage& m)
{
    if (notificationType(m) == QLatin1String("istiwa_reminder") && _routeTarget)
        _routeTarget->openArFromPushNotification();
}

void NotificationService::onBackgroundMessage(const PushMessage& m)
{
    log::console(QStringLiteral("Handling a background message: ") + m.messageId);
}

Task<void> NotificationService::init()
{
    co_await bindTo(this);
    // Leaves before _initialized is set: without push messaging the property stays false and no
    // token registration starts.
    auto* push = platform<PushMessagingPlatform>();
    if (!push) {
        log::d(kTag + QStringLiteral("no push messaging on this device"));
        co_return;
    }
    // The listeners below hold this guarded pointer instead of the bare one, since resetForTests()
    // can destroy the service.
    QPointer<NotificationService> self(this);

    // 1. The message whose tap started the app.
    try {
        const std::optional<PushMessage> initial = co_await push->initialMessage();
        // A message already claimed is neither counted nor routed again here.
        if (initial && claimOpen(*initial)) {
            _sendOpen(*initial, QStringLiteral("cold"));
            handleDeepLinkTap(*initial);
        }
    } catch (...) {
        log::d(kTag + QStringLiteral("cold-start message: ") + describeException(std::current_exception()));
    }
    // 2-5. Background handler, foreground messages, then both tap listeners
    // (analytics first, then routing).
    try {
        push->setBackgroundHandler(&NotificationService::onBackgroundMessage);
        _foreground = push->foregroundMessages().listen([self](const PushMessage& m) {
            if (self)
                self->onForegroundMessage(m);
        });
        // The stream is listened to twice on purpose of separation: the claim in the first handler
        // cannot keep the second from routing.
        _tapAnalytics = push->openedMessages().listen([self](const PushMessage& m) {
            if (self)
                self->onNotificationTapped(m);
        });
        _tapDeepLink = push->openedMessages().listen([self](const PushMessage& m) {
            if (self)
                self->handleDeepLinkTap(m);
        });
    } catch (...) {
        log::d(kTag + QStringLiteral("listeners: ") + describeException(std::current_exception()));
    }
    // 6. No alert, badge or sound while the app is in front.
    try {
        co_await push->setForegroundPresentationOptions(false, false, false);
    } catch (...) {
        log::d(kTag + QStringLiteral("presentation options: ") + describeException(std::current_exception()));
    }
    // 7. Opt-in tracking.
    try {
        co_await PushOptinManager::instance().init();
    } catch (...) {
        log::d(kTag + QStringLiteral("opt-in tracking: ") + describeException(std::current_exception()));
    }
    // 8. Token registration, not awaited.
    detach(PushTokenRegistrar::instance().init(), kTag + QStringLiteral("token registration"));
    // Reached even when steps above failed and were logged, so true means that the wiring has run,
    // not that each part of it works.
    _initialized = true;
    emit changed();
}

} // namespace zenvoro
