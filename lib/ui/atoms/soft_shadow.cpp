/*
 * Computes the shadow on the CPU and hands it to the scene graph as a finished picture. Setters
 * and size changes only request an update; updatePaintNode later scales radius and blur from item
 * units to device pixels, calls render and passes the image to pictureNode. render draws the solid
 * shape into an alpha plane, softens it with boxBlur and then tints it. It reads no item state, so
 * its result depends on its arguments alone.
 */
#include "lib/ui/atoms/soft_shadow.h"

#include "lib/ui/atoms/picture_node.h"

#include <QPainter>
#include <QQuickWindow>
#include <cmath>
#include <vector>

namespace zenvoro {

namespace {

// One box blur of the alpha plane along rows (step 1) or columns (step
// width), with a window of 2 * r + 1 pixels; what lies outside counts as 0.
void boxBlur(std::vector<float>& a, int width, int height, int r, bool rows)
{
    const int lines = rows ? height : width;
    const int length = rows ? width : height;
    const int stride = rows ? 1 : width;
    std::vector<float> line(size_t(length), 0.f);
    // The divisor stays the full window even at the borders, so values there fade towards 0.
    const float norm = 1.f / float(2 * r + 1);
    for (int l = 0; l < lines; ++l) {
        float* base = a.data() + (rows ? size_t(l) * size_t(width) : size_t(l));
        // The line is copied first because the results overwrite the plane while the window still
        // needs the old values.
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = base[size_t(i) * size_t(stride)];
        float sum = 0;
        for (int i = -r; i <= r; ++i)
            if (i >= 0 && i < length)
                sum += line[size_t(i)];
        for (int i = 0; i < length; ++i) {
            base[size_t(i) * size_t(stride)] = sum * norm;
            // Sliding the window costs the same for any r. With r = 2 and i = 3 the sum covers 1
            // to 5; then 1 leaves and 6 enters.
            const int out = i - r;
            const int in = i + r + 1;
            if (out >= 0)
                sum -= line[size_t(out)];
            if (in < length)
                sum += line[size_t(in)];
        }
    }
}

} // namespace

SoftShadow::SoftShadow(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void SoftShadow::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, _radius))
        return;
    _radius = radius;
    update();
    emit changed();
}

void SoftShadow::setBlur(qreal blur)
{
    // Clamped before the comparison, so a negative value set on a blur of 0 signals no change.
    blur = std::max<qreal>(0, blur);
    if (qFuzzyCompare(blur, _blur))
        return;
    _blur = blur;
    update();
    emit changed();
}

void SoftShadow::setColor(const QColor& color)
{
    if (color == _color)
        return;
    _color = color;
    update();
    emit changed();
}

QImage SoftShadow::render(QSize pixels, qreal radius, qreal blur, const QColor& color)
{
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    if (pixels.isEmpty())
        return out;
    // The shape, solid, then three box blurs: close to a Gaussian whose
    // reach is `blur`.
    QImage shape(pixels, QImage::Format_Alpha8);
    shape.fill(0);
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        // A 100 x 60 picture with blur 10 leaves an 80 x 40 shape. If the blur uses up a side,
        // nothing is drawn and the result stays transparent.
        const QRectF r = QRectF(QPointF(0, 0), QSizeF(pixels)).adjusted(blur, blur, -blur, -blur);
        if (!r.isEmpty())
            p.drawRoundedRect(r, radius, radius);
    }
    const int w = pixels.width();
    const int h = pixels.height();
    std::vector<float> a(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uchar* line = shape.constScanLine(y);
        for (int x = 0; x < w; ++x)
            a[size_t(y) * size_t(w) + size_t(x)] = line[x] / 255.f;
    }
    // Each pass spreads the edge by r pixels, so three reach about `blur`: 12 gives r = 4. Below
    // 1.5 r is 0 and the edge stays sharp.
    const int r = int(std::lround(blur / 3));
    if (r > 0)
        for (int pass = 0; pass < 3; ++pass) {
            boxBlur(a, w, h, r, true);
            boxBlur(a, w, h, r, false);
        }
    const float alpha = float(color.alphaF());
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // The running float sum can drift slightly outside 0 to 1.
            const float k = std::clamp(a[size_t(y) * size_t(w) + size_t(x)], 0.f, 1.f) * alpha;
            line[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), int(std::lround(k * 255))));
        }
    }
    return out;
}

void SoftShadow::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode* SoftShadow::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    if (pixels.isEmpty() || !window() || _color.alpha() == 0) {
        // The old node belongs to this function, so it must be deleted when null is returned.
        delete old;
        return nullptr;
    }
    QImage picture = render(pixels, _radius * dpr, _blur * dpr, _color);
    picture.setDevicePixelRatio(dpr);
    // The rectangle follows the rounded-up pixel count: 10.3 units at ratio 2 become 21 pixels,
    // hence 10.5 units, and the picture isn't rescaled.
    return pictureNode(*this, old, pixels, dpr, QRectF(0, 0, pixels.width() / dpr, pixels.height() / dpr),
                       [&picture](QPainter& p) { p.drawImage(0, 0, picture); });
}

} // namespace zenvoro
