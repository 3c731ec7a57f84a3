#pragma once
// The calibration pages' state (onboarding "/calibrate" and in-app
// "/calibrateinapp"): follows the compass until it reports a good heading
// accuracy, measures progress from the accuracy and the time since the first
// heading, decides when the device counts as calibrated, and carries out the
// two buttons and the back gesture. The page draws a figure of eight in the
// progress colour and binds the rest.
//
// Quality q: 0 before the first heading; (45 - accuracy) / 30 clamped to
// 0..1; a phone that never reports an accuracy gets 1, so it is judged by
// time alone: calibrated once its headings have come for 2.2 s undisturbed.
// Progress p = min(q, time since the first heading / 2.2 s).
// Every 500 ms: calibrated once p >= 0.999 without a disturbance, lost below
// 0.9 or with a disturbance. The disturbance is the magnetometer's anomaly
// while it runs, else the page's own estimate from the accuracy (on at 45 or
// worse, held while worse than 30, 4 evaluations in a row to flip).
#include "lib/platform/compass_platform.h"
#include "lib/utils/signal_filters.h"
#include "runtime/clock.h"
#include "runtime/stream.h"

#include <QColor>
#include <QObject>
#include <QQmlParserStatus>

namespace zenvoro {

enum class CalibrationFunnel { onboarding, session };

class CalibrationAnalytics {
public:
    static void completed(CalibrationFunnel funnel);
    static void skipped(CalibrationFunnel funnel);
};

class CalibrationState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    // "onboarding" or "session"; set by the page before it completes.
    Q_PROPERTY(QString funnel READ funnelName WRITE setFunnelName NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QColor progressColor READ progressColor NOTIFY changed)
    Q_PROPERTY(bool hasHeading READ hasHeading NOTIFY changed)
    Q_PROPERTY(bool calibrated READ calibrated NOTIFY changed)
    Q_PROPERTY(bool interference READ interference NOTIFY changed)
    // "finding", "calibrating" or "calibrated".
    Q_PROPERTY(QString status READ status NOTIFY changed)

public:
    static constexpr qint64 kEvaluationMs = 500;
    static constexpr qint64 kFullProgressMs = 2200;
    // A phone that never reports an accuracy is judged by time alone.
    static constexpr double kUnknownAccuracyQuality = 1.0;

    explicit CalibrationState(QObject* parent = nullptr);
    ~CalibrationState() override;

    void classBegin() override {}
    void componentComplete() override { start(); }
    // Attaches to the magnetometer controller and the compass (once).
    void start();

    QString funnelName() const { return _funnel == CalibrationFunnel::onboarding ? QStringLiteral("onboarding") : QStringLiteral("session"); }
    void setFunnelName(const QString& name);
    CalibrationFunnel funnel() const { return _funnel; }

    static double quality(bool hasHeading, double accuracy);
    static double progressOf(bool hasHeading, double accuracy, qint64 sinceFirstHeadingMs);
    static QColor colorFor(double x);

    double progress() const;
    QColor progressColor() const;
    bool hasHeading() const { return _hasHeading; }
    bool calibrated() const { return _calibrated; }
    bool interference() const { return _interference; }
    double accuracy() const { return _accuracy; }
    QString status() const;

    // A compass reading (from the platform; tests call it).
    void onCompassEvent(const CompassEvent& event);
    void evaluate();

    Q_INVOKABLE void continueTapped();
    Q_INVOKABLE void laterTapped();
    // The system back gesture; true when the page handled it (it never pops
    // by itself).
    Q_INVOKABLE void backPressed();

signals:
    void changed();

private:
    void _leaveOnboarding();
    void _close();

    CalibrationFunnel _funnel = CalibrationFunnel::onboarding;
    bool _started = false;
    Subscription _compass;
    Stopwatch _headingStopwatch;
    double _accuracy = -1;
    bool _hasHeading = false;
    Timer _evaluation;
    SustainedBool _ownInterference{4};
    bool _interference = false;
    bool _calibrated = false;
    bool _left = false;
};

} // namespace zenvoro
