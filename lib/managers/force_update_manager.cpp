/*
 * Decides whether the installed version has to be updated, shows the gate page and reports what
 * comes of it. runSplashGate calls evaluate, which compares the installed version with two remote
 * minimums, and pushes the page through showGatePage; a force gate is awaited there, while a soft
 * one is parked in _softGate for softGateClosed. onGateShown sets flags that last as long as the
 * instance and stores the shown version in CacheHelper. reportUpdateCompletedIfAny later compares
 * that stored version with the installed one.
 */
#include "lib/managers/force_update_manager.h"
#include "lib/managers/analytics_manager.h"
#include "lib/managers/firebase/remote_config_helper.h"
#include "lib/platform/connectivity_platform.h"
#include "lib/platform/device_platform.h"
#include "lib/platform/links_platform.h"
#include "lib/routing/navigation_service.h"
#include "lib/utils/store_links.h"
#include "lib/platform/host.h"
#include "lib/utils/cache_helper.h"
#include "runtime/log.h"

namespace zenvoro {

namespace {
// A resettable pointer rather than a static object, so that resetForTests can drop the manager and
// instance() then builds a fresh one.
std::unique_ptr<ForceUpdateManager>& holder()
{
    static std::unique_ptr<ForceUpdateManager> p;
    return p;
}

Task<QString> packageVersion()
{
    // Without a device service the version is the empty text, which VersionCompare::parse rejects,
    // so evaluate finds no gate due.
    auto* d = platform<DeviceInfoPlatform>();
    if (!d)
        co_return QString();
    const PackageInfo info = co_await d->packageInfo();
    co_return info.version;
}

// Online unless every current connection kind is none or Bluetooth.
Task<bool> connectivityOnline()
{
    auto* c = platform<ConnectivityPlatform>();
    if (!c)
        co_return true;
    try {
        const ConnectivityKinds kinds = co_await c->checkConnectivity();
        for (ConnectivityKind k : kinds)
            if (k != ConnectivityKind::none && k != ConnectivityKind::bluetooth)
                co_return true;
        // Also reached with an empty list of kinds, which therefore counts as offline.
        co_return false;
    } catch (...) {
        co_return true;
    }
}
} // namespace

// Cuts the text at the first "+" and then at the first "-", so "3.4.0+112" gives the list 3, 4, 0.
// One bad part rejects the whole text: "3..4" has an empty part and "v3.4" a letter, and both give
// nullopt rather than a partial version.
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
        // toLongLong alone would let spaces through, as in "3. 4".
        for (QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        bool ok = false;
        const qint64 n = part.toLongLong(&ok);
        // A part made only of digits can still be too large for 64 bits.
        if (!ok)
            return std::nullopt;
        parts.append(n);
    }
    return parts;
}

int VersionCompare::compare(const QList<qint64>& a, const QList<qint64>& b)
{
    // Running to the longer length makes 3.4 equal to 3.4.0 and lower than 3.4.1. Parts compare as
    // numbers, so 3.10 is above 3.9.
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
    // False when either side fails to parse, so an empty or malformed remote minimum raises no
    // gate.
    return pa && pb && compare(*pa, *pb) < 0;
}

QString updateGateModeText(UpdateGateMode mode)
{
    switch (mode) {
    case UpdateGateMode::soft:
        return QStringLiteral("soft");
    case UpdateGateMode::force:
        return QStringLiteral("force");
    case UpdateGateMode::none:
        break;
    }
    return QStringLiteral("none");
}

QString updateGateReasonText(UpdateGateSkipReason reason)
{
    return reason == UpdateGateSkipReason::killSwitchOff ? QStringLiteral("kill_switch_off") : QStringLiteral("offline");
}

ForceUpdateManager::ForceUpdateManager()
    : _readInstalledVersion(&packageVersion),
      _checkOnline(&connectivityOnline),
      _remote{[](const QString& k) { return RemoteConfigHelper::instance().getBool(k); },
              [](const QString& k) { return RemoteConfigHelper::instance().getString(k); }}
{
}

// evaluate compares this text for equality only, so the soft gate's limit follows the calendar day
// and not 24 hours: shown at 23:50, it may be due again in a new run at 00:10.
QString ForceUpdateManager::_today() { return Clock::instance().now().date().toString(QStringLiteral("yyyy-MM-dd")); }

void ForceUpdateManager::_send(const QString& event, const QString& appVersion, const QList<QPair<QString, QVariant>>& own)
{
    // The platform and the version lead every event of the gate, then the
    // event's own parameters as it lists them, as the other funnels send.
    QList<QPair<QString, QVariant>> params{{QStringLiteral("platform"), QStringLiteral("ios")},
                                           {QStringLiteral("app_version"), appVersion}};
    params << own;
    AnalyticsManager::sendAnalyticsEventInOrder(event, params);
}

// Settles the mode first, then applies the kill switch, the connectivity check and, for a soft
// gate, the daily limit. This order keeps update_gate_skipped to cases where an update was called
// for, and spares the connectivity check when nothing would be shown.
Task<UpdateGateDecision> ForceUpdateManager::evaluate()
{
    co_await bindTo(this);
    QString installed;
    try {
        installed = co_await _readInstalledVersion();
    } catch (...) {
        log::d(QStringLiteral("[UpdateGate] installed version unreadable: ") + describeException(std::current_exception()));
        co_return UpdateGateDecision{};
    }
    const bool enabled = _remote.getBool(QStringLiteral("force_update_enabled"));
    const QString required = _remote.getString(QStringLiteral("min_required_version_ios"));
    const QString recommended = _remote.getString(QStringLiteral("min_recommended_version_ios"));

    UpdateGateMode mode = UpdateGateMode::none;
    // Required is tested first, so a version below both minimums gets the force gate. With
    // required 3.0 and recommended 3.5, version 2.9 is forced, 3.2 gets the soft gate and 3.5 gets
    // none.
    if (VersionCompare::isBelow(installed, required))
        mode = UpdateGateMode::force;
    else if (VersionCompare::isBelow(installed, recommended))
        mode = UpdateGateMode::soft;
    if (mode == UpdateGateMode::none)
        co_return UpdateGateDecision{UpdateGateMode::none, installed, {}, {}, std::nullopt};

    // The decision has mode none but carries a reason, which is how onResumedWhileGateOpen tells a
    // withheld gate from one that is not due. The event reports the mode that was held back.
    auto skipped = [&](UpdateGateSkipReason reason) {
        _send(QStringLiteral("update_gate_skipped"), installed,
              {{QStringLiteral("reason"), updateGateReasonText(reason)}, {QStringLiteral("mode"), updateGateModeText(mode)}});
        return UpdateGateDecision{UpdateGateMode::none, installed, required, recommended, reason};
    };
    if (!enabled)
        co_return skipped(UpdateGateSkipReason::killSwitchOff);
    bool online = true;
    try {
        online = co_await _checkOnline();
    } catch (...) {
        online = true;
    }
    if (!online)
        co_return skipped(UpdateGateSkipReason::offline);
    if (mode == UpdateGateMode::force)
        co_return UpdateGateDecision{mode, installed, required, recommended, std::nullopt};
    // The flag covers a run that goes past midnight, when the stored date alone would allow a
    // second showing. The date covers a restart on the same day.
    if (!_softShownThisRun && CacheHelper::instance().updateGateSoftShownDate() != _today())
        co_return UpdateGateDecision{mode, installed, required, recommended, std::nullopt};
    // The daily limit sets no skip reason and sends no event, so the result reads like no gate
    // being due.
    co_return UpdateGateDecision{UpdateGateMode::none, installed, {}, {}, std::nullopt};
}

void ForceUpdateManager::onGateShown(const UpdateGateDecision& decision)
{
    if (decision.mode == UpdateGateMode::none)
        return;
    CacheHelper& store = CacheHelper::instance();
    // Recorded on every soft showing, ahead of the repeat check below, so the stored date is that
    // of the latest one.
    if (decision.mode == UpdateGateMode::soft) {
        _softShownThisRun = true;
        store.setUpdateGateSoftShownDate(_today());
    }
    // A repeated showing of the same mode, such as a force page that runSplashGate pushes again,
    // stops here and sends no second event.
    if (_shownModes.contains(decision.mode))
        return;
    _shownModes.insert(decision.mode);
    if (decision.mode == UpdateGateMode::soft)
        _send(QStringLiteral("soft_update_shown"), decision.installedVersion, {{QStringLiteral("min_recommended"), decision.minRecommended}});
    else
        _send(QStringLiteral("force_update_shown"), decision.installedVersion, {{QStringLiteral("min_required"), decision.minRequired}});
    store.setUpdateGateShownVersion(decision.installedVersion);
    store.setUpdateGateShownMode(updateGateModeText(decision.mode));
}

void ForceUpdateManager::onPostponed(const UpdateGateDecision& decision, const QString& dismissMethod)
{
    _send(QStringLiteral("update_postponed"), decision.installedVersion,
          {{QStringLiteral("mode"), updateGateModeText(decision.mode)}, {QStringLiteral("dismiss_method"), dismissMethod}});
}

Task<std::optional<UpdateGateResult>> ForceUpdateManager::onResumedWhileGateOpen(const UpdateGateDecision& decision)
{
    co_await bindTo(this);
    // Only a soft gate closes because the store button was used; a force gate has to go through
    // evaluate again.
    if (decision.mode == UpdateGateMode::soft && _storeOpened) {
        _suppressNextAppOpen = true;
        co_return UpdateGateResult::ctaReturned;
    }
    const UpdateGateDecision again = co_await evaluate();
    // A skip reason keeps the page open. If the device goes offline under a force gate, evaluate
    // returns none with reason offline, and closing on that would let the splash go on without the
    // update.
    if (again.mode == UpdateGateMode::none && !again.skipReason)
        co_return UpdateGateResult::cleared;
    co_return std::nullopt;
}

Task<bool> ForceUpdateManager::openStore(const UpdateGateDecision& decision)
{
    co_await bindTo(this);
    const QString mode = updateGateModeText(decision.mode);
    _send(QStringLiteral("update_cta_clicked"), decision.installedVersion, {{QStringLiteral("mode"), mode}});
    // Set before the first link is awaited, so a resume that arrives while a link is still opening
    // already sees it.
    _storeOpened = true;
    auto* links = platform<LinksPlatform>();
    // A link that returns false or throws gives way to the next one. The failure event goes out
    // once, after the whole list, or at once when there is no links service.
    for (const QUrl& url : StoreLinks::all()) {
        if (!links)
            break;
        try {
            if (co_await links->openUrl(url))
                co_return true;
        } catch (...) {
            log::d(QStringLiteral("[UpdateGate] store link failed: ") + describeException(std::current_exception()));
        }
    }
    _send(QStringLiteral("update_store_open_failed"), decision.installedVersion, {{QStringLiteral("mode"), mode}});
    co_return false;
}

Task<UpdateGateResult> ForceUpdateManager::showGatePage(const UpdateGateDecision& decision)
{
    if (decision.mode == UpdateGateMode::none)
        co_return UpdateGateResult::cleared;
    RouteSettings settings;
    settings.name = QString::fromLatin1(NavigationRoute::updateGate);
    settings.arguments = QVariant::fromValue(decision);
    const QVariant result = co_await NavigationService::instance().push(settings);
    // A page closed without a value counts as cleared. Otherwise the number is the enum's
    // position: 0 cleared, 1 ctaReturned, 2 postponed.
    if (result.canConvert<int>() && result.isValid())
        co_return UpdateGateResult(result.toInt());
    co_return UpdateGateResult::cleared;
}

Task<void> ForceUpdateManager::runSplashGate()
{
    co_await bindTo(this);
    UpdateGateDecision decision;
    try {
        decision = co_await evaluate();
    } catch (const TaskCancelled&) {
        // Cancellation has to reach whoever awaits this task; the handler below would turn it into
        // a normal end.
        throw;
    } catch (...) {
        log::d(QStringLiteral("[UpdateGate] evaluation failed: ") + describeException(std::current_exception()));
        co_return;
    }
    if (decision.mode == UpdateGateMode::force) {
        // Only a cleared page lets the splash go on.
        for (;;) {
            // Any other result, such as ctaReturned, pushes the page again with the same decision,
            // as evaluate is not rerun here.
            const UpdateGateResult result = co_await showGatePage(decision);
            if (result == UpdateGateResult::cleared)
                break;
        }
    } else if (decision.mode == UpdateGateMode::soft) {
        _softGate = showGatePage(decision);
    }
}

Task<void> ForceUpdateManager::softGateClosed()
{
    co_await bindTo(this);
    // Emptying the member before the wait means the task is awaited once; a second call finds
    // nothing and returns.
    if (auto gate = std::exchange(_softGate, std::nullopt))
        co_await *gate;
}

ForceUpdateManager& ForceUpdateManager::instance()
{
    auto& p = holder();
    // Plain new, because make_unique cannot reach the private constructor.
    if (!p)
        p.reset(new ForceUpdateManager);
    return *p;
}

void ForceUpdateManager::resetForTests() { holder().reset(); }

// Clears the flag as it reads it, so setting it several times before a read still holds back one
// ad.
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
        // Unreadable, or still the version the gate was shown for: the stored values stay for a
        // later call. With 3.3.0 stored and 3.4.0 installed, the event goes out with
        // previous_version 3.3.0.
        if (installed.isEmpty() || installed == *shown)
            co_return;
        _send(QStringLiteral("update_completed"), installed,
              {{QStringLiteral("previous_version"), *shown},
               {QStringLiteral("mode"), store.updateGateShownMode().value_or(QStringLiteral("unknown"))}});
        // Removed only after the event is sent, so one update is reported once and an earlier
        // exception leaves the values for another try.
        store.remove(QStringLiteral("updateGateShownVersion"));
        store.remove(QStringLiteral("updateGateShownMode"));
    } catch (...) {
        log::d(QStringLiteral("[UpdateGate] update report failed: ") + describeException(std::current_exception()));
    }
}

} // namespace zenvoro
