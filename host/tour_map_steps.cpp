// The map's part of the tour: the map turned to the qibla (line in its found
// colour), turned away, zoomed out, the satellite type and back to the
// standard type (the shell's "dark-map" step then shows the dark style).
#include "host/host_runner.h"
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

// Turns the simulated phone (5 degrees a key) until the map's heading is
// within a step of the qibla plus `offset`.
void turnTo(HostRunner& r, double offset)
{
    QObject* map = provided(r, "mapManager");
    QObject* loc = provided(r, "locationManager");
    if (!map || !loc)
        return;
    for (int round = 0; round < 3; ++round) {
        const double heading = map->property("heading").toDouble();
        const double target = loc->property("degreeOfQibla").toDouble() + offset;
        const double diff = std::fmod(target - heading + 540.0, 360.0) - 180.0;
        const int presses = int(std::lround(diff / 5.0));
        if (presses == 0)
            break;
        press(r, presses > 0 ? Qt::Key_Right : Qt::Key_Left, std::abs(presses));
        r.settle();
    }
}

void mapCall(HostRunner& r, const char* method)
{
    if (QObject* map = provided(r, "mapManager"))
        QMetaObject::invokeMethod(map, method);
}

const bool registered = [] {
    HostRunner::registerTourStep(101, QStringLiteral("map-qibla-found"), [](HostRunner& r) {
        detach(AppManager::instance().changeScreen(AppManager::Map), QStringLiteral("[Tour]"));
        r.settle();
        turnTo(r, 0); // the tour then waits until the line has eased to its found colour
    });
    HostRunner::registerTourStep(102, QStringLiteral("map-turned-away"), [](HostRunner& r) {
        turnTo(r, 60);
    });
    HostRunner::registerTourStep(103, QStringLiteral("map-zoomed-out"), [](HostRunner& r) {
        mapCall(r, "zoomButtonTap");
    });
    HostRunner::registerTourStep(104, QStringLiteral("map-satellite"), [](HostRunner& r) {
        QObject* map = provided(r, "mapManager");
        if (map && map->property("displayMode").toString() != QLatin1String("satellite"))
            mapCall(r, "toggleMapDisplayMode");
    });
    HostRunner::registerTourStep(105, QStringLiteral("map-standard"), [](HostRunner& r) {
        mapCall(r, "toggleMapDisplayMode");
        mapCall(r, "zoomButtonTap");
    });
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
    });
    return true;
}();

} // namespace

} // namespace zenvoro::host
