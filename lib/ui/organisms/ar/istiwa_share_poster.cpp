#include "lib/ui/organisms/ar/istiwa_share_poster.h"

#include "lib/generated/asset_catalog.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>

namespace zenvoro {

namespace {

constexpr qreal kLeft = 60, kTop = 232, kBottom = 422;
constexpr qreal kContentWidth = IstiwaSharePosterCard::kWidth - 2 * kLeft; // 960
constexpr qreal kPillHeight = 34 + 2 * 24;                                  // text plus padding
constexpr qreal kDateRow = 40;
constexpr qreal kHeadlineLine = 55; // 50 px at line height 1.1
constexpr qreal kFooter = 140;

QFont posterFont(qreal px, int weight)
{
    QFont f(QStringLiteral("Montserrat"));
    f.setPixelSize(int(px));
    f.setWeight(QFont::Weight(weight));
    return f;
}

// One line, cut with an ellipsis when too wide.
void drawLine(QPainter& p, const QRectF& r, const QString& text, const QFont& f, const QColor& c, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    p.setFont(f);
    p.setPen(c);
    const QString shown = QFontMetricsF(f).elidedText(text, Qt::ElideRight, r.width());
    p.drawText(r, int(align) | Qt::TextSingleLine, shown);
}

// At most `maxLines` lines; the last one ends with an ellipsis when cut.
qreal drawParagraph(QPainter& p, QPointF topLeft, qreal width, const QString& text, const QFont& f, const QColor& c, int maxLines,
                    qreal lineHeight)
{
    QTextLayout layout(text, f);
    layout.beginLayout();
    QStringList lines;
    int consumed = 0;
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    if (consumed < text.size() && !lines.isEmpty())
        lines.last() = QFontMetricsF(f).elidedText(lines.last() + QStringLiteral(" ") + text.mid(consumed), Qt::ElideRight, width);
    p.setFont(f);
    p.setPen(c);
    qreal y = topLeft.y();
    for (const QString& l : lines) {
        p.drawText(QRectF(topLeft.x(), y, width, lineHeight), int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine, l);
        y += lineHeight;
    }
    return y - topLeft.y();
}

void pinIcon(QPainter& p, const QRectF& r, const QColor& c)
{
    QPainterPath pin;
    const qreal w = r.width(), h = r.height();
    pin.moveTo(r.left() + w / 2, r.bottom());
    pin.cubicTo(r.left() + w * 0.1, r.top() + h * 0.55, r.left() + w * 0.05, r.top() + h * 0.1, r.left() + w / 2, r.top());
    pin.cubicTo(r.right() - w * 0.05, r.top() + h * 0.1, r.right() - w * 0.1, r.top() + h * 0.55, r.left() + w / 2, r.bottom());
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(pin);
    p.setBrush(QColor(0x10, 0x2A, 0x1D));
    p.drawEllipse(QPointF(r.left() + w / 2, r.top() + h * 0.38), w * 0.16, w * 0.16);
}

void sunIcon(QPainter& p, QPointF c, qreal size, const QColor& col)
{
    p.setPen(QPen(col, size * 0.08, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, size * 0.2, size * 0.2);
    for (int i = 0; i < 8; ++i) {
        const qreal a = i * M_PI / 4;
        p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * size * 0.32, c + QPointF(std::cos(a), std::sin(a)) * size * 0.46);
    }
}

void shieldIcon(QPainter& p, const QRectF& r, const QColor& col)
{
    QPainterPath shield;
    const qreal w = r.width(), h = r.height();
    shield.moveTo(r.left() + w / 2, r.top() + h * 0.06);
    shield.lineTo(r.right() - w * 0.12, r.top() + h * 0.2);
    shield.cubicTo(r.right() - w * 0.12, r.top() + h * 0.62, r.left() + w * 0.7, r.bottom() - h * 0.12, r.left() + w / 2, r.bottom() - h * 0.04);
    shield.cubicTo(r.left() + w * 0.3, r.bottom() - h * 0.12, r.left() + w * 0.12, r.top() + h * 0.62, r.left() + w * 0.12, r.top() + h * 0.2);
    shield.closeSubpath();
    p.setPen(QPen(col, w * 0.06, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shield);
    QPainterPath check;
    check.moveTo(r.left() + w * 0.33, r.top() + h * 0.5);
    check.lineTo(r.left() + w * 0.46, r.top() + h * 0.63);
    check.lineTo(r.left() + w * 0.69, r.top() + h * 0.38);
    p.drawPath(check);
}

} // namespace

QRectF IstiwaSharePosterCard::fitInside(const QSizeF& picture, const QRectF& box)
{
    if (picture.isEmpty())
        return {};
    const qreal scale = std::min({1.0, box.width() / picture.width(), box.height() / picture.height()});
    const QSizeF shown = picture * scale;
    return QRectF(box.center() - QPointF(shown.width() / 2, shown.height() / 2), shown);
}

QRectF IstiwaSharePosterCard::photoRect()
{
    const qreal top = kTop + kPillHeight + 32;
    const qreal below = 24 + kDateRow + 12 + 3 * kHeadlineLine + 24 + 1 + 24 + kFooter;
    const qreal bottom = kHeight - kBottom - below;
    return QRectF(kLeft, top, kContentWidth, std::max<qreal>(0, bottom - top));
}

void paintIstiwaPhotoOrFallback(QPainter& p, const QRectF& box, const QByteArray& photo, qreal radius)
{
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    p.setClipPath(clip);
    QImage picture;
    if (!photo.isEmpty() && picture.loadFromData(photo) && !picture.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(IstiwaSharePosterCard::fitInside(picture.size(), box), picture);
    } else {
        const QImage fallback = AssetCatalog::render(QStringLiteral("asset/image/istiwa_share_fallback.png"));
        if (!fallback.isNull()) {
            // Cover: fill the box, cropping what overflows.
            const qreal scale = std::max(box.width() / fallback.width(), box.height() / fallback.height());
            const QSizeF shown = QSizeF(fallback.size()) * scale;
            p.drawImage(QRectF(box.center() - QPointF(shown.width() / 2, shown.height() / 2), shown), fallback);
        } else {
            QLinearGradient g(box.topLeft(), box.bottomRight());
            g.setColorAt(0, QColor(0xFF57A77D));
            g.setColorAt(1, QColor(0xFF2F6B4F));
            p.fillRect(box, g);
        }
    }
    p.restore();
}

void IstiwaSharePosterCard::paint(QPainter& p) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF all(0, 0, kWidth, kHeight);
    p.fillRect(all, QColor(0xFF4E9F76));
    const QImage pattern = AssetCatalog::render(QStringLiteral("asset/image/istiwa_card_pattern.png"), QSize(kWidth, kHeight));
    if (!pattern.isNull())
        p.drawImage(all, pattern);

    // Pills.
    const QFont pillFont = posterFont(34, 500);
    const QFontMetricsF pm(pillFont);
    const qreal badgeWidth = std::min<qreal>(pm.horizontalAdvance(_content.badge) + 68, kContentWidth / 2);
    const QRectF badge(kLeft + kContentWidth - badgeWidth, kTop, badgeWidth, kPillHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF027653));
    p.drawRoundedRect(badge, kPillHeight / 2, kPillHeight / 2);
    drawLine(p, badge.adjusted(34, 0, -34, 0), _content.badge, pillFont, Qt::white, Qt::AlignCenter);
    if (!_content.locationLabel.isEmpty()) {
        const qreal room = kContentWidth - badgeWidth - 24;
        const qreal width = std::min(room, 34 + 34 + 10 + pm.horizontalAdvance(_content.locationLabel) + 34);
        const QRectF pill(kLeft, kTop, width, kPillHeight);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(0x99102A1D));
        p.drawRoundedRect(pill, kPillHeight / 2, kPillHeight / 2);
        pinIcon(p, QRectF(pill.left() + 34, pill.top() + 24, 28, 34), Qt::white);
        drawLine(p, QRectF(pill.left() + 34 + 34 + 10, pill.top(), width - 34 - 34 - 10 - 34, kPillHeight), _content.locationLabel, pillFont,
                 Qt::white);
    }

    // Photo.
    const QRectF photo = photoRect();
    paintIstiwaPhotoOrFallback(p, photo, _content.photo, 20);

    // Date, headline, divider, footer.
    qreal y = photo.bottom() + 24;
    sunIcon(p, QPointF(kLeft + 20, y + kDateRow / 2), 40, Qt::white);
    drawLine(p, QRectF(kLeft + 52, y, kContentWidth - 52, kDateRow), _content.dateTimeLabel, posterFont(35, 500), Qt::white);
    y += kDateRow + 12;
    drawParagraph(p, QPointF(kLeft, y), kContentWidth, _content.headline, posterFont(50, 700), Qt::white, 3, kHeadlineLine);
    y += 3 * kHeadlineLine + 24;
    p.fillRect(QRectF(kLeft, y, kContentWidth, 1), QColor(255, 255, 255, 61));
    y += 1 + 24;

    const QImage avatar = AssetCatalog::render(QStringLiteral("asset/image/istiwa_card_avatar.png"), QSize(140, 140));
    if (!avatar.isNull()) {
        p.save();
        QPainterPath circle;
        circle.addEllipse(QRectF(kLeft, y, 140, 140));
        p.setClipPath(circle);
        p.drawImage(QRectF(kLeft, y, 140, 140), avatar);
        p.restore();
    }
    const qreal textLeft = kLeft + 140 + 20;
    const qreal textWidth = kContentWidth - 140 - 20 - 16 - 88;
    drawLine(p, QRectF(textLeft, y + 22, textWidth, 48), _content.verified, posterFont(35, 700), Qt::white);
    drawLine(p, QRectF(textLeft, y + 74, textWidth, 42), _content.brandName, posterFont(30, 500), QColor(255, 255, 255, 178));
    shieldIcon(p, QRectF(kLeft + kContentWidth - 88, y + 26, 88, 88), Qt::white);
    p.restore();
}

QImage IstiwaSharePosterCard::render() const
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1);
    image.fill(Qt::transparent);
    QPainter p(&image);
    paint(p);
    p.end();
    return image;
}

QByteArray IstiwaSharePosterCard::renderPng() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!render().save(&buffer, "PNG"))
        return {};
    return bytes;
}

} // namespace zenvoro
