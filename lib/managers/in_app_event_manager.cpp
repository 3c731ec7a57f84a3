/*
 * Decides whether an in-app event may be offered and tracks the single modal that shows it. The
 * model is built from remote config, cached, and read by two entry points: maybeShowOnAppOpen,
 * which goes through _attemptShow with caps and retries, and openFromButton, which checks only
 * that the event is displayable. Both end in show, whose task completes when modalClosed is
 * called. The surroundings must be installed before the automatic offer and the modal maker before
 * a modal can open. changed() reports a replaced model, a passed schedule point, and the modal
 * opening or closing.
 */
#include "lib/managers/in_app_event_manager.h"
#include "lib/managers/analytics_manager.h"
#include "lib/managers/firebase/remote_config_helper.h"
#include "lib/utils/cache_helper.h"
#include "runtime/log.h"

#include <QRegularExpression>

namespace zenvoro {

namespace {
const QString kTag = QStringLiteral("[InAppEvent] ");

// The unique_ptr lives in a function static, so resetForTests can destroy the manager and the next
// instance() call builds a new one.
std::unique_ptr<InAppEventManager>& holder()
{
    static std::unique_ptr<InAppEventManager> p;
    return p;
}

bool showable(InAppEventState s)
{
    return s == InAppEventState::teaser || s == InAppEventState::countdown || s == InAppEventState::live;
}
} // namespace

InAppEventManager& InAppEventManager::instance()
{
    auto& p = holder();
    if (!p)
        p.reset(new InAppEventManager);
    return *p;
}

void InAppEventManager::resetForTests() { holder().reset(); }

QObject* InAppEventManager::modal() const { return _modal.data(); }

InAppEventModel InAppEventManager::getEventModel()
{
    if (_cached)
        return *_cached;
    return createEventModel();
}

InAppEventModel InAppEventManager::createEventModel()
{
    // The first model is built while a view reads it: telling that view the
    // value changed in the middle of its read is a binding loop. Only a model
    // that replaces one already read is news.
    const bool replacing = _cached.has_value();
    try {
        const RemoteConfigHelper& remote = RemoteConfigHelper::instance();
        const InAppEventModel fromRemote = InAppEventModel::fromRemote(remote.getString(QStringLiteral("in_app_event_meta")),
                                                                       remote.getString(QStringLiteral("in_app_event_content")));
        // A remote event that is switched off or has no id gives way to the built-in event, not to
        // no event. The disabled model is used only when building throws.
        _cached = (fromRemote.enabled && !fromRemote.eventId.isEmpty()) ? fromRemote : InAppEventModel::builtIn();
        // The model can be rebuilt many times in a run; the flag keeps a bad config from being
        // reported on each rebuild.
        if (fromRemote.parseFailed && !_parseFailReported) {
            _parseFailReported = true;
            detach(AnalyticsManager::sendAnalyticsEvent(QStringLiteral("iae_config_parse_fail")), kTag);
        }
    } catch (...) {
        log::d(kTag + QStringLiteral("event not built: ") + describeException(std::current_exception()));
        _cached = InAppEventModel::disabled();
    }
    _followSchedule();
    if (replacing)
        emit changed();
    return *_cached;
}

// Whether the event can be shown changes at its schedule points without any
// other news: the views that show the event button hear of each point as it
// passes, so the button leaves when the event ends.
void InAppEventManager::_followSchedule()
{
    // Drops the point armed for an earlier model, which would otherwise still fire when the new
    // model has no point ahead.
    _schedulePoint.cancel();
    if (!_cached)
        return;
    const QDateTime now = Clock::instance().nowUtc();
    std::optional<QDateTime> next;
    // Picks the earliest point still ahead. At 10:00, with a teaser at 09:00, a countdown at 12:00
    // and live at 15:00, it picks 12:00; unset points are skipped.
    for (const std::optional<QDateTime>& point : {_cached->teaserStart, _cached->countdownStart, _cached->liveStart, _cached->eventEnd})
        if (point && *point > now && (!next || *point < *next))
            next = point;
    if (!next)
        return;
    // The extra millisecond lands the timer just past the point, so the next search no longer
    // counts it as ahead: a point 2500 ms away is waited for 2501 ms.
    _schedulePoint.start(now.msecsTo(*next) + 1, [this] {
        _followSchedule();
        emit changed();
    });
}

bool InAppEventManager::markModalShownOncePerSession()
{
    if (_modalShownThisRun)
        return false;
    _modalShownThisRun = true;
    return true;
}

QString InAppEventManager::countryCodeOf(const QString& localeName)
{
    // The region is the last part of exactly two letters after the language
    // (a script such as "Hans" and a modifier such as "@latin" are skipped).
    const QString name = localeName.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    const QStringList parts = name.split(QRegularExpression(QStringLiteral("[_-]")));
    // Searches from the end and stops before index 0, so a bare language such as "my" is not taken
    // for a country. "en_US.UTF-8" is first cut to "en_US", then gives US.
    for (qsizetype i = parts.size() - 1; i >= 1; --i) {
        const QString p = parts[i].trimmed().toUpper();
        // isLetter also accepts letters outside ASCII, hence the extra bound of 128.
        if (p.size() == 2 && p[0].isLetter() && p[1].isLetter() && p[0].unicode() < 128 && p[1].unicode() < 128)
            return p;
    }
    return {};
}

bool InAppEventManager::_isEligible(const InAppEventModel& model)
{
    QString country;
    try {
        country = countryCodeOf(_surroundings ? _surroundings->localeName() : QString());
    } catch (...) {
        country.clear();
    }
    // An unknown region is let through, even when the model lists countries. This also covers
    // missing surroundings and a locale lookup that throws.
    if (country.isEmpty())
        return true;
    // Exclusion is tested first, so a country on both lists is refused. An empty allow list admits
    // every country not excluded.
    if (model.excludedCountries.contains(country))
        return false;
    return model.countries.isEmpty() || model.countries.contains(country);
}

bool InAppEventManager::_frequencyAllows(const InAppEventModel& model)
{
    const QString ns = model.freqNamespaceFor(model.computeState(Clock::instance().nowUtc()));
    CacheHelper& store = CacheHelper::instance();
    if (store.isIaeDismissed(ns))
        return false;
    // A maximum of 0 or less is treated as 1, so such a model can still be offered once.
    if (store.getIaeImpressionCount(ns) >= std::max(1, model.maxImpressions))
        return false;
    if (model.minIntervalHours <= 0)
        return true;
    const std::optional<QDateTime> last = store.getIaeLastShown(ns);
    const QDateTime now = Clock::instance().now();
    // A time in the future (the clock went back) counts as absent.
    if (!last || *last > now)
        return true;
    // Whole hours only, as the division drops the rest. With a 24-hour interval, 86340 s gives 23
    // and is refused, while 86400 s gives 24 and passes.
    return last->secsTo(now) / 3600 >= model.minIntervalHours;
}

void InAppEventManager::_fireAnalytics(const InAppEventModel& model, InAppEventState state, const QString& name, const QString& source)
{
    // The event's parameters keep the order its reports are read in.
    QList<QPair<QString, QVariant>> p{{QStringLiteral("event_id"), model.eventId},
                                      {QStringLiteral("state"), inAppEventStateName(state)},
                                      {QStringLiteral("revision"), model.revision}};
    if (!model.eventKey.isEmpty())
        p.append({QStringLiteral("event_key"), model.eventKey});
    if (!source.isEmpty())
        p.append({QStringLiteral("source"), source});
    detach(AnalyticsManager::sendAnalyticsEventInOrder(name, p), kTag + name);
}

// Leaves out the frequency caps on purpose of its use by the event button: an event whose
// automatic offers are used up can still be opened by hand.
bool InAppEventManager::isDisplayable(const std::optional<InAppEventModel>& model)
{
    if (!model || !model->enabled || model->eventId.isEmpty())
        return false;
    return showable(model->computeState(Clock::instance().nowUtc())) && _isEligible(*model);
}

void InAppEventManager::maybeShowOnAppOpen()
{
    // The run's one offer is spent here, before the model is looked at. An event that turns out
    // not to be showable is not offered automatically later in the run.
    if (!markModalShownOncePerSession())
        return;
    const InAppEventModel model = getEventModel();
    if (model.eventId.isEmpty())
        return;
    CacheHelper::instance().clearStaleIaeKeys(model.freqNamespace());
    _attemptShow(model, kRetries);
}

// Retries keep the model captured at app open, but compute its state, country and caps again each
// time, since an event can end while the offer waits.
void InAppEventManager::_attemptShow(const InAppEventModel& model, int retriesLeft)
{
    if (!_surroundings || !_surroundings->hasNavigator() || _modalOpen || !model.enabled)
        return;
    const InAppEventState state = model.computeState(Clock::instance().nowUtc());
    if (!showable(state) || !_isEligible(model))
        return;
    if (!_frequencyAllows(model)) {
        _fireAnalytics(model, state, QStringLiteral("iae_suppressed"));
        return;
    }
    const bool busy = _surroundings->notificationPromptShowing() || _surroundings->interstitialShowing()
                      || _surroundings->appOpenAdShown() || _surroundings->onReview();
    // Only a busy screen is waited for. If nothing is in the way but another page is open, the
    // offer is dropped without a retry.
    if (!busy) {
        if (_surroundings->currentPage() == 0)
            detach(show(model, true, QStringLiteral("auto")), kTag + QStringLiteral("show"));
        return;
    }
    if (retriesLeft <= 0)
        return;
    // With 120 retries of 250 ms, the offer waits about 30 s for the screen to clear.
    _retry.start(kRetryMs, [this, model, retriesLeft] { _attemptShow(model, retriesLeft - 1); });
}

Task<void> InAppEventManager::show(const InAppEventModel& model, bool countImpression, const QString& source)
{
    // A second call gets a task that is already done; it does not wait for the modal that is open.
    if (_modalOpen)
        return Task<void>::done();
    if (!_modals) {
        log::console(kTag + QStringLiteral("no modal maker installed"));
        return Task<void>::done();
    }
    _modalOpen = true;
    _modalDone = std::make_shared<Completer<void>>();
    _modal = _modals->create(model, countImpression, source, *this);
    emit changed();
    return _modalDone->task();
}

void InAppEventManager::modalClosed()
{
    // Makes a repeated close harmless, for example when the close button and the event's end both
    // report it.
    if (!_modalOpen)
        return;
    _modalOpen = false;
    // The QPointer is null if the modal was already destroyed. deleteLater is used because the
    // modal itself may be the caller.
    if (_modal)
        _modal->deleteLater();
    _modal.clear();
    emit changed();
    // The completer is taken out of the member first, so code resumed by complete() can open
    // another modal without disturbing the new completer.
    if (auto done = std::exchange(_modalDone, nullptr))
        done->complete();
}

bool InAppEventManager::isAllowedLink(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    // The store's own application links.
    return url.scheme() == QLatin1String("itms-apps") && url.host() == QLatin1String("apps.apple.com");
}

void InAppEventManager::openFromButton()
{
    const InAppEventModel model = getEventModel();
    // Checked again at the tap, since the event may have ended after the button was drawn.
    if (!isDisplayable(model))
        return;
    detach(show(model, false, QStringLiteral("button")), kTag + QStringLiteral("button"));
}

} // namespace zenvoro
