// The AR page's warm-up as the page's first entry meets it: the longest time
// the thread that draws the page is held, either by the call itself or as a
// gap between the ticks of a 1 ms timer on that thread while the warm-up's
// twelve mats are painted. Prints "bench: <figure> | <value> | <unit>" lines.
#include "lib/ui/organisms/ar/ar_qibla_page_controller.h"
#include "lib/main.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>

using namespace zenvoro;

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    useOneRasterThread(); // as the app paints
    QElapsedTimer clock;
    double longestGapMs = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGapMs = std::max(longestGapMs, double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
    });
    QTimer::singleShot(50, [&] {
        QElapsedTimer held;
        held.start();
        ArQiblaPageController::warmUp();
        const double heldMs = double(held.nsecsElapsed()) / 1e6;
        longestGapMs = std::max(longestGapMs, heldMs);
        clock.start();
        tick.start(1);
        std::printf("bench: AR warm-up, the UI thread held by the call | %.2f | ms\n", heldMs);
    });
    QTimer::singleShot(1500, [&] {
        std::printf("bench: AR warm-up, longest stall of the UI thread (1 ms ticks over 1.4 s) | %.2f | ms\n", longestGapMs);
        app.quit();
    });
    return app.exec();
}
