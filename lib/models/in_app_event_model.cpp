#include "lib/models/in_app_event_model.h"

namespace zenvoro {

QString inAppEventStateName(InAppEventState state)
{
    switch (state) {
    case InAppEventState::off:
        return QStringLiteral("off");
    case InAppEventState::teaser:
        return QStringLiteral("teaser");
    case InAppEventState::countdown:
        return QStringLiteral("countdown");
    case InAppEventState::live:
        return QStringLiteral("live");
    case InAppEventState::ended:
        return QStringLiteral("ended");
    }
    return QStringLiteral("off");
}

InAppEventState InAppEventModel::computeState(const QDateTime& at) const
{
    if (!enabled || eventId.isEmpty())
        return InAppEventState::off;
    const QDateTime now = at.toUTC();
    if (eventEnd && now >= *eventEnd)
        return InAppEventState::ended;
    if (liveStart && now >= *liveStart)
        return InAppEventState::live;
    if (countdownStart && now >= *countdownStart)
        return InAppEventState::countdown;
    if (teaserStart && now >= *teaserStart)
        return InAppEventState::teaser;
    return InAppEventState::off;
}

QString InAppEventModel::freqNamespace() const
{
    return QStringLiteral("iae_") + eventId + QStringLiteral("_v") + QString::number(revision);
}

QString InAppEventModel::freqNamespaceFor(InAppEventState state) const
{
    return freqNamespace() + QLatin1Char('_') + inAppEventStateName(state);
}

} // namespace zenvoro
