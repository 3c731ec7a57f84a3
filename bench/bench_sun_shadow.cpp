// Sun positions per second and the shadow detector's time per frame (1080p
// and camera-sized), medians of several rounds.
//
// Prints "bench: <figure> | <value> | <unit>" lines.
#include "lib/utils/istiwa_shadow_detector.h"
#include "lib/utils/istiwa_sun_calculator.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zenvoro;

namespace {

// Sorts its own copy and needs at least one value. With the nine rounds used here it returns the
// fifth smallest, so a few disturbed rounds do not move the figure.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Draws a dark upright bar on a light ground at four bytes a pixel. The bar takes the middle 6 %
// of the width, columns 226 to 254 of a 480 wide frame, and runs from about 35 % of the height to
// the bottom. Bytes past the last pixel of a row stay zero.
QByteArray stickFrame(int w, int h, int stride)
{
    QByteArray bytes(qsizetype(stride) * h, char(0));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool shadow = x > w * 0.47 && x < w * 0.53 && y > h * 0.35;
            const uchar v = shadow ? 45 : 205;
            uchar* p = reinterpret_cast<uchar*>(bytes.data()) + qsizetype(y) * stride + 4 * x;
            p[0] = v;
            p[1] = v;
            p[2] = v;
            p[3] = 255;
        }
    return bytes;
}

// The frame is built once, outside the timing.
double detectorMicros(int w, int h)
{
    // Rows are 64 bytes longer than their pixels, 1984 instead of 1920 at width 480, so the
    // detector has to step by stride.
    const int stride = 4 * w + 64;
    const QByteArray frame = stickFrame(w, h, stride);
    std::vector<double> rounds;
    // Being volatile, it keeps the compiler from dropping calls whose results are otherwise
    // unused.
    volatile bool sink = false;
    for (int r = 0; r < 9; ++r) {
        const int n = 200;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i)
            sink = sink ^ IstiwaShadowDetector::analyze(reinterpret_cast<const uchar*>(frame.constData()), frame.size(), w, h, stride).present;
        rounds.push_back(double(t.nsecsElapsed()) / 1000.0 / n);
    }
    return median(rounds);
}

} // namespace

int main()
{
    std::vector<double> rates;
    volatile double sink = 0;
    for (int r = 0; r < 9; ++r) {
        const int n = 200000;
        QElapsedTimer t;
        t.start();
        // Time moves 997 ms a step and the latitude cycles through seven values, so neighbouring
        // calls never get the same input.
        for (int i = 0; i < n; ++i)
            sink = sink + IstiwaSunCalculator::sunPositionAtMs(1784193000000LL + qint64(i) * 997, 21.4 + (i % 7), 39.8).elevationDeg;
        // Calls divided by seconds: a round of 0.1 s would give 2,000,000 a second.
        rates.push_back(n / (double(t.nsecsElapsed()) / 1e9));
    }
    std::printf("bench: sun positions per second | %.0f | 1/s\n", median(rates));
    std::printf("bench: shadow detector, 1080p frame | %.1f | us\n", detectorMicros(1920, 1080));
    std::printf("bench: shadow detector, camera frame 480x360 | %.1f | us\n", detectorMicros(480, 360));
    return 0;
}
