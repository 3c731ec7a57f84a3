// The map's part of the tour: the map turned to the qibla (line in its found
// colour), turned away, zoomed out, the satellite type and back to the
// standard type (the shell's "dark-map" step then shows the dark style).
#include "host/host_runner.h"
#include "host/sim_compass.h"
#include "host/sim_map_view.h"
#include "lib/managers/app_manager.h"
#include "lib/managers/location_manager.h"
#include "runtime/task.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <cmath>
#include <optional>

namespace zenvoro::host {

namespace {

QObject* provided(HostRunner& r, const char* name)
{
    if (!r.host().engine)
        return nullptr;
    return r.host().engine->rootContext()->contextProperty(QString::fromLatin1(name)).value<QObject*>();
}

void press(HostRunner& r, int key, int times)
{
    QQuickWindow* w = r.window();
    if (!w)
        return;
    for (int i = 0; i < times; ++i) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &up);
        QCoreApplication::processEvents();
    }
}

// Turns the simulated phone (5 degrees a key) until it points within half a
// step of the qibla plus `offset`. Counted from where the phone points, not
// from the map's heading: that one follows the readings with a lag, and
// stands still while the map is not shown.
void turnTo(HostRunner& r, double offset)
{
    QObject* loc = provided(r, "locationManager");
    const std::optional<double> heading = phoneHeading(r.host());
    if (!loc || !heading)
        return;
    const double target = loc->property("degreeOfQibla").toDouble() + offset;
    const double diff = std::fmod(target - *heading + 540.0, 360.0) - 180.0;
    const int presses = int(std::lround(diff / 5.0));
    press(r, presses > 0 ? Qt::Key_Right : Qt::Key_Left, std::abs(presses));
    r.settle();
}

void mapCall(HostRunner& r, const char* method)
{
    if (QObject* map = provided(r, "mapManager"))
        QMetaObject::invokeMethod(map, method);
}

bool onMap() { return AppManager::instance().currentIndex() == AppManager::Map; }

// The map's turn pill: how far the map reads the phone from the qibla (none
// before it has read a heading).
std::optional<int> turnHint(HostRunner& r)
{
    QObject* map = provided(r, "mapManager");
    const QVariant hint = map ? map->property("turnHint") : QVariant();
    return hint.isValid() ? std::optional<int>(hint.toInt()) : std::nullopt;
}

bool found(HostRunner& r)
{
    QObject* found = provided(r, "maccaFound");
    return found && found->property("found").toBool();
}

bool mapProperty(HostRunner& r, const char* name, const QVariant& value)
{
    QObject* map = provided(r, "mapManager");
    return map && map->property(name) == value;
}

const bool registered = [] {
    HostRunner::registerTourStep(101, QStringLiteral("map-qibla-found"), [](HostRunner& r) {
        detach(AppManager::instance().changeScreen(AppManager::Map), QStringLiteral("[Tour]"));
        r.settle();
        turnTo(r, 0); // the tour then waits until the line has eased to its found colour
    }, {QStringLiteral("the qibla found on the map"), [](HostRunner& r) {
        const auto hint = turnHint(r);
        return onMap() && found(r) && hint && std::abs(*hint) < 3;
    }});
    HostRunner::registerTourStep(102, QStringLiteral("map-turned-away"), [](HostRunner& r) {
        turnTo(r, 60);
    }, {QStringLiteral("the map turned away from the qibla"), [](HostRunner& r) {
        const auto hint = turnHint(r);
        return onMap() && !found(r) && hint && std::abs(*hint) > 45;
    }});
    HostRunner::registerTourStep(103, QStringLiteral("map-zoomed-out"), [](HostRunner& r) {
        mapCall(r, "zoomButtonTap");
    }, {QStringLiteral("the map zoomed out"), [](HostRunner& r) { return onMap() && mapProperty(r, "zoomedIn", false); }});
    HostRunner::registerTourStep(104, QStringLiteral("map-satellite"), [](HostRunner& r) {
        QObject* map = provided(r, "mapManager");
        if (map && map->property("displayMode").toString() != QLatin1String("satellite"))
            mapCall(r, "toggleMapDisplayMode");
    }, {QStringLiteral("the satellite map"),
        [](HostRunner& r) { return onMap() && mapProperty(r, "displayMode", QStringLiteral("satellite")); }});
    HostRunner::registerTourStep(105, QStringLiteral("map-standard"), [](HostRunner& r) {
        if (mapProperty(r, "displayMode", QStringLiteral("satellite")))
            mapCall(r, "toggleMapDisplayMode");
        if (mapProperty(r, "zoomedIn", false))
            mapCall(r, "zoomButtonTap");
    }, {QStringLiteral("the standard map zoomed in"), [](HostRunner& r) {
        return onMap() && mapProperty(r, "displayMode", QStringLiteral("normal")) && mapProperty(r, "zoomedIn", true);
    }});
    HostRunner::registerTourStep(106, QStringLiteral("map-mosques"), [](HostRunner& r) {
        // Needs a mosque service (--set mosques=demo); without one the button
        // shows its active look with no pins.
        mapCall(r, "mosqueButtonTapped");
        // Until the pins are on the map (the service answers or fails).
        QStringList ids;
        r.waitUntil([&ids] {
            ids = simMapMarkerIds().filter(QStringLiteral("mosque:"));
            return !ids.isEmpty();
        }, 5000);
        ids.sort();
        if (!ids.isEmpty())
            simMapTapMarker(ids.first());
        r.settle();
    }, {QStringLiteral("the nearby mosques shown"), [](HostRunner& r) { return onMap() && mapProperty(r, "mosquesShown", true); }});
    return true;
}();

} // namespace

} // namespace zenvoro::host
