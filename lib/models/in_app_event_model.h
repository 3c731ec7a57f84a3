#pragma once
// A timed in-app event: its identity, schedule, targeting and frequency caps,
// the state it is in at a given time, and the key namespace of its caps.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace zenvoro {

enum class InAppEventState { off, teaser, countdown, live, ended };

QString inAppEventStateName(InAppEventState state);

class InAppEventModel {
public:
    QString eventId;
    int revision = 0;
    bool enabled = false;
    std::optional<QDateTime> teaserStart;
    std::optional<QDateTime> countdownStart;
    std::optional<QDateTime> liveStart;
    std::optional<QDateTime> eventEnd;
    QStringList countries;         // upper case
    QStringList excludedCountries; // upper case
    int maxImpressions = 0;
    int minIntervalHours = 0;
    bool closePermanent = true;
    QString eventKey;
    bool parseFailed = false;

    // The state at a time (taken in UTC).
    InAppEventState computeState(const QDateTime& at) const;
    // "iae_" + id + "_v" + revision, e.g. iae_qibla_day_2026_v1.
    QString freqNamespace() const;
    // The namespace + "_" + the state's name, e.g. iae_qibla_day_2026_v1_teaser.
    QString freqNamespaceFor(InAppEventState state) const;
};

} // namespace zenvoro
