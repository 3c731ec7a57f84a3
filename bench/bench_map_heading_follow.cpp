// What one compass event costs the map: the heading pipeline (filter, skip
// rules, found gate, turn pill, line colour), the camera turn sent over the
// map view's channel to a native end that answers at once, and the rebuild of
// the map's markers and line with the update message it sends.
//
// Prints, per event in microseconds: a turning event (every event a new whole
// degree, each one a camera turn and a marker update) and a resting event
// (the same whole degree, which ends early).
#include "lib/apple_map/apple_map.h"
#include "lib/managers/location_manager.h"
#include "lib/managers/macca_found.h"
#include "lib/managers/map_manager_apple1.h"
#include "lib/main.h"
#include "runtime/fake_clock.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>

using namespace zenvoro;

namespace {

struct Env : MapEnvironment {
    bool isDarkMode() const override { return false; }
    int currentPageIndex() const override { return 0; }
    bool isAvailable() const override { return true; }
    void openLivePage() override {}
    void offerTransitionInterstitial() override {}
    QString languageCode() const override { return QStringLiteral("en"); }
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    useOneRasterThread(); // as the app paints
    LocationManager location;
    MaccaFound macca(&location);
    Env env;
    MapManagerApple map(&location, &macca, &env);

    // The native end: answers every call at once, as a fast map kit would.
    BinaryMessenger appSide, nativeSide;
    BinaryMessenger::pair(appSide, nativeSide);
    int setHeadings = 0, updates = 0;
    const MethodChannel native(&nativeSide, AppleMapController::channelNameFor(1));
    native.setMethodCallHandler([&](const MethodCall& call) -> Task<MethodResult> {
        if (call.method == QLatin1String("camera#setHeading")) {
            ++setHeadings;
            return Task<MethodResult>::fromValue(MethodResult::success(true));
        }
        if (call.method == QLatin1String("annotations#update") || call.method == QLatin1String("polylines#update"))
            ++updates;
        return Task<MethodResult>::fromValue(MethodResult::success());
    });
    AppleMapState state(&map);
    state.onMapCreated = [&](AppleMapController* c) { map.init(c); };
    // Icons load in the background; the markers join the map once they are there.
    QElapsedTimer wait;
    wait.start();
    while (!map.iconsLoaded() && wait.elapsed() < 5000)
        app.processEvents(QEventLoop::AllEvents, 20);
    state.initState(map.buildMapLayer());
    state.onPlatformViewCreated(&appSide, 1);

    FakeClock clock;
    Clock::install(&clock);
    auto run = [&](int events, bool turning) {
        QElapsedTimer t;
        t.start();
        double heading = 100;
        for (int i = 0; i < events; ++i) {
            clock.advance(20); // past the 16 ms pacing, within the 400 ms gap
            if (turning)
                heading = 100 + (i % 40); // a new whole degree every event
            CompassEvent e;
            e.heading = heading + 0.25;
            e.accuracy = 5;
            map.handleCompassEvent(e);
            state.didUpdate(map.buildMapLayer());
        }
        return double(t.nsecsElapsed()) / 1000.0 / events;
    };
    run(500, true); // warm up
    const int before = setHeadings;
    const double turningUs = run(20000, true);
    const int turns = setHeadings - before;
    const double restingUs = run(20000, false);
    Clock::install(nullptr);

    std::printf("bench: map heading follow per turning event (%d camera turns, %d overlay updates) | %.2f | us\n", turns,
                updates, turningUs);
    std::printf("bench: map heading follow per resting event | %.2f | us\n", restingUs);
    return 0;
}
