/*
 * Paints one set of share content in two layouts: a fixed poster that can be encoded as PNG bytes,
 * and a card that scales with the width it is given. For the poster, renderPng calls render, which
 * paints onto a new image; the card paints straight onto the caller's painter. Both layouts send
 * their photo through paintIstiwaPhotoOrFallback and their texts through drawLine and
 * drawParagraph. The small helpers leave their pen, brush or font on the painter, so a caller sets
 * its own again before the next shape. The vertical sums in photoRect and in the poster's paint
 * describe the same column and have to change together.
 */
#include "lib/ui/organisms/ar/istiwa_share_poster.h"

#include "lib/generated/asset_catalog.h"
#include "lib/generated/draw_kit.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>

namespace zenvoro {

namespace {

// kBottom is the free height under the footer, not a y position: the footer ends at 1920 - 422 =
// 1498.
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
    // The layout is used just to find the break positions; the lines are then drawn one by one at
    // the given lineHeight, so the spacing does not depend on the font. The return value is the
    // drawn height, e.g. two lines at 55 give 110.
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
    // Text is left over after the last allowed line. The rest is joined to that line again to make
    // it too wide, so that elidedText cuts it and adds the ellipsis; the line on its own would fit
    // and show no cut.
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

// Counts lines the way drawParagraph breaks them, without drawing. The card needs the number
// before it can place its headline, so both calls have to get the same text, font, width and
// limit.
int lineCount(const QString& text, const QFont& f, qreal width, int maxLines)
{
    QTextLayout layout(text, f);
    layout.beginLayout();
    int n = 0;
    while (n < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        ++n;
    }
    layout.endLayout();
    return n;
}

// A drop with its tip at the bottom centre: one curve runs up the left side to the top centre, the
// other back down the right. The dot is a fixed dark green, whatever colour is passed for the
// body.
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

// The size is the full width, ray ends included: at 40 the rays stop 18.4 from the centre and the
// round caps of the 3.2 wide pen add 1.6, which makes 20.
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
    // No fill, which the check below needs too: as an open path it would otherwise be filled as a
    // triangle.
    p.setBrush(Qt::NoBrush);
    p.drawPath(shield);
    QPainterPath check;
    check.moveTo(r.left() + w * 0.33, r.top() + h * 0.5);
    check.lineTo(r.left() + w * 0.46, r.top() + h * 0.63);
    check.lineTo(r.left() + w * 0.69, r.top() + h * 0.38);
    p.drawPath(check);
}

} // namespace

// The scale is capped at 1, so a small picture is centred at its own size. A 1920 x 1080 picture
// in the 960 x 722 poster box gets min(1, 0.5, 0.669) = 0.5 and shows as 960 x 540 with 91 free
// above and below.
QRectF IstiwaSharePosterCard::fitInside(const QSizeF& picture, const QRectF& box)
{
    if (picture.isEmpty())
        return {};
    const qreal scale = std::min({1.0, box.width() / picture.width(), box.height() / picture.height()});
    const QSizeF shown = picture * scale;
    return QRectF(box.center() - QPointF(shown.width() / 2, shown.height() / 2), shown);
}

// Works inwards from both ends. The top is 232 + 82 + 32 = 346; the rows under the photo take 430,
// so the bottom is 1920 - 422 - 430 = 1068 and the photo gets 960 x 722. Three headline lines are
// reserved even when the headline is shorter, so the box does not depend on the content.
QRectF IstiwaSharePosterCard::photoRect()
{
    const qreal top = kTop + kPillHeight + 32;
    const qreal below = 24 + kDateRow + 12 + 3 * kHeadlineLine + 24 + 1 + 24 + kFooter;
    const qreal bottom = kHeight - kBottom - below;
    return QRectF(kLeft, top, kContentWidth, std::max<qreal>(0, bottom - top));
}

// The clip rounds the box, not the picture: where a photo leaves free bands, what was painted
// before shows through and the photo's own corners stay square.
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
    // 34 of padding on both sides, and at most half the content width (480), so a long badge
    // leaves space for the location pill.
    const qreal badgeWidth = std::min<qreal>(pm.horizontalAdvance(_content.badge) + 68, kContentWidth / 2);
    const QRectF badge(kLeft + kContentWidth - badgeWidth, kTop, badgeWidth, kPillHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF027653));
    p.drawRoundedRect(badge, kPillHeight / 2, kPillHeight / 2);
    drawLine(p, badge.adjusted(34, 0, -34, 0), _content.badge, pillFont, Qt::white, Qt::AlignCenter);
    if (!_content.locationLabel.isEmpty()) {
        // What the badge leaves, less a gap of 24: a 268 wide badge leaves 960 - 268 - 24 = 668. A
        // longer location text is elided within that.
        const qreal room = kContentWidth - badgeWidth - 24;
        const qreal width = std::min(room, 34 + 34 + 10 + pm.horizontalAdvance(_content.locationLabel) + 34);
        const QRectF pill(kLeft, kTop, width, kPillHeight);
        // drawLine left a white pen, which would outline this pill.
        p.setPen(Qt::NoPen);
        // fromRgba keeps the alpha byte, 0x99 or 60 percent; the plain QColor constructor ignores
        // it and would give an opaque pill.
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
    // Moves on by three lines whatever height was drawn, so a short headline does not pull the
    // divider and the footer up.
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
    // This is 696: the texts run from 220 to 916, 16 before the shield at 932.
    const qreal textWidth = kContentWidth - 140 - 20 - 16 - 88;
    drawLine(p, QRectF(textLeft, y + 22, textWidth, 48), _content.verified, posterFont(35, 700), Qt::white);
    drawLine(p, QRectF(textLeft, y + 74, textWidth, 42), _content.brandName, posterFont(30, 500), QColor(255, 255, 255, 178));
    shieldIcon(p, QRectF(kLeft + kContentWidth - 88, y + 26, 88, 88), Qt::white);
    p.restore();
}

// Lengths are multiples of u, so a 358 wide card halves them. The height passed in sizes just the
// background and its clip; the photo and the strip are placed from the width, so they fill the
// card exactly when the height is heightFor(width).
void IstiwaShareCardPainter::paint(QPainter& p, const QSizeF& size) const
{
    const qreal w = size.width();
    if (w <= 0 || size.height() <= 0)
        return;
    const qreal u = w / 716.0; // one unit of the card's own design width
    const QColor green = isDark ? QColor(0xFF056946) : QColor(0xFF2E835D);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF card(0, 0, w, size.height());
    QPainterPath clip;
    clip.addRoundedRect(card, 28 * u, 28 * u);
    p.setClipPath(clip);
    p.fillRect(card, isDark ? QColor(0xFF1E2329) : QColor(Qt::white));

    const QRectF photo(0, 0, w, w / kPhotoAspect);
    paintIstiwaPhotoOrFallback(p, photo, content.photo, 0);
    // Dark ends behind the pills and the headline, clear in the middle. The alpha runs from 0 to
    // 255, so 0.3 gives int(76.5) = 76.
    QLinearGradient shade(photo.topLeft(), photo.bottomLeft());
    shade.setColorAt(0, QColor(0, 0, 0, int(255 * (isDark ? 0.3 : 0.2))));
    shade.setColorAt(0.5, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, int(255 * (isDark ? 0.8 : 0.6))));
    p.fillRect(photo, shade);

    const QFont pill = posterFont(24 * u, 500);
    const QFontMetricsF pm(pill);
    const qreal pillH = 56 * u;
    // At a width of 716 this limit is 326. With margins of 24 and a gap of 16, a badge that
    // reaches it leaves 716 - 48 - 326 - 16 = 326 for the location.
    const qreal badgeW = std::min(pm.horizontalAdvance(content.badge) + 48 * u, w / 2 - 32 * u);
    const QRectF badge(w - 24 * u - badgeW, 24 * u, badgeW, pillH);
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    p.setBrush(QColor::fromRgba(0xE6056946));
    p.drawRoundedRect(badge, pillH / 2, pillH / 2);
    drawLine(p, badge.adjusted(24 * u, 0, -24 * u, 0), content.badge, pill, Qt::white, Qt::AlignCenter);
    if (!content.locationLabel.isEmpty()) {
        const qreal room = w - 48 * u - badgeW - 16 * u;
        const qreal width = std::min(room, pm.horizontalAdvance(content.locationLabel) + 88 * u);
        const QRectF loc(24 * u, 24 * u, width, pillH);
        p.setPen(isDark ? QPen(QColor(255, 255, 255, 40), 1) : QPen(Qt::NoPen));
        p.setBrush(isDark ? QColor(0, 0, 0, 110) : QColor(255, 255, 255, 200));
        p.drawRoundedRect(loc, pillH / 2, pillH / 2);
        const QColor text = isDark ? QColor(0xFFF2F4F1) : QColor(0xFF0B1C30);
        pinIcon(p, QRectF(loc.left() + 20 * u, loc.top() + 14 * u, 22 * u, 28 * u), text);
        drawLine(p, QRectF(loc.left() + 52 * u, loc.top(), width - 52 * u - 20 * u, pillH), content.locationLabel, pill, text);
    }

    const QFont headline = posterFont(50.95 * u * 0.9, 600);
    const qreal lineH = QFontMetricsF(headline).height() * 1.05;
    const QString head = content.headline;
    const int lines = std::max(1, lineCount(head, headline, w - 48 * u, 4));
    // The headline ends 28 units above the photo's lower edge and grows upwards; the sun and the
    // date are placed from y and move up with it.
    qreal y = photo.bottom() - 28 * u - lines * lineH;
    sunIcon(p, QPointF(24 * u + 14 * u, y - 26 * u), 30 * u, Qt::white);
    drawLine(p, QRectF(24 * u + 36 * u, y - 46 * u, w - 84 * u, 40 * u), content.dateTimeLabel, posterFont(24 * u, 500), Qt::white);
    drawParagraph(p, QPointF(24 * u, y), w - 48 * u, head, headline, Qt::white, 4, lineH);

    const QRectF strip(0, photo.bottom(), w, stripHeight(w));
    p.fillRect(QRectF(0, strip.top(), w, 1), isDark ? QColor(255, 255, 255, 25) : QColor(0, 0, 0, 20));
    const qreal r = 34 * u;
    const QPointF circle(24 * u + r, strip.center().y());
    p.setPen(Qt::NoPen);
    p.setBrush(green);
    p.drawEllipse(circle, r, r);
    p.setPen(QPen(Qt::white, 3 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(circle, r * 0.55, r * 0.55);
    QPolygonF needle({circle + QPointF(0, -r * 0.4), circle + QPointF(r * 0.15, 0), circle + QPointF(0, r * 0.4), circle + QPointF(-r * 0.15, 0)});
    p.setBrush(Qt::white);
    p.drawPolygon(needle);
    const qreal textLeft = circle.x() + r + 20 * u;
    // At a width of 716 the texts run from 112 to 616, 12 before the seal at 628.
    const qreal textWidth = w - textLeft - 100 * u;
    drawLine(p, QRectF(textLeft, strip.center().y() - 40 * u, textWidth, 40 * u), content.verified, posterFont(26 * u, 600),
             isDark ? QColor(Qt::white) : QColor(0xFF0B1C30));
    drawLine(p, QRectF(textLeft, strip.center().y() + 2 * u, textWidth, 36 * u), content.brandName, posterFont(22 * u, 500),
             isDark ? QColor(0xFF9CA3AF) : QColor(0xFF5C645E));
    const QRectF seal(w - 24 * u - 64 * u, strip.center().y() - 32 * u, 64 * u, 64 * u);
    p.setPen(Qt::NoPen);
    p.setBrush(green);
    p.drawPath(draw::star(seal.center(), 32 * u, 27 * u, 12));
    p.setPen(QPen(Qt::white, 4 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath check;
    check.moveTo(seal.center() + QPointF(-11 * u, 0));
    check.lineTo(seal.center() + QPointF(-3 * u, 8 * u));
    check.lineTo(seal.center() + QPointF(12 * u, -8 * u));
    p.drawPath(check);
    p.restore();
}

QImage IstiwaSharePosterCard::render() const
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1);
    // A new QImage holds undefined pixels, so it is cleared before painting.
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
    // The buffer writes straight into bytes. On failure a new empty array is returned, not the
    // part written so far.
    if (!render().save(&buffer, "PNG"))
        return {};
    return bytes;
}

} // namespace zenvoro
