/*
 * Measures the dark part of the frame's central window and accepts it as a shadow only if every
 * measurement is within its limits. The frame overload unpacks the first plane and passes its
 * bytes on without copying. The raw overload samples brightness on a grid, derives a dark
 * threshold from the brightest quarter, then describes the samples below it by their spread,
 * direction, position and continuity. A stage with too few samples leaves its fields at their
 * defaults, and those make the final test fail.
 */
#include "lib/utils/istiwa_shadow_detector.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace zenvoro {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Sample {
    int luma;
    int x;
    int y;
};

} // namespace

QString ShadowReading::toString() const
{
    // Each arg() fills the lowest-numbered marker left, so the calls must keep the order of the
    // fields. The bare % after %4 and %7 stays as a percent sign: a darkFrac of 0.25 prints as
    // 25%.
    return QStringLiteral("bright=%1 dark=%2 contrast=%3 darkFrac=%4% elong=%5 axis=%6° cover=%7% off=%8 present=%9")
        .arg(bright, 0, 'f', 0)
        .arg(dark, 0, 'f', 0)
        .arg(contrast, 0, 'f', 0)
        .arg(darkFrac * 100, 0, 'f', 0)
        .arg(elongation, 0, 'f', 1)
        .arg(axisDeg, 0, 'f', 0)
        .arg(cover * 100, 0, 'f', 0)
        .arg(off, 0, 'f', 2)
        .arg(present ? QStringLiteral("true") : QStringLiteral("false"));
}

ShadowReading IstiwaShadowDetector::analyze(const BgraFrame& frame)
{
    if (frame.planes.isEmpty())
        throw std::invalid_argument("frame has no planes");
    const ImagePlane& plane = frame.planes.first();
    return analyze(reinterpret_cast<const uchar*>(plane.bytes.constData()), plane.bytes.size(), frame.width,
                   frame.height, plane.bytesPerRow);
}

ShadowReading IstiwaShadowDetector::analyze(const uchar* bytes, qsizetype byteCount, int width, int height, int stride)
{
    if (width < 0 || height < 0 || stride < 0 || byteCount < 0 || (byteCount > 0 && !bytes))
        throw std::invalid_argument("impossible frame layout");

    const int x0 = int(std::floor(0.3 * width));
    const int x1 = int(std::floor(0.7 * width));
    const int y0 = int(std::floor(0.3 * height));
    const int y1 = int(std::floor(0.7 * height));
    // Keeps the position beside the brightness, because the shape is measured later from the dark
    // samples alone.
    const int step = int(std::floor(std::clamp(double(width) / 60.0, 1.0, 12.0)));

    std::vector<Sample> samples;
    samples.reserve(size_t(std::max(0, (x1 - x0) / step + 1)) * size_t(std::max(0, (y1 - y0) / step + 1)));
    for (int y = y0; y < y1; y += step) {
        for (int x = x0; x < x1; x += step) {
            // Widened to 64 bits before multiplying, so a large stride times a row number cannot
            // overflow int.
            const qint64 offset = qint64(y) * stride + 4 * qint64(x);
            if (offset + 2 >= byteCount)
                continue; // would read past the plane
            const double b = bytes[offset];
            const double g = bytes[offset + 1];
            const double r = bytes[offset + 2];
            const int luma = int(std::round(0.299 * r + 0.587 * g + 0.114 * b));
            samples.push_back({luma, x, y});
        }
    }

    const int n = int(samples.size());
    ShadowReading out;
    if (n < 20)
        return out;

    std::vector<int> sorted;
    sorted.reserve(size_t(n));
    for (const Sample& s : samples)
        sorted.push_back(s.luma);
    std::sort(sorted.begin(), sorted.end());
    // The means of the darkest and brightest quarters are used instead of the extremes, so one
    // stray pixel has little effect; 21 samples give quarters of 5.
    const int q = std::clamp(int(std::floor(0.25 * n)), 1, n);
    double darkSum = 0, brightSum = 0;
    for (int i = 0; i < q; ++i) {
        darkSum += sorted[size_t(i)];
        brightSum += sorted[size_t(n - 1 - i)];
    }
    out.dark = darkSum / q;
    out.bright = brightSum / q;
    out.contrast = out.bright - out.dark;

    // Relative to the lit surface: with bright at 200, a luma of 119 counts as dark and 120 does
    // not.
    const double threshold = 0.6 * out.bright;
    std::vector<const Sample*> darkSamples;
    for (const Sample& s : samples)
        if (s.luma < threshold)
            darkSamples.push_back(&s);
    const int k = int(darkSamples.size());
    out.darkFrac = double(k) / n;

    if (k >= 10) {
        double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
        for (const Sample* s : darkSamples) {
            sx += s->x;
            sy += s->y;
            sxx += double(s->x) * s->x;
            syy += double(s->y) * s->y;
            sxy += double(s->x) * s->y;
        }
        const double mx = sx / k, my = sy / k;
        const double vxx = sxx / k - mx * mx;
        const double vyy = syy / k - my * my;
        const double vxy = sxy / k - mx * my;
        const double tr = vxx + vyy;
        // The eigenvalues of the 2 x 2 covariance matrix are tr/2 ± sqrt(d). Rounding can push d
        // slightly below zero, which would turn the square root into NaN, hence the reset to 0.
        double d = tr * tr / 4.0 - (vxx * vyy - vxy * vxy);
        if (!(d > 0))
            d = 0;
        const double l1 = tr / 2.0 + std::sqrt(d);
        const double l2 = tr / 2.0 - std::sqrt(d);
        // Ratio of the spreads along and across the patch: variances of 400 and 100 give 2. A
        // patch with almost no width gets 999 instead of a division by nearly zero.
        out.elongation = l2 > 0.5 ? std::sqrt(l1 / l2) : 999.0;

        const double axis = 0.5 * std::atan2(2 * vxy, vxx - vyy) * 180.0 / kPi;
        // An axis has no direction, so the angle is folded into [0, 180): -30 becomes 150.
        out.axisDeg = std::fmod(std::fmod(axis, 180.0) + 180.0, 180.0);
        // Distance of the dark centre from the window centre as a fraction of the window's size,
        // taking the worse axis; 0 is centred and 0.5 is at an edge.
        out.off = std::max(std::abs(mx - (x0 + x1) / 2.0) / std::max(x1 - x0, 1),
                           std::abs(my - (y0 + y1) / 2.0) / std::max(y1 - y0, 1));

        const double theta = out.axisDeg * kPi / 180.0;
        const double c = std::cos(theta), sn = std::sin(theta);
        std::vector<double> proj;
        proj.reserve(size_t(k));
        double lo = 0, hi = 0;
        for (const Sample* s : darkSamples) {
            const double p = (s->x - mx) * c + (s->y - my) * sn;
            if (proj.empty() || p < lo)
                lo = p;
            if (proj.empty() || p > hi)
                hi = p;
            proj.push_back(p);
        }
        if (hi - lo > 0.001) {
            bool bins[6] = {false, false, false, false, false, false};
            // Splits the length along the axis into six equal bins and marks those that hold a
            // dark sample. The farthest sample computes to 6 and is clamped into bin 5. Two blobs
            // at the ends fill only 2 of 6, a cover of 0.33, which fails the 0.5 limit below.
            for (double p : proj)
                bins[std::clamp(int(std::floor((p - lo) / (hi - lo) * 6.0)), 0, 5)] = true;
            out.cover = double(std::count(std::begin(bins), std::end(bins), true)) / 6.0;
        }
    }

    out.present = out.bright >= 105 && out.contrast >= 45 && out.darkFrac >= 0.15 && out.darkFrac <= 0.82
                  && out.elongation >= 1.2 && out.cover >= 0.5 && out.off <= 0.35;
    return out;
}

} // namespace zenvoro
