#pragma once
// Sends "compass_anomaly" events, at most 5 per anomaly type per process and
// at least 30 s apart per type, so a misbehaving sensor cannot flood analytics.
#include <QHash>
#include <QString>
#include <optional>

namespace zenvoro {

struct CompassAnomalyValues {
    std::optional<double> heading;
    std::optional<double> qiblaBearing;
    std::optional<double> accuracyDeg;
    std::optional<double> magFieldUt;
    std::optional<qint64> durationMs;
    std::optional<bool> interference;
};

class CompassAnomalyReporter {
public:
    static constexpr int kMaxPerType = 5;
    static constexpr qint64 kMinSpacingMs = 30000;

    // Answers true when the event was sent.
    static bool report(const QString& type, const CompassAnomalyValues& values = {});

    // Tests: a fresh process state.
    static void resetForTests();

private:
    static QHash<QString, int> _sentCountByType;
    static QHash<QString, qint64> _lastSentByType;
    static int _sequence;
};

// x rounded to one decimal, halves away from zero.
double roundToTenth(double x);

} // namespace zenvoro
