#include "watch/dial/dial_painter.h"

#include "lib/generated/draw_kit.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace zenvoro::watch {

namespace {
using namespace draw;
const QPointF C(500, 500);
constexpr double R = 420; // outer radius of the bezel, as on the phone

double innerRadius(const DialDesign& d) { return R - std::max(d.bezelWidth * 1.3, 12.0); }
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
    if (std::min(size.width(), size.height()) <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    fitSquare(p, size, 1000);
    switch (_layer) {
    case Layer::Dial:
        paintDial(p);
        break;
    case Layer::Kaaba:
        paintKaaba(p);
        break;
    case Layer::Active:
        paintNeedle(p, true);
        break;
    case Layer::Negative:
        paintNeedle(p, false);
        break;
    }
    p.restore();
}

namespace {
// The phone's ornaments with fewer, bolder strokes: at watch size fine work
// would only blur.
void paintOrnament(QPainter& p, const DialDesign& d)
{
    using O = DialDesign::Ornament;
    const double ri = innerRadius(d);
    p.save();
    switch (d.ornament) {
    case O::Octagram:
        p.setPen(QPen(d.ornA, 10));
        p.setBrush(Qt::NoBrush);
        p.drawPath(octagram(C, 230));
        p.setPen(Qt::NoPen);
        p.setBrush(d.ornB);
        p.drawPath(star(C, 50, 22, 8));
        break;
    case O::Rings:
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(d.ornA, 8));
        p.drawEllipse(C, 270, 270);
        p.setPen(QPen(d.ornB, 6));
        p.drawEllipse(C, 150, 150);
        p.setPen(QPen(d.ornA, 5, Qt::DashLine));
        p.drawLine(QPointF(500, 230), QPointF(500, 770));
        p.drawLine(QPointF(230, 500), QPointF(770, 500));
        break;
    case O::Rose: {
        p.setPen(Qt::NoPen);
        auto point = [&](double deg, double len, double half, const QColor& l, const QColor& r) {
            const QPointF tip = polar(C, len, deg);
            QPainterPath a, b;
            a.moveTo(C);
            a.lineTo(polar(C, half, deg - 45));
            a.lineTo(tip);
            a.closeSubpath();
            b.moveTo(C);
            b.lineTo(tip);
            b.lineTo(polar(C, half, deg + 45));
            b.closeSubpath();
            p.setBrush(l);
            p.drawPath(a);
            p.setBrush(r);
            p.drawPath(b);
        };
        for (int i = 0; i < 4; ++i)
            point(45 + i * 90, 220, 60, d.ornB.darker(130), d.ornB);
        for (int i = 0; i < 4; ++i)
            point(i * 90, 300, 70, d.ornA, d.ornA.darker(125));
        p.setPen(QPen(d.ornB, 6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(C, 120, 120);
        break;
    }
    case O::Girih: {
        const double band = ri - 200;
        p.setPen(QPen(d.ornA, 6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(C, band + 42, band + 42);
        p.drawEllipse(C, band - 42, band - 42);
        for (int i = 0; i < 8; ++i) {
            p.setBrush(i % 2 ? d.ornC : QColor(d.ornB.red(), d.ornB.green(), d.ornB.blue(), 140));
            p.drawPath(octagram(polar(C, band, i * 45.0), 36));
        }
        p.setPen(QPen(d.ornA, 8));
        p.setBrush(QColor(d.ornA.red(), d.ornA.green(), d.ornA.blue(), 30));
        p.drawPath(star(C, 150, 100, 12));
        p.setBrush(d.ornC);
        p.drawPath(octagram(C, 80));
        p.setPen(Qt::NoPen);
        p.setBrush(d.ornB);
        p.drawPath(star(C, 44, 20, 8));
        break;
    }
    case O::Sky: {
        QRandomGenerator rng(7);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 36; ++i) {
            const double a = rng.bounded(360.0), r = std::sqrt(rng.bounded(1.0)) * (ri - 110);
            QColor c = d.ornA;
            c.setAlpha(120 + rng.bounded(130));
            p.setBrush(c);
            const double size = 4 + rng.bounded(5.0);
            p.drawEllipse(polar(C, r, a), size, size);
        }
        p.setBrush(d.ornC);
        for (const auto& [a, r] : {std::pair{40.0, 250.0}, {200.0, 210.0}, {300.0, 260.0}})
            p.drawPath(star(polar(C, r, a), 24, 8, 4, 0));
        p.setBrush(d.ornB);
        p.drawPath(crescent(C, 100, 0.8, 0.38));
        break;
    }
    case O::Sun: {
        p.setPen(Qt::NoPen);
        p.setBrush(d.ornB);
        for (int i = 0; i < 12; ++i) {
            QPainterPath ray;
            const double a = i * 30.0;
            ray.moveTo(polar(C, 120, a - 7));
            ray.lineTo(polar(C, 220, a));
            ray.lineTo(polar(C, 120, a + 7));
            ray.closeSubpath();
            p.drawPath(ray);
        }
        QRadialGradient g(C, 115);
        g.setColorAt(0, QColor(0xFF, 0xD2, 0x7A));
        g.setColorAt(1, d.ornA);
        p.setBrush(g);
        p.drawEllipse(C, 110, 110);
        break;
    }
    case O::Wood: {
        p.setBrush(Qt::NoBrush);
        for (int ring = 0; ring < 7; ++ring) {
            const double base = 60 + ring * 42;
            QPainterPath path;
            for (int k = 0; k <= 72; ++k) {
                const double a = k * 5.0;
                const QPointF pt = polar(C, base + 8 * std::sin(qDegreesToRadians(a * 3 + ring * 40)), a);
                k ? path.lineTo(pt) : path.moveTo(pt);
            }
            p.setPen(QPen(d.ornA, 6));
            p.drawPath(path);
        }
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 8; ++i) {
            const bool main = i % 2 == 0;
            QPainterPath pt;
            pt.moveTo(C);
            pt.lineTo(polar(C, main ? 40 : 30, i * 45 - 45));
            pt.lineTo(polar(C, main ? 230 : 150, i * 45));
            pt.lineTo(polar(C, main ? 40 : 30, i * 45 + 45));
            pt.closeSubpath();
            QColor c = main ? d.ornB : d.ornC;
            c.setAlpha(main ? 230 : 180);
            p.setBrush(c);
            p.drawPath(pt);
        }
        break;
    }
    case O::Minimal:
        p.setPen(QPen(d.ornA, 6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(C, 140, 140);
        p.setPen(QPen(QColor(0xE4, 0xE4, 0xE4), 5));
        p.drawLine(QPointF(500, 380), QPointF(500, 620));
        p.drawLine(QPointF(380, 500), QPointF(620, 500));
        break;
    }
    p.restore();
}
} // namespace

void DialPainter::paintDial(QPainter& p) const
{
    const DialDesign& d = DialDesign::at(_design);
    const double ri = innerRadius(d);
    p.setPen(Qt::NoPen);
    QLinearGradient bezel(QPointF(500, 500 - R), QPointF(500, 500 + R));
    bezel.setColorAt(0, d.bezelA);
    bezel.setColorAt(1, d.bezelB);
    p.setBrush(bezel);
    p.drawEllipse(C, R, R);
    QRadialGradient face(QPointF(470, 430), ri * 1.15);
    face.setColorAt(0, d.faceInner);
    face.setColorAt(1, d.faceOuter);
    p.setBrush(face);
    p.drawEllipse(C, ri, ri);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 60), 4));
    p.drawEllipse(C, ri + 2, ri + 2);

    paintOrnament(p, d);

    // Ticks every 10 degrees, longer every 30 and at the cardinals.
    for (int deg = 0; deg < 360; deg += 10) {
        const bool major = deg % 30 == 0;
        const bool cardinal = deg % 90 == 0;
        if (d.dots && !major) {
            p.setPen(Qt::NoPen);
            p.setBrush(d.tickMinor);
            p.drawEllipse(polar(C, ri - 30, deg), 8, 8);
            continue;
        }
        const double len = cardinal ? 70 : major ? 52 : 30;
        p.setPen(QPen(major ? d.tickMajor : d.tickMinor, cardinal ? 16 : major ? 12 : 7, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(polar(C, ri - 12, deg), polar(C, ri - 12 - len, deg));
    }
    QPainterPath north;
    north.moveTo(polar(C, ri - 8, 0));
    north.lineTo(polar(C, ri - 84, -5));
    north.lineTo(polar(C, ri - 84, 5));
    north.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(d.north);
    p.drawPath(north);

    // The cardinal letters only: numerals would not read at watch size.
    const double textR = ri - 150;
    const char* family = d.serif ? "Noto Serif" : "Noto Sans";
    const char* letters[4] = {"N", "E", "S", "W"};
    for (int i = 0; i < 4; ++i) {
        p.save();
        p.translate(C);
        p.rotate(i * 90);
        p.setFont(font(i == 0 ? 128 : 104, 700, family));
        p.setPen(i == 0 ? d.north : d.cardinal);
        p.drawText(QRectF(-90, -textR - 70, 180, 140), Qt::AlignCenter, QString::fromLatin1(letters[i]));
        p.restore();
    }
}

void DialPainter::paintKaaba(QPainter& p) const
{
    const DialDesign& d = DialDesign::at(_design);
    // A dotted line from the hub towards the bead at the rim, then the bead.
    QColor faint = d.bead;
    faint.setAlpha(150);
    p.setPen(QPen(faint, 14, Qt::DotLine, Qt::RoundCap));
    p.drawLine(QPointF(500, 400), QPointF(500, 500 - innerRadius(d) + 90));
    const QPointF bc(500, 76);
    softShadow(p, bc + QPointF(0, 10), 70, 70, 80);
    p.setPen(Qt::NoPen);
    QPainterPath tip;
    tip.moveTo(500 - 30, bc.y() + 40);
    tip.lineTo(500, bc.y() + 92);
    tip.lineTo(500 + 30, bc.y() + 40);
    tip.closeSubpath();
    p.setBrush(d.bead);
    p.drawPath(tip);
    p.drawEllipse(bc, 64, 64);
    p.setBrush(Qt::white);
    p.drawEllipse(bc, 54, 54);
    kaabaFront(p, QRectF(bc.x() - 30, bc.y() - 30, 60, 60));
}

void DialPainter::paintNeedle(QPainter& p, bool active) const
{
    using Needle = DialDesign::Needle;
    const DialDesign& d = DialDesign::at(_design);
    const QColor a = active ? d.activeA : d.needleA;
    const QColor b = active ? d.activeB : d.needleB;
    p.setPen(Qt::NoPen);
    if (active) {
        QRadialGradient glow(QPointF(500, 330), 260);
        QColor g = a;
        g.setAlpha(110);
        glow.setColorAt(0, g);
        g.setAlpha(0);
        glow.setColorAt(1, g);
        p.setBrush(glow);
        p.drawEllipse(QPointF(500, 330), 260, 260);
    }
    const double tipY = 500 - innerRadius(d) + 130;
    softShadow(p, QPointF(506, 520), 48, 48, 70);
    // A needle of a north half in two tones and a tail.
    auto split = [&](double half, double tail) {
        QPainterPath north, south;
        north.moveTo(500, tipY);
        north.lineTo(500 + half, 500);
        north.lineTo(500 - half, 500);
        north.closeSubpath();
        south.moveTo(500 - half, 500);
        south.lineTo(500 + half, 500);
        south.lineTo(500, 500 + tail);
        south.closeSubpath();
        p.setBrush(b);
        p.drawPath(south);
        QLinearGradient g(QPointF(500 - half, 0), QPointF(500 + half, 0));
        g.setColorAt(0, a.lighter(112));
        g.setColorAt(0.5, a);
        g.setColorAt(0.5001, a.darker(122));
        g.setColorAt(1, a.darker(122));
        p.setBrush(g);
        p.drawPath(north);
    };
    switch (d.needle) {
    case Needle::Slim:
        split(30, 190);
        break;
    case Needle::Broad:
        split(50, 205);
        break;
    case Needle::Chevron: {
        QPainterPath arrow;
        arrow.moveTo(500, tipY);
        arrow.lineTo(570, tipY + 130);
        arrow.lineTo(522, tipY + 108);
        arrow.lineTo(522, 560);
        arrow.lineTo(478, 560);
        arrow.lineTo(478, tipY + 108);
        arrow.lineTo(430, tipY + 130);
        arrow.closeSubpath();
        QLinearGradient g(QPointF(0, tipY), QPointF(0, 560));
        g.setColorAt(0, a);
        g.setColorAt(1, b);
        p.setBrush(g);
        p.drawPath(arrow);
        QPainterPath tail;
        tail.addRoundedRect(QRectF(486, 560, 28, 170), 14, 14);
        p.setBrush(b);
        p.drawPath(tail);
        break;
    }
    case Needle::Line: {
        p.setPen(QPen(a, 16, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(500, tipY), QPointF(500, 500));
        p.setPen(QPen(b, 10, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(500, 500), QPointF(500, 680));
        p.setPen(Qt::NoPen);
        p.setBrush(a);
        QPainterPath tri;
        tri.moveTo(500, 500 - R + 2);
        tri.lineTo(530, 500 - R + 50);
        tri.lineTo(470, 500 - R + 50);
        tri.closeSubpath();
        p.drawPath(tri);
        break;
    }
    }
    p.setPen(Qt::NoPen);
    p.setBrush(d.hub);
    p.drawEllipse(C, 40, 40);
    p.setBrush(a);
    p.drawEllipse(C, 22, 22);
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawEllipse(QPointF(493, 493), 7, 7);
}

} // namespace zenvoro::watch
