#include "lib/ui/pages/compass_view_controller.h"
#include "runtime/state_dump.h"
#include "lib/collaborators/missing.h"
#include "lib/managers/app_manager.h"
#include "lib/utils/sensor_extension.h"
#include "runtime/frame.h"
#include "runtime/log.h"

#include <QJsonObject>
#include <QPointer>
#include <cmath>
#include <vector>

namespace zenvoro {

namespace {
CompassViewController::Collaborators& defaults()
{
    static CompassViewController::Collaborators c;
    return c;
}
std::vector<CompassViewController*>& liveControllers()
{
    static std::vector<CompassViewController*> v;
    return v;
}
} // namespace

void CompassViewController::setDefaultCollaborators(const Collaborators& c) { defaults() = c; }
const CompassViewController::Collaborators& CompassViewController::defaultCollaborators() { return defaults(); }

QStringList CompassViewController::Collaborators::missing() const
{
    return missingCollaborators({{"compass", compass}, {"gate", gate}, {"foundState", foundState}, {"designs", designs}});
}

void CompassViewController::notifyExternalChange()
{
    for (auto* c : std::vector(liveControllers())) {
        c->_refreshDesign();
        c->_notifyHeadingAlways();
    }
}

CompassViewController::CompassViewController(QObject* parent) : QObject(parent), _c(defaults())
{
    liveControllers().push_back(this);
    StateDump::add(QStringLiteral("compassPage"), [this] {
        return QJsonValue(QJsonObject{{QStringLiteral("hasPosition"), hasPosition()},
                                      {QStringLiteral("degreeText"), degreeText()},
                                      {QStringLiteral("arrowActive"), arrowActive()},
                                      {QStringLiteral("found"), found()},
                                      {QStringLiteral("hasError"), hasError()},
                                      {QStringLiteral("errorText"), errorText()}});
    }, this);
    // The arrow and the found notice follow the page switch.
    connect(&AppManager::instance(), &AppManager::changed, this, &CompassViewController::_notifyHeading);
}

CompassViewController::~CompassViewController()
{
    auto& v = liveControllers();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void CompassViewController::setCollaborators(const Collaborators& c)
{
    _subscription.cancel();
    _positionSubscription.cancel();
    _c = c;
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
    if (_c.compass) {
        // An error that came before the page was first built stands until
        // the next reading, as one that comes while it is hidden does.
        _error = _c.compass->currentError();
        _subscription = _c.compass->listen([this](const HeadingEvent& e) { onEvent(e); },
                                           [this](const QString& error) { onError(error); });
        _positionSubscription = _c.compass->listenPosition([this] {
            if (_readBearing()) {
                emit designChanged();
                _notifyHeadingAlways();
            }
        });
    }
    rebuild();
}

bool CompassViewController::_readBearing()
{
    std::optional<double> bearing = _c.compass ? _c.compass->degreeOfQibla() : std::nullopt;
    if (bearing && !std::isfinite(*bearing))
        bearing.reset();
    if (bearing == _bearing)
        return false;
    _bearing = bearing;
    return true;
}

void CompassViewController::rebuild()
{
    _readBearing();
    _refreshDesign();
    emit designChanged();
    _notifyHeadingAlways();
}

void CompassViewController::_notifyHeading()
{
    const Shown now{_heading, pageActive(), arrowActive(), found(), _error};
    const bool dial = now.heading != _shown.heading;
    Shown rest = now;
    rest.heading = _shown.heading;
    const bool others = !(rest == _shown);
    _shown = now;
    if (dial)
        emit dialChanged();
    if (others)
        emit headingChanged();
}

void CompassViewController::_notifyHeadingAlways()
{
    _shown = Shown{_heading, pageActive(), arrowActive(), found(), _error};
    emit dialChanged();
    emit headingChanged();
}

void CompassViewController::_refreshDesign()
{
    if (_c.designs) {
        const int d = _c.designs->compassStyle();
        if (d >= 0 && d < kDesignCount && d != _design) {
            _design = d;
            emit designChanged();
        }
    }
}

bool CompassViewController::pageActive() const { return AppManager::instance().currentIndex() == AppManager::Compass; }

void CompassViewController::onEvent(const HeadingEvent& event)
{
    // A reading ends the sensor's error, whichever page is shown.
    const bool hadError = _error.has_value();
    _error.reset();
    if (!pageActive()) {
        // Hidden: the next heading on return passes the filter unsmoothed.
        if (_c.compass)
            _c.compass->resetHeadingFilter();
        if (hadError)
            _notifyHeading();
        return;
    }
    QPointer<CompassViewController> self(this);
    if (event.trackAnomalies)
        FrameScheduler::instance().addPostFrameCallback(event.trackAnomalies, this);
    if (event.heading) {
        double h = _c.compass ? _c.compass->filterHeading(*event.heading) : *event.heading;
        h += _c.compass ? _c.compass->declination() : 0.0;
        _lastHeading = h;
        _heading = dialHeading(h);
        _notifyHeading();
        // Without a position there is no qibla to find: the dial turns, but
        // nothing is evaluated, so no pulse and no found event.
        if (!_bearing)
            return;
        const bool isFound = _c.gate ? _c.gate->evaluate(QStringLiteral("compass"), *_bearing, h) : false;
        const int resets = _c.gate ? _c.gate->resets() : 0;
        // The found state notifies other views: it changes after the frame.
        FrameScheduler::instance().addPostFrameCallback(
            [self, isFound, resets] {
                if (!self || !self->_c.foundState)
                    return;
                QiblaFoundGate* gate = self->_c.gate;
                // The sensor failed before the frame: this reading's verdict
                // went with the rest (no pulse, no found event).
                if (gate && gate->resets() != resets)
                    return;
                const double peak = gate ? gate->peakDelta : 0.0;
                if (self->_c.foundState->isFound(isFound, peak) && gate)
                    gate->noteVibrated();
                self->_notifyHeading();
            },
            this);
        return;
    }
    _lastHeading.reset();
    _heading = 0;
    _notifyHeading();
}

void CompassViewController::onError(const QString& error)
{
    // Kept while another page is shown: the dial it replaces would stand
    // still (or north-up) when the page comes back, as if read.
    // Nothing is found while the error stands. The found state and the
    // page's gate forget the direction where the error is known (the app
    // root attaches the gate to the found state), whether or not this page
    // was ever built; the page only stops saying found.
    _error = error;
    _notifyHeading();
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

bool CompassViewController::found() const { return !_error && _c.foundState && _c.foundState->found(); }

bool CompassViewController::arrowActive() const
{
    // A standing sensor error: nothing is faced, whatever was read before.
    if (_error)
        return false;
    if (found())
        return true;
    // Without a heading (no compass, or a reading without one) the phone
    // points nowhere: the dial stands at north, but nothing is faced.
    if (!_bearing || !_lastHeading)
        return false;
    return angleDifference(*_lastHeading, *_bearing) * M_PI / 180.0 < kArrowActiveRadians;
}

QString CompassViewController::degreeText() const
{
    if (!_bearing)
        return QString();
    return bearingText(*_bearing);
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
    _notifyHeadingAlways();
    if (!_c.designs)
        return;
    Task<void> t = _c.designs->changeCompassUi(index);
    t.then([t] {
        if (t.hasError())
            log::d(QStringLiteral("[Compass] design change not sent: ") + describeException(t.error()));
    });
}

} // namespace zenvoro
