#pragma once
// Opens the AR page (main-screen page 4) for an attribution deep link whose
// value is "ar" or "qibla-day" (any case) or for a tapped sun-shadow reminder
// push. Such a request often comes before the main screen exists: it stays
// pending and is tried again every 400 ms, at most 20 more times, and in any
// case when the main screen reports that it is mounted. Only these values
// are acted on; every other link changes nothing.
#include "runtime/clock.h"

#include <QObject>
#include <QVariant>

namespace zenvoro {

class DeepLinkRouter : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kRetryMs = 400;
    static constexpr int kRetries = 20;
    static constexpr int kArPage = 4;

    static DeepLinkRouter& instance();
    static void resetForTests();

    // The attribution SDK's deep link (a map with at least "deep_link_value").
    void _onDeepLinkReceived(const QVariant& data);
    // A tapped push that asks for the AR page.
    void openArFromPushNotification();
    // The main screen has just mounted.
    void consumePendingArDeepLink();

    bool pendingAr() const { return _pendingAr; }
    bool istiwaClickLogged() const { return _istiwaClickLogged; }

private:
    DeepLinkRouter() = default;
    void _tryOpenAr(int retriesLeft);

    bool _pendingAr = false;
    bool _istiwaClickLogged = false;
};

} // namespace zenvoro
