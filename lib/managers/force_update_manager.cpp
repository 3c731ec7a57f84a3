#include "lib/managers/force_update_manager.h"
#include "lib/managers/analytics_manager.h"
#include "lib/platform/device_platform.h"
#include "lib/platform/host.h"
#include "lib/utils/cache_helper.h"
#include "runtime/log.h"

namespace zenvoro {

namespace {
std::unique_ptr<ForceUpdateManager>& holder()
{
    static std::unique_ptr<ForceUpdateManager> p;
    return p;
}

Task<QString> packageVersion()
{
    auto* d = platform<DeviceInfoPlatform>();
    if (!d)
        co_return QString();
    const PackageInfo info = co_await d->packageInfo();
    co_return info.version;
}
} // namespace

std::optional<QList<qint64>> VersionCompare::parse(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    t = t.section(QLatin1Char('+'), 0, 0);
    t = t.section(QLatin1Char('-'), 0, 0).trimmed();
    if (t.isEmpty())
        return std::nullopt;
    QList<qint64> parts;
    for (const QString& part : t.split(QLatin1Char('.'))) {
        if (part.isEmpty())
            return std::nullopt;
        for (QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        bool ok = false;
        const qint64 n = part.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        parts.append(n);
    }
    return parts;
}

int VersionCompare::compare(const QList<qint64>& a, const QList<qint64>& b)
{
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const qint64 x = i < a.size() ? a[i] : 0;
        const qint64 y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool VersionCompare::isBelow(const QString& a, const QString& b)
{
    const auto pa = parse(a);
    const auto pb = parse(b);
    return pa && pb && compare(*pa, *pb) < 0;
}

ForceUpdateManager::ForceUpdateManager() : _readInstalledVersion(&packageVersion) {}

ForceUpdateManager& ForceUpdateManager::instance()
{
    auto& p = holder();
    if (!p)
        p.reset(new ForceUpdateManager);
    return *p;
}

void ForceUpdateManager::resetForTests() { holder().reset(); }

bool ForceUpdateManager::consumeAppOpenSuppression()
{
    if (!_suppressNextAppOpen)
        return false;
    _suppressNextAppOpen = false;
    return true;
}

Task<void> ForceUpdateManager::reportUpdateCompletedIfAny()
{
    co_await bindTo(this);
    try {
        CacheHelper& store = CacheHelper::instance();
        const std::optional<QString> shown = store.updateGateShownVersion();
        if (!shown || shown->isEmpty())
            co_return;
        const QString installed = co_await _readInstalledVersion();
        if (installed.isEmpty() || installed == *shown)
            co_return;
        QVariantMap params;
        params.insert(QStringLiteral("platform"), QStringLiteral("ios"));
        params.insert(QStringLiteral("app_version"), installed);
        params.insert(QStringLiteral("previous_version"), *shown);
        params.insert(QStringLiteral("mode"), store.updateGateShownMode().value_or(QStringLiteral("unknown")));
        AnalyticsManager::sendAnalyticsEvent(QStringLiteral("update_completed"), params);
        store.remove(QStringLiteral("updateGateShownVersion"));
        store.remove(QStringLiteral("updateGateShownMode"));
    } catch (...) {
        log::d(QStringLiteral("[UpdateGate] update report failed: ") + describeException(std::current_exception()));
    }
}

} // namespace zenvoro
