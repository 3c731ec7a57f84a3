// Time to paint one frame of the compass strip at the width of a 1080 x 1920
// screen (the tape is 116/1792 of the height): shadow, glowing body, ticks
// with their labels and shadows, the Kaaba marker and the pointer, at a
// heading that moves every frame; and the halo of the aligned state. Prints
// the time per frame and the share of a 60 Hz frame budget.
#include "lib/ui/organisms/ar/qibla_compass_strip.h"
#include "lib/main.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

using namespace zenvoro;

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    useOneRasterThread(); // as the app paints
    const int frames = argc > 1 ? std::max(1, atoi(argv[1])) : 240;
    const QSize size(1080, int(1920 * 116.0 / 1792.0));
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    const QImage kaaba = QiblaCompassStripItem::kaabaImage();
    constexpr double kBudgetMs = 1000.0 / 60.0;

    auto strip = [&](int i, bool aligned) {
        StripPainter s;
        s.heading = 100.0 + i * 0.37;
        s.qiblaBearing = aligned ? *s.heading : 151.6;
        s.aligned = aligned;
        s.glow = QiblaCompassStripGeometry::glow(s.heading, s.qiblaBearing, aligned);
        s.radius = 0.26 * size.height();
        s.labelSize = 24.0 * size.width() / 828.0;
        s.kaabaLabelSize = 15.0 * size.width() / 828.0;
        s.kaaba = kaaba;
        return s;
    };
    struct Result {
        const char* name;
        double ms;
    };
    auto time = [&](const char* name, auto paintOne) {
        paintOne(0); // warm up (blur caches)
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < frames; ++i)
            paintOne(i);
        return Result{name, double(timer.nsecsElapsed()) / 1e6 / frames};
    };
    const Result results[] = {
        time("strip_frame", [&](int i) {
            canvas.fill(Qt::transparent);
            QPainter p(&canvas);
            strip(i, false).paint(p, size);
        }),
        time("strip_frame_aligned_with_halo", [&](int i) {
            canvas.fill(Qt::transparent);
            QPainter p(&canvas);
            const StripPainter s = strip(i, true);
            s.paint(p, size);
            HaloPainter h;
            h.heading = s.heading;
            h.qiblaBearing = s.qiblaBearing;
            h.t = double(i % 84) / 84.0;
            h.color = QColor(0xA6, 0xCF, 0xBA);
            h.paint(p, size);
        }),
    };
    for (const Result& r : results) {
        std::printf("bench: %s %dx%d (%.0f %% of a 60 Hz frame) | %.3f | ms\n", r.name, size.width(), size.height(),
                    100.0 * r.ms / kBudgetMs, r.ms);
    }
    return 0;
}
