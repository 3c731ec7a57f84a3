#include "lib/ui/pages/compass_view_controller.h"
#include "lib/managers/app_manager.h"
#include "runtime/frame.h"
#include "runtime/log.h"

#include <QPointer>
#include <cmath>
#include <vector>

namespace zenvoro {

namespace {
CompassViewController::Hooks& defaultHooks()
{
    static CompassViewController::Hooks h;
    return h;
}
std::vector<CompassViewController*>& liveControllers()
{
    static std::vector<CompassViewController*> v;
    return v;
}
} // namespace

void CompassViewController::setDefaultHooks(Hooks hooks) { defaultHooks() = std::move(hooks); }

void CompassViewController::notifyExternalChange()
{
    for (auto* c : std::vector(liveControllers())) {
        c->_refreshDesign();
        emit c->headingChanged();
    }
}

CompassViewController::CompassViewController(QObject* parent) : QObject(parent), _hooks(defaultHooks())
{
    liveControllers().push_back(this);
    // The arrow and the found notice follow the page switch.
    connect(&AppManager::instance(), &AppManager::changed, this, &CompassViewController::headingChanged);
}

CompassViewController::~CompassViewController()
{
    auto& v = liveControllers();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void CompassViewController::setHooks(Hooks hooks)
{
    _subscription.cancel();
    _hooks = std::move(hooks);
    if (_started) {
        _started = false;
        start();
    }
}

void CompassViewController::start()
{
    if (_started)
        return;
    _started = true;
    if (_hooks.listenCompass)
        _subscription = _hooks.listenCompass([this](const HeadingEvent& e) { onEvent(e); },
                                             [this](const QString& error) { onError(error); });
    rebuild();
}

void CompassViewController::rebuild()
{
    const double bearing = _hooks.degreeOfQibla ? _hooks.degreeOfQibla() : 0.0;
    _bearing = std::isfinite(bearing) ? bearing : 0.0;
    _refreshDesign();
    emit designChanged();
    emit headingChanged();
}

void CompassViewController::_refreshDesign()
{
    if (_hooks.compassStyle) {
        const int d = _hooks.compassStyle();
        if (d >= 0 && d < kDesignCount && d != _design) {
            _design = d;
            emit designChanged();
        }
    }
}

bool CompassViewController::pageActive() const { return AppManager::instance().currentIndex() == AppManager::Compass; }

void CompassViewController::onEvent(const HeadingEvent& event)
{
    if (!pageActive()) {
        // Hidden: the next heading on return passes the filter unsmoothed.
        if (_hooks.resetHeadingFilter)
            _hooks.resetHeadingFilter();
        return;
    }
    _error.reset();
    QPointer<CompassViewController> self(this);
    if (event.trackAnomalies)
        FrameScheduler::instance().addPostFrameCallback(event.trackAnomalies, this);
    if (event.heading) {
        double h = _hooks.filterHeading ? _hooks.filterHeading(*event.heading) : *event.heading;
        h += _hooks.declination ? _hooks.declination() : 0.0;
        const bool isFound = _hooks.evaluateGate ? _hooks.evaluateGate(_bearing, h) : false;
        // The found state notifies other views: it changes after the frame.
        FrameScheduler::instance().addPostFrameCallback(
            [self, isFound] {
                if (!self || !self->_hooks.maccaIsFound)
                    return;
                const double peak = self->_hooks.gatePeakDelta ? self->_hooks.gatePeakDelta() : 0.0;
                if (self->_hooks.maccaIsFound(isFound, peak) && self->_hooks.gateNoteVibrated)
                    self->_hooks.gateNoteVibrated();
                emit self->headingChanged();
            },
            this);
        _lastHeading = h;
        _heading = dialHeading(h);
    } else {
        _lastHeading.reset();
        _heading = 0;
    }
    emit headingChanged();
}

void CompassViewController::onError(const QString& error)
{
    if (!pageActive())
        return;
    _error = error;
    emit headingChanged();
}

QString CompassViewController::errorText() const
{
    return _error ? QStringLiteral("Error reading heading: ") + *_error : QString();
}

double CompassViewController::dialHeading(double heading) { return heading < 0 ? heading + 360.0 : heading; }

double CompassViewController::angleDifference(double a, double b)
{
    double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

bool CompassViewController::found() const { return _hooks.maccaFound && _hooks.maccaFound(); }

bool CompassViewController::arrowActive() const
{
    if (found())
        return true;
    const double h = _lastHeading.value_or(0.0);
    return angleDifference(h, _bearing) * M_PI / 180.0 < kArrowActiveRadians;
}

QString CompassViewController::degreeText() const
{
    return QString::number(_bearing, 'f', 1) + QStringLiteral("°");
}

QColor CompassViewController::fixedBackground() const
{
    if (_design == 1)
        return QColor::fromRgba(0xFF444444);
    if (_design == 3)
        return QColor::fromRgba(0xFF5F3C20);
    return QColor(Qt::transparent);
}

QString CompassViewController::imagePath(int design, const QString& suffix)
{
    return QStringLiteral("asset/image/compass/compass%1%2.png").arg(design + 1).arg(suffix);
}

static QUrl assetUrl(const QString& path) { return QUrl(QStringLiteral("image://asset/") + path); }

QUrl CompassViewController::dialSource() const { return assetUrl(imagePath(_design, QString())); }
QUrl CompassViewController::qiblaSource() const { return assetUrl(imagePath(_design, QStringLiteral("_qibla"))); }
QUrl CompassViewController::arrowSource() const
{
    return assetUrl(imagePath(_design, arrowActive() ? QStringLiteral("-arrow-active") : QStringLiteral("-arrow")));
}

QStringList CompassViewController::previewSources() const
{
    QStringList out;
    for (int i = 0; i < kDesignCount; ++i)
        out << assetUrl(imagePath(i, QStringLiteral("_pre"))).toString();
    return out;
}

void CompassViewController::selectDesign(int index)
{
    if (index < 0 || index >= kDesignCount || index == _design)
        return;
    _design = index;
    emit designChanged();
    emit headingChanged();
    if (!_hooks.changeCompassUi)
        return;
    Task<void> t = _hooks.changeCompassUi(index);
    t.then([t] {
        if (t.hasError())
            log::d(QStringLiteral("[Compass] design change not sent: ") + describeException(t.error()));
    });
}

} // namespace zenvoro
