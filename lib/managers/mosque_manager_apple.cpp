/*
 * Fetches the mosques near a position over HTTP and turns the answer into map pins, one of which
 * can be selected. getMosqueLocation fills _mosques and _cached side by side, so one index names
 * the mosque, its pin id and the selection. _shown is the list handed to the map, kept equal to
 * _cached by copying one to the other after a change. A tap goes from the pin's onTap to
 * onMosqueMarkerTab, which swaps icons, and then to the callback given with the latest
 * getMosqueLocation call.
 */
#include "lib/managers/mosque_manager_apple.h"
#include "lib/core/env/env.h"
#include "lib/managers/analytics_manager.h"
#include "lib/managers/firebase/remote_config_helper.h"
#include "lib/managers/map_manager_apple1.h"
#include "lib/platform/links_platform.h"
#include "lib/utils/sensor_extension.h"
#include "lib/utils/service_address.h"
#include "runtime/log.h"

#include <QLocale>
#include <QUrlQuery>
#include <QVariantMap>
#include <cmath>

namespace zenvoro {

namespace {
QString pinId(int index) { return QStringLiteral("mosque:") + QString::number(index); }
} // namespace

MosqueManagerApple::MosqueManagerApple(MapEnvironment* environment, LinksPlatform* links, QObject* parent)
    : QObject(parent), _env(environment), _links(links)
{
}

QString MosqueManagerApple::serviceBase()
{
    const QString configured = Env::nearbyMosquesLink();
    return configured.isEmpty() ? RemoteConfigHelper::instance().getString(QStringLiteral("nearby_mosques_link")) : configured;
}

// 24.7136 stays "24.7136", 21 becomes "21.0" and 0.0000005 becomes "5e-7". NaN and infinity come
// back as Qt writes them, with no ".0" added.
QString MosqueManagerApple::coordinateText(double v)
{
    if (!std::isfinite(v))
        return QString::number(v);
    QString s;
    if (v != 0 && std::abs(v) < 1e-6) {
        s = QString::number(v, 'g', QLocale::FloatingPointShortest);
        // Qt pads the exponent to two digits: "5e-07" loses its zero here, while "5e-10" contains
        // no "e-0" and stays as it is.
        s.replace(QLatin1String("e-0"), QLatin1String("e-"));
        return s;
    }
    s = QString::number(v, 'f', QLocale::FloatingPointShortest);
    if (!s.contains(QLatin1Char('.')))
        s += QStringLiteral(".0");
    return s;
}

QUrl MosqueManagerApple::requestUrl(const QString& base, double latitude, double longitude, const QString& language)
{
    QUrl url(base.trimmed(), QUrl::StrictMode);
    // The position goes only to an encrypted address (a loopback one serves tests and tours).
    if (!isPrivateServiceUrl(url))
        return {};
    // Starting from the base's own query keeps the parameters it already has: a base ending in
    // "?v=1" gives "?v=1&lat=...".
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("lat"), coordinateText(latitude));
    query.addQueryItem(QStringLiteral("lon"), coordinateText(longitude));
    query.addQueryItem(QStringLiteral("lang"), language);
    query.addQueryItem(QStringLiteral("distance"), QString::number(kDistanceMetres));
    url.setQuery(query);
    return url;
}

// Loads both icons for the current theme, the light ones when there is no environment. Pins made
// earlier keep their old icon until they are copied with a new one.
void MosqueManagerApple::_loadPins()
{
    const bool dark = _env && _env->isDarkMode();
    _mosqueMarker = BitmapDescriptor::fromAssetImage(dark ? QStringLiteral("asset/image/dark_miniMosquePin.png")
                                                          : QStringLiteral("asset/image/miniMosquePin.png"));
    _scaledMosqueMarker = BitmapDescriptor::fromAssetImage(dark ? QStringLiteral("asset/image/dark_mosquePinSelected.png")
                                                                : QStringLiteral("asset/image/mosquePinSelected.png"));
    _pinsLoaded = true;
}

// Reads latitude and longitude without a check, so the index must name an entry that passed the
// tests in getMosqueLocation, which calls this right after appending one.
AnnotationPtr MosqueManagerApple::_pin(int index, bool selected) const
{
    const MosqData& m = _mosques.at(index);
    auto a = std::make_shared<Annotation>();
    a->annotationId = pinId(index);
    a->icon = selected ? _scaledMosqueMarker : _mosqueMarker;
    a->anchor = {0.5, 0.5};
    a->position = LatLng(*m.location->latitude, *m.location->longitude);
    a->draggable = false;
    a->visible = true;
    // A pin can outlive this object. The QPointer is null by then, and a tap only sends its event.
    QPointer<MosqueManagerApple> self(const_cast<MosqueManagerApple*>(this));
    a->onTap = [self, index] {
        detach(AnalyticsManager::sendAnalyticsEvent(QStringLiteral("mosque_tap")), QStringLiteral("[Mosques] event"));
        if (!self)
            return;
        // Selecting comes first because it puts a new pin object into _shown; the search below
        // then hands on the copy with the selected icon, not the pin that was tapped.
        self->onMosqueMarkerTab(index);
        // The map zooms onto the pin (the map's mosque-tap action).
        if (self->_onTap && self->_selectedIndex)
            for (const AnnotationPtr& p : self->_shown)
                if (p->annotationId == pinId(*self->_selectedIndex))
                    self->_onTap(p);
    };
    return a;
}

Task<void> MosqueManagerApple::getMosqueLocation(Position at, QString languageCode, std::function<void(AnnotationPtr)> onMosqueTap)
{
    co_await bindTo(this);
    // Stored before the early returns: existing pins read _onTap when tapped, so a call answered
    // from the cache or made during a fetch still changes where taps lead.
    _onTap = std::move(onMosqueTap);
    // Only a non-empty result is reused. After a failure or an empty answer the next call asks the
    // service again.
    if (!_cached.isEmpty()) {
        _shown = _cached;
        co_return;
    }
    if (_isFetching)
        co_return;
    if (!_pinsLoaded)
        _loadPins();
    _isFetching = true;
    emit changed();
    QList<MosqData> mosques;
    try {
        const QUrl url = requestUrl(serviceBase(), at.latitude, at.longitude, languageCode);
        if (url.isEmpty())
            throw MosqueParseError("no usable service address");
        const Task<HttpResponse> request = _http.get(url, {}, kRequestTimeoutMs);
        const HttpResponse r = co_await request;
        if (r.timedOut)
            throw MosqueParseError("no answer in time");
        // An error that comes with an HTTP status passes this test, and its body is parsed like
        // any other.
        if (!r.error.isEmpty() && r.status == 0)
            throw MosqueParseError("network failure");
        const MosqueLocation answer = MosqueLocation::fromBody(r.body);
        if (!answer.data)
            throw MosqueParseError("no data in the answer");
        mosques = *answer.data;
    } catch (const TaskCancelled&) {
        throw;
    } catch (const std::exception& e) {
        // Neither the address nor the position goes to the log.
        log::console(QStringLiteral("Failed to fetch mosques ") + QString::fromUtf8(e.what()));
        // The code below then runs as for an empty answer, which also resets _isFetching.
        mosques.clear();
    }
    _shown.clear();
    _mosques.clear();
    _cached.clear();
    QStringList names;
    for (const MosqData& m : mosques) {
        // An incomplete entry ends the loop: the mosques before it keep their pins, those after it
        // get none.
        if (!m.name || !m.location || !m.location->latitude || !m.location->longitude) {
            log::console(QStringLiteral("Failed to fetch mosques ") + QStringLiteral("a mosque without a name or location"));
            break;
        }
        // The names A, B, A give two pins, 0 and 1. The comparison is exact, so a difference in
        // case makes another name.
        if (names.contains(*m.name))
            continue; // the first of a name stays
        names.append(*m.name);
        MosqData d = m;
        const LatLng p(*m.location->latitude, *m.location->longitude);
        d.distance = haversineDistance(at.latitude, at.longitude, p.latitude, p.longitude) / 1000.0;
        // Appended before _pin runs, since _pin reads the entry back by index: the first mosque
        // makes the size 1 and gets index 0.
        _mosques.append(d);
        _cached.append(_pin(int(_mosques.size()) - 1, false));
    }
    _shown = _cached;
    _isFetching = false;
    emit changed();
}

void MosqueManagerApple::toggleMosquesOnMap(bool visible)
{
    _mosquesVisible = visible;
    emit changed();
}

void MosqueManagerApple::onMosqueMarkerTab(int index)
{
    if (index < 0 || index >= _mosques.size())
        return;
    auto replace = [this](int i, bool selected) {
        for (AnnotationPtr& p : _shown)
            if (p->annotationId == pinId(i)) {
                p = p->copyWith(selected ? _scaledMosqueMarker : _mosqueMarker);
                return;
            }
    };
    // The old selection is reset before the new one is set. Tapping pin 2 twice thus ends with the
    // selected icon; in the reverse order the reset would undo it.
    if (_selectedIndex)
        replace(*_selectedIndex, false);
    replace(index, true);
    // The pins shown are the pins kept for the run: showing the mosques again
    // brings the same selection back.
    if (!_cached.isEmpty())
        _cached = _shown;
    _selectedIndex = index;
    _selected = _mosques.at(index);
    emit changed();
    _secondNotify.start(kSecondNotifyMs, [this] { emit changed(); });
}

Task<void> MosqueManagerApple::reloadMarkersForThemeChange()
{
    co_await bindTo(this);
    // Without loaded icons there is nothing to redraw; the first fetch loads them for the theme of
    // that moment.
    if (!_pinsLoaded)
        co_return;
    _loadPins();
    auto redraw = [this](QList<AnnotationPtr>& set) {
        for (AnnotationPtr& p : set) {
            const bool selected = _selectedIndex && p->annotationId == pinId(*_selectedIndex);
            p = p->copyWith(selected ? _scaledMosqueMarker : _mosqueMarker);
        }
    };
    redraw(_shown);
    // One set: the pins shown are the pins cached.
    if (!_cached.isEmpty())
        _cached = _shown;
    emit changed();
}

// With nothing selected the QVariant is invalid, which QML reads as undefined. A missing name or
// address becomes empty text.
QVariant MosqueManagerApple::selectedMosqueValue() const
{
    if (!_selected)
        return {};
    return QVariantMap{{QStringLiteral("name"), _selected->name.value_or(QString())},
                       {QStringLiteral("address"), _selected->address.value_or(QString())},
                       {QStringLiteral("distance"), QString::number(_selected->distance, 'f', 2) + QStringLiteral(" Km")}};
}

void MosqueManagerApple::openWithMap()
{
    detach(AnalyticsManager::sendAnalyticsEvent(QStringLiteral("open_with_map")), QStringLiteral("[Mosques] event"));
    if (!_selected || !_selected->location || !_links)
        return;
    // Built from parts: the name is outside text and only ever a query value.
    QUrl url(QStringLiteral("https://maps.apple.com/"));
    QUrlQuery q;
    // _selected is a copy from _mosques, whose entries have both coordinates. 24.5 and 39 give
    // "24.5,39.0".
    q.addQueryItem(QStringLiteral("ll"), coordinateText(*_selected->location->latitude) + QLatin1Char(',')
                                             + coordinateText(*_selected->location->longitude));
    q.addQueryItem(QStringLiteral("q"), _selected->name.value_or(QString()));
    url.setQuery(q);
    detach(_links->openUrl(url), QStringLiteral("[Mosques] open maps"));
}

} // namespace zenvoro
