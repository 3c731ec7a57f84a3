#pragma once
// Watches the magnetic field strength while a compass page is shown: learns a
// baseline, flags interference when the field rises well above it (toast and
// anomaly report), and opens the in-app calibration page once per run on a
// strong, sustained rise.
#include "lib/collaborators/full_screen_ad_state.h"
#include "lib/collaborators/navigator.h"
#include "lib/collaborators/translator.h"
#include "lib/platform/compass_platform.h"
#include "lib/utils/signal_filters.h"
#include "runtime/clock.h"

#include <QList>
#include <algorithm>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace zenvoro {

class MagnetismController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool toastVisible READ toastVisible NOTIFY changed)
    Q_PROPERTY(QString toastText READ toastText NOTIFY changed)
    Q_PROPERTY(bool toastRightToLeft READ toastRightToLeft NOTIFY changed)
    Q_PROPERTY(int pageIndex READ pageIndex WRITE setPageIndex NOTIFY changed)

public:
    static constexpr qint64 kCheckPeriodMs = 3000;
    static constexpr qint64 kAnomalyPeriodMs = 500;
    static constexpr qint64 kSamplingPeriodUs = 66667;
    static constexpr qint64 kToastDurationMs = 5000;
    static constexpr double kMinBaselineUt = 20;
    static constexpr double kInterferenceDeltaUt = 70;
    static constexpr double kClearDeltaUt = 45;
    static constexpr int kReseedTicks = 15;
    static constexpr double kAnomalyEnterUt = 98;   // 1.4 x 70
    static constexpr double kAnomalyKeepUt = 73.5;  // 1.05 x 70

    // What the controller needs of the shell, handed over by the app root.
    struct Collaborators {
        FullScreenAdState* fullScreenAd = nullptr;
        Navigator* navigator = nullptr;
        Translator* translator = nullptr;
        // Names of the unset ones.
        QStringList missing() const;
    };

    static MagnetismController& instance();
    // Tests: destroy the process-wide instance (its timers and stream with it).
    static void resetForTests();

    explicit MagnetismController(QObject* parent = nullptr);
    ~MagnetismController() override;

    void setCollaborators(const Collaborators& c) { _c = c; }
    const Collaborators& collaborators() const { return _c; }

    Q_INVOKABLE void startMagnetometer();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void stop();
    // The shell cancels the 3 s check when the app is detached.
    void cancelCheckTimer() { _checkTimer.cancel(); }

    int pageIndex() const { return _pageIndex; }
    void setPageIndex(int index);

    void calibrationScreenAttached() { ++_calibrationScreens; }
    void calibrationScreenDetached() { _calibrationScreens = std::max(0, _calibrationScreens - 1); }
    bool isMagneticAnomaly() const { return _anomalyState.value(); }
    void requestCalibrationForUnreliableAccuracy() { _openCalibrationPage(); }
    Q_INVOKABLE void dismissToast();

    // Read by the compass health, the found state and the calibration views.
    bool hasInterference = false;
    bool isRunning = false;
    bool isPaused = false;
    std::optional<double> lastX, lastY, lastZ;
    std::optional<double> baseline;
    QList<double> baselineSeeds;
    int interferenceTicks = 0;
    int calibrationScreens() const { return _calibrationScreens; }
    bool anomalyScreenShown() const { return _anomalyScreenShown; }
    bool isSubscribed() const { return _fieldSubscription.isActive(); }
    bool checkTimerActive() const { return _checkTimer.isActive(); }
    bool anomalyTimerActive() const { return _anomalyTimer.isActive(); }
    const MedianWindow& fieldWindow() const { return _fieldWindow; }

    bool toastVisible() const { return _toastVisible; }
    QString toastText() const { return _toastText; }
    bool toastRightToLeft() const { return _toastRtl; }

    // One tick of each timer (the timers call these).
    void checkTick();
    void anomalyTick();
    // Baseline and interference for a median m (the 3 s check's core).
    void evaluateField(double medianUt);

signals:
    void changed();

private:
    void _onSample(const MagnetometerEvent& e);
    void _stopFieldStream();
    void _openCalibrationPage();
    void _showToast();
    bool _fullScreenAdShowing() const;
    bool _hasNavigatorContext() const;

    Collaborators _c;
    Timer _checkTimer;
    bool _checkTimerCreated = false;
    Timer _anomalyTimer;
    Timer _toastTimer;
    Subscription _fieldSubscription;
    MedianWindow _fieldWindow{7};
    SustainedBool _anomalyState{4};
    int _calibrationScreens = 0;
    bool _anomalyScreenShown = false;
    int _pageIndex = 0;
    bool _toastVisible = false;
    QString _toastText;
    bool _toastRtl = false;
};

} // namespace zenvoro
