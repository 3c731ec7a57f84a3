#include "watch/dial/dial_painter.h"

#include <QPainterPath>
#include <QRadialGradient>
#include <QRegularExpression>
#include <QtMath>

namespace zenvoro::watch {

namespace {
const QColor kAlignedGreen(0x34, 0xC7, 0x59);

QPointF polar(double radius, double degrees)
{
    const double a = qDegreesToRadians(degrees - 90.0);
    return {radius * std::cos(a), radius * std::sin(a)};
}

void starPath(QPainterPath& path, double outer, double inner, int points, double rotation = 0)
{
    for (int i = 0; i < points * 2; ++i) {
        const QPointF pt = polar(i % 2 ? inner : outer, rotation + i * 180.0 / points);
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
}
} // namespace

bool DialPainter::parseImageName(const QString& name, int& design, Layer& layer)
{
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("(compass|kaabe)([1-9])(active|negative)?")));
    const auto m = re.match(name);
    if (!m.hasMatch())
        return false;
    const bool kaabe = m.captured(1) == QLatin1String("kaabe");
    const QString state = m.captured(3);
    if (kaabe && !state.isEmpty())
        return false;
    design = m.captured(2).toInt() - 1;
    if (kaabe)
        layer = Layer::Kaaba;
    else if (state.isEmpty())
        layer = Layer::Dial;
    else
        layer = state == QLatin1String("active") ? Layer::Active : Layer::Negative;
    return true;
}

QImage DialPainter::render(int side) const
{
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    paint(p, QSizeF(side, side));
    return img;
}

void DialPainter::paint(QPainter& p, QSizeF size) const
{
    const double side = std::min(size.width(), size.height());
    if (side <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.translate(size.width() / 2, size.height() / 2);
    const double r = side / 2;
    switch (_layer) {
    case Layer::Dial:
        paintDial(p, r);
        break;
    case Layer::Kaaba:
        paintKaaba(p, r);
        break;
    case Layer::Active:
        paintOverlay(p, r, true);
        break;
    case Layer::Negative:
        paintOverlay(p, r, false);
        break;
    }
    p.restore();
}

void DialPainter::paintDial(QPainter& p, double r) const
{
    const DialDesign& d = DialDesign::at(_design);
    const double bezelOuter = r * 0.96;
    const double faceR = r * 0.86;

    // Bezel: a metal-like ring lit from the top left.
    QLinearGradient bezel(-r, -r, r, r);
    bezel.setColorAt(0, d.bezelHighlight);
    bezel.setColorAt(0.5, d.bezel);
    bezel.setColorAt(1, d.bezel.darker(140));
    p.setPen(Qt::NoPen);
    p.setBrush(bezel);
    p.drawEllipse(QPointF(0, 0), bezelOuter, bezelOuter);

    QRadialGradient face(QPointF(-faceR * 0.25, -faceR * 0.3), faceR * 1.3);
    face.setColorAt(0, d.faceInner);
    face.setColorAt(1, d.faceOuter);
    p.setBrush(face);
    p.drawEllipse(QPointF(0, 0), faceR, faceR);

    // Ornament in the middle of the face.
    QColor orn = d.majorTick;
    orn.setAlphaF(0.22);
    switch (d.ornament) {
    case DialDesign::Ornament::None:
        break;
    case DialDesign::Ornament::InnerRing:
        p.setPen(QPen(orn, r * 0.012));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(0, 0), faceR * 0.58, faceR * 0.58);
        p.drawEllipse(QPointF(0, 0), faceR * 0.54, faceR * 0.54);
        break;
    case DialDesign::Ornament::DottedRing:
        p.setPen(Qt::NoPen);
        p.setBrush(orn);
        for (int i = 0; i < 48; ++i)
            p.drawEllipse(polar(faceR * 0.56, i * 7.5), r * 0.008, r * 0.008);
        break;
    case DialDesign::Ornament::Star: {
        QPainterPath star;
        starPath(star, faceR * 0.5, faceR * 0.37, 8);
        QPainterPath square1, square2;
        square1.addRect(QRectF(-faceR * 0.3, -faceR * 0.3, faceR * 0.6, faceR * 0.6));
        QTransform t;
        t.rotate(45);
        square2 = t.map(square1);
        p.setPen(QPen(orn, r * 0.01));
        p.setBrush(Qt::NoBrush);
        p.drawPath(star);
        p.drawPath(square1);
        p.drawPath(square2);
        break;
    }
    case DialDesign::Ornament::Sunburst:
        for (int i = 0; i < 60; ++i) {
            QColor c = orn;
            c.setAlphaF(i % 2 ? 0.10 : 0.18);
            p.setPen(QPen(c, r * 0.006));
            p.drawLine(polar(faceR * 0.12, i * 6), polar(faceR * 0.6, i * 6));
        }
        break;
    case DialDesign::Ornament::Rosette:
        p.setPen(QPen(orn, r * 0.01));
        p.setBrush(Qt::NoBrush);
        for (int i = 0; i < 12; ++i) {
            const QPointF c = polar(faceR * 0.2, i * 30);
            p.drawEllipse(c, faceR * 0.2, faceR * 0.2);
        }
        break;
    }

    // Ticks: every 5 degrees, longer every 30, longest at the cardinals.
    for (int deg = 0; deg < 360; deg += 5) {
        const bool cardinal = deg % 90 == 0;
        const bool major = deg % 30 == 0;
        const double len = cardinal ? r * 0.1 : major ? r * 0.075 : r * 0.04;
        QColor c = major ? d.majorTick : d.tick;
        if (deg == 0)
            c = d.north;
        p.setPen(QPen(c, cardinal ? r * 0.022 : major ? r * 0.016 : r * 0.009, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(polar(faceR * 0.97, deg), polar(faceR * 0.97 - len, deg));
    }

    // Letters and numerals, upright relative to the dial.
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(int(r * 0.15));
    const QStringList letters{QStringLiteral("N"), QStringLiteral("E"), QStringLiteral("S"), QStringLiteral("W")};
    for (int i = 0; i < 4; ++i) {
        p.save();
        p.rotate(i * 90);
        p.setFont(f);
        p.setPen(i == 0 ? d.north : d.label);
        p.drawText(QRectF(-r * 0.2, -faceR * 0.86, r * 0.4, r * 0.2), Qt::AlignCenter, letters[i]);
        p.restore();
    }
    if (d.degreeNumerals) {
        QFont small = f;
        small.setBold(false);
        small.setPixelSize(int(r * 0.075));
        for (int deg = 30; deg < 360; deg += 30) {
            if (deg % 90 == 0)
                continue;
            p.save();
            p.rotate(deg);
            p.setFont(small);
            QColor c = d.label;
            c.setAlphaF(0.8);
            p.setPen(c);
            p.drawText(QRectF(-r * 0.15, -faceR * 0.83, r * 0.3, r * 0.12), Qt::AlignCenter, QString::number(deg));
            p.restore();
        }
    }

    // North arrow just inside the ring.
    QPainterPath arrow;
    arrow.moveTo(polar(faceR * 0.64, 0));
    arrow.lineTo(polar(faceR * 0.56, -5));
    arrow.lineTo(polar(faceR * 0.56, 5));
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(d.north);
    p.drawPath(arrow);
}

void DialPainter::paintKaaba(QPainter& p, double r) const
{
    const DialDesign& d = DialDesign::at(_design);
    // The needle from the hub towards the Kaaba icon at the top.
    QLinearGradient g(0, 0, 0, -r * 0.5);
    QColor tail = d.needle;
    tail.setAlphaF(0.15);
    g.setColorAt(0, tail);
    g.setColorAt(1, d.needle);
    p.setPen(QPen(QBrush(g), r * 0.03, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, -r * 0.08), QPointF(0, -r * 0.5));

    // The Kaaba: a dark cube with its gold band, seen slightly from above.
    const double w = r * 0.2;
    const QPointF c(0, -r * 0.62);
    QPainterPath top;
    top.moveTo(c + QPointF(-w / 2, -w * 0.35));
    top.lineTo(c + QPointF(-w * 0.3, -w * 0.6));
    top.lineTo(c + QPointF(w * 0.7, -w * 0.6));
    top.lineTo(c + QPointF(w / 2, -w * 0.35));
    top.closeSubpath();
    QPainterPath side;
    side.moveTo(c + QPointF(w / 2, -w * 0.35));
    side.lineTo(c + QPointF(w * 0.7, -w * 0.6));
    side.lineTo(c + QPointF(w * 0.7, w * 0.42));
    side.lineTo(c + QPointF(w / 2, w * 0.65));
    side.closeSubpath();
    const QRectF front(c.x() - w / 2, c.y() - w * 0.35, w, w);

    // Soft halo so the icon reads on light and dark faces alike.
    QColor halo = d.markerBand;
    halo.setAlphaF(0.35);
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(c + QPointF(w * 0.1, 0), w * 0.95, w * 0.95);

    p.setBrush(QColor(0x11, 0x11, 0x11));
    p.drawRect(front);
    p.setBrush(QColor(0x2B, 0x2B, 0x2B));
    p.drawPath(top);
    p.setBrush(QColor(0x05, 0x05, 0x05));
    p.drawPath(side);
    p.setBrush(d.markerBand);
    p.drawRect(QRectF(front.left(), front.top() + w * 0.2, w, w * 0.14));
    QPainterPath band;
    band.moveTo(c + QPointF(w / 2, -w * 0.15));
    band.lineTo(c + QPointF(w * 0.7, -w * 0.4));
    band.lineTo(c + QPointF(w * 0.7, -w * 0.26));
    band.lineTo(c + QPointF(w / 2, -w * 0.01));
    band.closeSubpath();
    p.drawPath(band);
    // Door.
    p.setBrush(d.markerBand.darker(115));
    p.drawRect(QRectF(c.x() + w * 0.12, c.y() + w * 0.18, w * 0.2, w * 0.42));

    // Hub.
    p.setBrush(d.needle);
    p.drawEllipse(QPointF(0, 0), r * 0.05, r * 0.05);
    p.setBrush(d.faceOuter);
    p.drawEllipse(QPointF(0, 0), r * 0.022, r * 0.022);
}

void DialPainter::paintOverlay(QPainter& p, double r, bool active) const
{
    const DialDesign& d = DialDesign::at(_design);
    const double ringR = r * 0.91;
    if (active) {
        // A green glow around the face and a green lubber line.
        for (int i = 0; i < 4; ++i) {
            QColor c = kAlignedGreen;
            c.setAlphaF(0.18 - i * 0.04);
            p.setPen(QPen(c, r * (0.02 + i * 0.025)));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(0, 0), ringR, ringR);
        }
        p.setPen(QPen(kAlignedGreen, r * 0.028));
        p.drawEllipse(QPointF(0, 0), ringR, ringR);
    }
    // The fixed mark at 12 o'clock that the Kaaba must meet.
    QPainterPath mark;
    mark.moveTo(0, -r * 0.83);
    mark.lineTo(-r * 0.06, -r * 0.99);
    mark.lineTo(r * 0.06, -r * 0.99);
    mark.closeSubpath();
    p.setPen(QPen(active ? kAlignedGreen.darker(130) : d.bezel.darker(150), r * 0.01));
    p.setBrush(active ? kAlignedGreen : d.majorTick);
    p.drawPath(mark);
}

} // namespace zenvoro::watch
