#pragma once
// Tells the maker's cloud function which push token belongs to this install,
// with its language, country, time zone, opt-in state, app version and device
// model. Sends only when that record changed, when the last accepted
// registration is a day old, or when a caller forces it; always with an app
// attestation token. Never logs a token.
#include "runtime/http.h"
#include "runtime/stream.h"
#include "runtime/task.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

namespace zenvoro {

class PushTokenRegistrar : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kTimeoutMs = 8000;
    static constexpr qint64 kResendAfterSecs = 24 * 3600;

    static PushTokenRegistrar& instance();
    static void resetForTests();

    // Installs the token-refresh listener once, then registers ("app_open").
    Task<void> init();
    // One attempt; never fails. `reason` only names the attempt in diagnostics.
    Task<void> registerToken(QString reason, bool force = false,
                             std::optional<QString> previousToken = std::nullopt);

    // The record (null when no user id or no push token); previousToken only
    // when given and different from the token.
    Task<std::optional<QJsonObject>> buildPayload(std::optional<QString> previousToken);
    // Compact JSON of the record without previousToken, keys sorted.
    static QString signature(const QJsonObject& payload);

    // The stable identifier of this install: a random id made on first use and
    // kept in the local store (never a hardware or vendor id).
    static QString customerUserId();
    // The app's language: the picker's stored choice, else the device locale's
    // language, else the interface language.
    static QString activeLocale(const QString& deviceLocaleName);
    // The country of a locale name: the last part of exactly two letters after
    // the first (en_US -> US, zh_Hans_CN -> CN, sr_RS@latin -> RS); null otherwise.
    static std::optional<QString> deviceCountryCode(const QString& deviceLocaleName);
    // The device's locale name as the platform gives it ("en_US", "tr-TR").
    static QString deviceLocaleName();

    // The registration endpoint (<functions base>/registerPushToken); empty
    // when unconfigured or not https (http only on the loopback address).
    static QUrl endpoint();
    void setEndpointForTests(const QUrl& url) { _endpointOverride = url; }

    int attemptsSent() const { return _sent; }

private:
    PushTokenRegistrar() = default;
    HttpClient _client{QStringLiteral("[PushToken] ")};
    bool _listeningForRefresh = false;
    Subscription _refresh;
    std::optional<QUrl> _endpointOverride;
    int _sent = 0;
};

} // namespace zenvoro
