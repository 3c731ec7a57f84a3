// The compass page's work per heading sample in C++: the circular low-pass,
// the found gate with its hysteresis and the dial's angle, over a turning
// path that crosses north and passes the qibla.
//
// Prints "bench: <figure> | <value> | <unit>".
#include "lib/managers/location_manager.h"
#include "lib/ui/pages/compass_view_controller.h"
#include "lib/utils/qibla_found_gate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace zenvoro;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    LocationManager location;
    QiblaFoundGate gate;
    const double bearing = 151.62;
    std::vector<double> rounds;
    volatile double sink = 0;
    for (int r = 0; r < 9; ++r) {
        const int n = 200000;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i) {
            const double raw = std::fmod(100.0 + 0.37 * i, 360.0);
            const double h = location.filterHeading(raw);
            const bool found = gate.evaluate(QStringLiteral("compass"), bearing, h);
            sink = sink + CompassViewController::dialHeading(h) + (found ? 1 : 0);
        }
        rounds.push_back(double(t.nsecsElapsed()) / 1000.0 / n);
    }
    std::sort(rounds.begin(), rounds.end());
    std::printf("bench: heading path per sample (C++) | %.3f | us\n", rounds[rounds.size() / 2]);
    return 0;
}
