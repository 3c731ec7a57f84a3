// Time to paint one frame of the prayer mat over a 1080 x 1920 camera frame:
// the found, girih mat docked at the bottom (the heaviest ornament), with the
// pulse and ripples moving as the camera view's animation drives them, and
// the share of a 60 Hz frame budget it takes. Prints one
// "bench: <figure> | <value> | <unit>" line per case.
#include "lib/ui/organisms/ar/ar_seccade_painter.h"
#include "lib/main.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>

using namespace zenvoro;

namespace {

struct Case {
    const char* name;
    SeccadeMode mode;
    SeccadeMotifStyle motif;
    bool found;
    double relDeg;
    // A reading every this many frames moves a grounded mat (0: still).
    int readingEvery = 0;
};

// As the camera view paints it: the still parts kept between frames.
double run(const Case& c, QImage& canvas, int frames)
{
    SeccadeStillLayer still;
    const SeccadePalette& palette = SeccadePalettes::byId(QStringLiteral("emerald"));
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < frames; ++i) {
        const double t = double(i % 144) / 144.0; // one 2400 ms cycle at 60 Hz
        canvas.fill(Qt::transparent);
        QPainter p(&canvas);
        const double relDeg = c.readingEvery ? c.relDeg + 0.37 * (i / c.readingEvery) : c.relDeg;
        ArSeccadePainter(relDeg, c.found, c.mode, palette, c.motif, 0.5 + 0.5 * std::sin(2 * M_PI * t), t, 340)
            .paint(p, canvas.size(), &still);
    }
    return double(timer.nsecsElapsed()) / 1e6 / frames;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    useOneRasterThread(); // as the app paints
    const int frames = argc > 1 ? std::max(1, atoi(argv[1])) : 120;
    QImage canvas(1080, 1920, QImage::Format_ARGB32_Premultiplied);
    const Case cases[] = {
        {"mat_docked_girih_found", SeccadeMode::docked, SeccadeMotifStyle::girih, true, 0},
        {"mat_docked_arabesk", SeccadeMode::docked, SeccadeMotifStyle::arabesk, false, 8},
        {"mat_grounded_sade", SeccadeMode::grounded, SeccadeMotifStyle::sade, false, 12},
        // Turning: a new reading every third frame (20 a second at 60 Hz) moves the mat.
        {"mat_grounded_girih_turning", SeccadeMode::grounded, SeccadeMotifStyle::girih, false, 6, 3},
    };
    run(cases[0], canvas, 5); // warm up
    constexpr double kBudgetMs = 1000.0 / 60.0;
    for (const Case& c : cases) {
        const double ms = run(c, canvas, frames);
        std::printf("bench: prayer mat frame 1080x1920, %s (%.0f %% of a 60 Hz frame) | %.3f | ms\n", c.name,
                    100.0 * ms / kBudgetMs, ms);
    }
    return 0;
}
