#pragma once
// The AR page's state (QML: ArQiblaPageState): it decides the capability
// tier, gates on camera and location permission, falls back to the compass
// page when AR cannot run, shows the first-visit upright-hold intro, and then
// the AR stage (the camera view, or the platform AR scene view once the user
// asks for it on a full-AR device). It owns the visit's analytics session.
//
// Shown as the pushed route "/ar_qibla", its ways back to the compass pop
// that route instead of switching the main screen underneath it.
#include "lib/ui/organisms/ar/ar_analytics.h"
#include "runtime/task.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>

namespace zenvoro {

// Which AR the device can run.
class ArCapabilityService {
public:
    // pseudoAr, or fullAr when the platform offers an AR scene; compass2d when
    // detection fails.
    static Task<ArTier> detect();
};

class ArQiblaPageController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString routeName READ routeName WRITE setRouteName NOTIFY changed)
    Q_PROPERTY(int stage READ stageIndex NOTIFY changed)
    Q_PROPERTY(QString tier READ tierName NOTIFY changed)
    Q_PROPERTY(bool showIntro READ showIntro NOTIFY changed)
    Q_PROPERTY(bool arkitActive READ arkitActive NOTIFY changed)
    Q_PROPERTY(bool fullArOffered READ fullArOffered NOTIFY changed)
    // The sun-shadow verification mode of the camera view, switched on by the
    // remote flag "istiwa_mode_enabled" for the days of the event.
    Q_PROPERTY(bool istiwaMode READ istiwaMode CONSTANT)
    Q_PROPERTY(QObject* analytics READ analyticsObject NOTIFY changed)
    Q_PROPERTY(bool pushedAsRoute READ pushedAsRoute NOTIFY changed)
    // Web views need the web engine set up before the app starts; without it
    // the intro's animation card stays empty.
    Q_PROPERTY(bool webViewsAvailable READ webViewsAvailable CONSTANT)
    // The intro's animation page as text (empty when the asset is missing):
    // read here, since a view may not read local files.
    Q_PROPERTY(QString introCardHtml READ introCardHtml CONSTANT)
    // The state of the AR view the stage shows now (the camera view's or the
    // AR scene view's): before the stage switches views, it lets go of its
    // camera or AR session.
    Q_PROPERTY(QObject* stageView READ stageView WRITE setStageView NOTIFY stageViewChanged)

public:
    enum class Stage { detecting, ar, unsupported };

    explicit ArQiblaPageController(QObject* parent = nullptr);
    ~ArQiblaPageController() override;

    void classBegin() override {}
    void componentComplete() override { start(); }

    // "/ar_qibla" when pushed as that route; the main screen's slot leaves it
    // empty (or "/home").
    QString routeName() const { return _routeName; }
    void setRouteName(const QString& name);
    bool pushedAsRoute() const;

    // Warm-up, then entry (stream identifier and detection).
    void start();

    Stage stage() const { return _stage; }
    int stageIndex() const { return int(_stage); }
    ArTier tier() const { return _tier; }
    QString tierName() const { return arTierName(_tier); }
    bool showIntro() const { return _showIntro; }
    bool arkitActive() const { return _arkitActive; }
    bool fullArOffered() const { return _tier == ArTier::fullAr; }
    bool istiwaMode() const;
    bool requesting() const { return _requesting; }
    ArAnalytics* analytics() const { return _analytics; }
    QObject* analyticsObject() const { return _analytics; }
    const QString& streamId() const { return _streamId; }

    QObject* stageView() const { return _stageView.data(); }
    void setStageView(QObject* view);

    static bool webViewsAvailable();
    static QString introCardHtml();

    Q_INVOKABLE void dismissIntro();
    // The intro's animation page has loaded and was started.
    Q_INVOKABLE void introCardPlaying();
    bool introCardIsPlaying() const { return _introCardPlaying; }
    Q_INVOKABLE void enterFullAr();
    Q_INVOKABLE void exitFullAr();
    // Leaves the AR page for the compass page (pops the route when pushed).
    Q_INVOKABLE void backToCompass();

    // The once-per-process warm-up (public for tests).
    static void warmUp();
    static bool warmedUp();
    static void resetWarmUpForTests();

signals:
    void changed();
    void stageViewChanged();

private:
    void _releaseStageView();

    Task<void> _detect();
    Task<void> _start();
    void _goToAr();

    QString _routeName;
    bool _entered = false;
    Stage _stage = Stage::detecting;
    ArTier _tier = ArTier::pseudoAr;
    bool _requesting = false;
    bool _showIntro = false;
    bool _introCardPlaying = false;
    bool _arkitActive = false;
    ArAnalytics* _analytics = nullptr;
    QString _streamId;
    QPointer<QObject> _stageView;
};

} // namespace zenvoro
