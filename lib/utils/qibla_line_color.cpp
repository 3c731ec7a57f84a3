/*
 * Turns the angle off the qibla into a line colour and a marker picture. The angle becomes a
 * greenness from 0 to 1, the scale of the animator's target; the animator eases towards it and
 * publishes an integer level. That level indexes a colour table built once, and maps to a coarser
 * marker step. Marker pictures are cross-faded from two decoded images, either on demand with a
 * small cache or all at once as a list.
 */
#include "lib/utils/qibla_line_color.h"
#include "lib/utils/png_bytes.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

namespace zenvoro {

namespace {

struct Lab {
    double L, a, b;
};

double srgbToLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double linearToSrgb(double c) { return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055; }

// Ignores alpha. The channels are made linear first because the matrix holds only for linear
// light; the cube roots then make equal steps look roughly equal.
Lab toOklab(QRgb c)
{
    const double r = srgbToLinear(qRed(c) / 255.0);
    const double g = srgbToLinear(qGreen(c) / 255.0);
    const double b = srgbToLinear(qBlue(c) / 255.0);
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

// A mix in OKLab can land slightly outside sRGB, so the value is cut to 0..1 before the gamma
// curve.
int toChannel(double linear)
{
    const double c = linearToSrgb(std::clamp(linear, 0.0, 1.0));
    return std::clamp(int(std::round(c * 255.0)), 0, 255);
}

QRgb fromOklab(const Lab& lab)
{
    const double l_ = lab.L + 0.3963377774 * lab.a + 0.2158037573 * lab.b;
    const double m_ = lab.L - 0.1055613458 * lab.a - 0.0638541728 * lab.b;
    const double s_ = lab.L - 0.0894841775 * lab.a - 1.2914855480 * lab.b;
    const double l = l_ * l_ * l_, m = m_ * m_ * m_, s = s_ * s_ * s_;
    const double r = 4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s;
    const double g = -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s;
    const double b = -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s;
    return qRgba(toChannel(r), toChannel(g), toChannel(b), 255);
}

const std::array<QRgb, kQiblaLineMaxLevel + 1>& levels()
{
    static const std::array<QRgb, kQiblaLineMaxLevel + 1> table = [] {
        std::array<QRgb, kQiblaLineMaxLevel + 1> t{};
        const Lab a = toOklab(kQiblaLineBlue), b = toOklab(kQiblaLineGreen);
        // The ends are set directly, so rounding on the way through OKLab and back cannot shift
        // them.
        t[0] = kQiblaLineBlue;
        t[kQiblaLineMaxLevel] = kQiblaLineGreen;
        for (int i = 1; i < kQiblaLineMaxLevel; ++i) {
            const double f = double(i) / kQiblaLineMaxLevel;
            t[i] = fromOklab({a.L + (b.L - a.L) * f, a.a + (b.a - a.a) * f, a.b + (b.b - a.b) * f});
        }
        return t;
    }();
    return table;
}

// Rounds to the nearest level: 0.5 gives 32, and 64 is reached from 63.5/64, about 0.992.
int levelOf(double greenness) { return int(std::round(greenness * kQiblaLineMaxLevel)); }

QByteArray encodePng(const QImage& img)
{
    // In-app only (to the map): written uncompressed, which is far quicker.
    return storedPng(img);
}

} // namespace

QRgb qiblaLineColorForLevel(int level) { return levels()[std::clamp(level, 0, kQiblaLineMaxLevel)]; }

double qiblaLineGreenness(double d)
{
    if (!std::isfinite(d))
        return 0;
    // At 7.25 degrees t is 0.75 and the result 0.84375, which is level 54.
    const double t = std::clamp((20.0 - d) / 17.0, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

int qiblaCursorLevelFor(int level)
{
    const int l = std::clamp(level, 0, kQiblaLineMaxLevel);
    // Four line levels share a picture, and halves round up: level 2 already gives picture 1,
    // level 62 gives 16.
    return int(std::round(l * 16.0 / 64.0));
}

// --- animator ---------------------------------------------------------------

QiblaLineColorAnimator::QiblaLineColorAnimator(QObject* parent) : QObject(parent) {}

QiblaLineColorAnimator::~QiblaLineColorAnimator() { dispose(); }

void QiblaLineColorAnimator::setTarget(double x)
{
    if (_disposed)
        return;
    x = std::clamp(x, 0.0, 1.0);
    // Steps under 1/64 are dropped, but exact 0 and 1 pass so that the line can reach its end
    // colours. The comparison is with the last target taken, so a slow drift still adds up and
    // gets through.
    if (x != 0 && x != 1 && std::fabs(x - _target) < 1.0 / kQiblaLineMaxLevel)
        return;
    _target = x;
    _ensureTicking();
}

bool QiblaLineColorAnimator::_settled() const { return _current == _target && _level == levelOf(_current); }

void QiblaLineColorAnimator::_ensureTicking()
{
    // A timer already running picks up the new target on its next tick.
    if (_timer.isActive() || _settled())
        return;
    _timer.startPeriodic(kTickIntervalMs, [this] { _tick(); });
}

void QiblaLineColorAnimator::_tick()
{
    // The share of the remaining gap closed per tick, about 0.197 here: from 0 towards 1 the first
    // tick reaches level 13.
    const double k = 1 - std::exp(-double(kTickIntervalMs) / double(kTimeConstantMs));
    _current += (_target - _current) * k;
    // Exponential easing only creeps towards its target; snapping once both round to the same
    // level lets _settled() become true and the timer stop.
    if (levelOf(_current) == levelOf(_target))
        _current = _target;
    const int next = levelOf(_current);
    if (next != _level) {
        _level = next;
        emit changed();
    }
    // Checked after the signal, so a listener that sets a new target from changed() keeps the
    // timer running.
    if (_settled())
        _timer.cancel();
}

void QiblaLineColorAnimator::dispose()
{
    // From here on setTarget() is ignored, so nothing restarts the timer, whose callback holds a
    // bare this.
    _disposed = true;
    _timer.cancel();
}

// --- cursor blends ----------------------------------------------------------

namespace {
// Level i (1..15) of the blend from start to end; empty when it cannot be
// written.
QByteArray blendLevel(const QImage& start, const QImage& end, int i)
{
    const QRect rect(QPoint(0, 0), start.size());
    QImage canvas(start.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        // The inner block ends the painter before the canvas is encoded.
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setOpacity(1.0 - i / 16.0);
        p.drawImage(rect, start);
        // Plus adds the two weighted pictures, so a pixel opaque in both stays opaque. Drawing
        // over instead would leave alpha 0.75 at the midpoint.
        p.setCompositionMode(QPainter::CompositionMode_Plus);
        p.setOpacity(i / 16.0);
        p.drawImage(rect, end, end.rect());
    }
    return encodePng(canvas);
}

bool readable(const QImage& start, const QImage& end)
{
    return !start.isNull() && !end.isNull() && start.width() >= 1 && start.height() >= 1;
}

QList<QByteArray> blendLevels(const QByteArray& startPng, const QByteArray& endPng)
{
    const QList<QByteArray> fallback{startPng, endPng};
    const QImage start = readPng(startPng);
    const QImage end = readPng(endPng);
    if (!readable(start, end))
        return fallback;
    QList<QByteArray> out;
    out.reserve(kQiblaCursorLevels);
    out.append(startPng);
    for (int i = 1; i <= 15; ++i) {
        const QByteArray png = blendLevel(start, end, i);
        // One failed blend discards those already made: the list holds either all 17 levels or
        // just the two inputs, never a part.
        if (png.isEmpty())
            return fallback;
        out.append(png);
    }
    out.append(endPng);
    return out;
}
} // namespace

QiblaCursorLevels::QiblaCursorLevels(QByteArray startPng, QByteArray endPng, QImage start, QImage end)
    : _startPng(std::move(startPng)), _endPng(std::move(endPng)), _start(std::move(start)), _end(std::move(end))
{
}

std::shared_ptr<const QiblaCursorLevels> QiblaCursorLevels::make(QByteArray startPng, QByteArray endPng)
{
    QImage start = readPng(startPng);
    QImage end = readPng(endPng);
    if (!readable(start, end))
        return nullptr;
    // The constructor is private, which std::make_shared could not reach.
    return std::shared_ptr<const QiblaCursorLevels>(
        new QiblaCursorLevels(std::move(startPng), std::move(endPng), std::move(start), std::move(end)));
}

// Although const, this rewrites the mutable cache, so calls on a shared object must not overlap
// between threads.
QByteArray QiblaCursorLevels::at(int k) const
{
    k = std::clamp(k, 0, kQiblaCursorLevels - 1);
    if (k == 0)
        return _startPng;
    if (k == kQiblaCursorLevels - 1)
        return _endPng;
    if (_last.level == k)
        return _last.png;
    // Swapping keeps both entries: for levels 7, 8, 7 the second 7 comes from the cache, and a
    // following 8 does too.
    if (_before.level == k) {
        std::swap(_last, _before);
        return _last.png;
    }
    const QByteArray png = blendLevel(_start, _end, k);
    _before = std::move(_last);
    // A blend that cannot be written shows the plain picture.
    _last = Blend{k, png.isEmpty() ? _startPng : png};
    return _last.png;
}

Task<std::shared_ptr<const QiblaCursorLevels>> QiblaCursorBlendLoader::load(QByteArray startPng, QByteArray endPng)
{
    // Of two loads in the same turn the first holds 1 but finds 2 when it runs, and so yields
    // null. The callback shares ownership of the counter and can outlive the loader.
    const int mine = ++*_generation;
    Completer<std::shared_ptr<const QiblaCursorLevels>> result;
    // Made on the next turn, so that a newer request made meanwhile
    // supersedes this one. A plain callback rather than a coroutine waiting
    // on the clock: when the clock drops it unrun (the app ends first),
    // nothing of the request stays behind.
    Clock::instance().schedule(0, 0, [generation = _generation, mine, result, startPng, endPng]() mutable {
        // Null also stands for an unreadable picture, so the caller cannot tell the two cases
        // apart.
        result.complete(*generation != mine ? nullptr : QiblaCursorLevels::make(startPng, endPng));
    });
    return result.task();
}

// All the blending happens within this call, before the task is returned.
Task<QList<QByteArray>> buildCursorBlendLevels(QByteArray startPng, QByteArray endPng)
{
    return Task<QList<QByteArray>>::fromValue(blendLevels(startPng, endPng));
}

} // namespace zenvoro
