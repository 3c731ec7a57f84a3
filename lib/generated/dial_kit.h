#pragma once
// The nine compass dial designs and their drawing, one source for the phone's
// dial pictures and the watch's dials (header-only and Qt-only, so the watch
// builds it without the phone's library). Every layer is drawn on the same
// 1000 x 1000 square so the layers stack centred on each other: the face
// (turned by the heading), the qibla mark (a Kaaba bead outside the ring,
// turned by the bearing), the fixed needle, and the same needle lit while the
// qibla is found. The watch draws the same designs for a face of about 200
// pixels: fewer ticks, no numerals, fewer and bolder strokes, a larger bead.
#include "lib/generated/draw_kit.h"

#include <QRandomGenerator>
#include <QString>
#include <utility>

namespace zenvoro::dial {

enum class Ornament { None, Octagram, Rose, Girih, Sky, Sun, Wood, Rings, Minimal };
enum class Needle { Slim, Broad, Chevron, Line };

// Whose picture: the phone's full drawing or the watch's small one.
enum class Form { Phone, Watch };

struct Design {
    QColor pageBg;
    QColor faceInner, faceOuter;
    QColor bezelA, bezelB; // top and bottom of the bezel's gradient
    qreal bezelWidth;      // in units of the 1000-unit square
    QColor tickMajor, tickMinor, numeral, cardinal, north;
    bool numerals;
    bool dots; // dots in place of minor ticks
    Ornament ornament;
    QColor ornA, ornB, ornC;
    Needle needle;
    QColor needleA, needleB; // plain: tip, tail
    QColor activeA, activeB; // found: tip, tail
    QColor hub;
    QColor bead; // ring of the Kaaba bead
    const char* family;

    // Designs 0..8 in the phone's order (the watch follows the phone's choice
    // by index); any other index reads as design 0.
    static const Design& at(int index);
    static int count() { return 9; }
};

inline const Design& Design::at(int index)
{
    using namespace draw;
    static const Design d[9] = {
        // 1 Ivory: light face, ink ticks, green north.
        {QColor(0xE9, 0xE9, 0xE9), QColor(0xFF, 0xFF, 0xFF), QColor(0xF1, 0xEE, 0xE6), palette::ink, QColor(0x3A, 0x46, 0x40), 22,
         palette::ink, QColor(0x8A, 0x92, 0x8D), palette::ink, palette::ink, palette::accent, true, false, Ornament::Octagram,
         QColor(0xD9, 0xD3, 0xC4), palette::gold, palette::accent, Needle::Slim, palette::ink, QColor(0x9A, 0xA3, 0x9E),
         palette::accent, palette::accentLight, palette::ink, palette::accent, "Noto Sans"},
        // 2 Graphite: dark face, white ticks.
        {QColor(0x44, 0x44, 0x44), QColor(0x3C, 0x3C, 0x3C), QColor(0x26, 0x26, 0x26), QColor(0x5A, 0x5A, 0x5A), QColor(0x30, 0x30, 0x30), 26,
         QColor(0xF2, 0xF2, 0xF2), QColor(0x8C, 0x8C, 0x8C), QColor(0xE0, 0xE0, 0xE0), Qt::white, palette::accentLight, true, false,
         Ornament::Rings, QColor(0x55, 0x55, 0x55), QColor(0x6A, 0x6A, 0x6A), palette::accentLight, Needle::Broad, Qt::white,
         QColor(0x9A, 0x9A, 0x9A), palette::accentLight, palette::accent, QColor(0x1A, 0x1A, 0x1A), palette::accentLight, "Noto Sans"},
        // 3 Emerald: green face, gold ring and star.
        {QColor(0xE9, 0xE9, 0xE9), QColor(0x3A, 0x8F, 0x66), QColor(0x1C, 0x4F, 0x37), palette::gold, palette::goldDeep, 28,
         palette::gold, QColor(0xC9, 0xE4, 0xD3), palette::cream, palette::cream, palette::gold, true, false, Ornament::Octagram,
         QColor(0xE8, 0xC5, 0x6A, 110), palette::gold, palette::accentLight, Needle::Slim, palette::gold, palette::cream,
         QColor(0xFF, 0xE3, 0x8A), palette::accentLight, palette::goldDeep, palette::gold, "Noto Sans"},
        // 4 Walnut and brass.
        {QColor(0x5F, 0x3C, 0x20), QColor(0x9A, 0x66, 0x36), QColor(0x5F, 0x3C, 0x20), QColor(0xD9, 0xB0, 0x5C), QColor(0x8E, 0x68, 0x2A), 30,
         QColor(0xF3, 0xE2, 0xBE), QColor(0xD9, 0xBD, 0x8A), QColor(0xF3, 0xE2, 0xBE), QColor(0xF3, 0xE2, 0xBE), QColor(0xFF, 0xD2, 0x7A),
         true, false, Ornament::Wood, QColor(0x4A, 0x2C, 0x14, 70), QColor(0xD9, 0xB0, 0x5C), QColor(0xF3, 0xE2, 0xBE), Needle::Broad,
         QColor(0xE2, 0xBB, 0x66), QColor(0x7A, 0x52, 0x26), palette::accentLight, palette::accent, QColor(0x3B, 0x24, 0x10),
         QColor(0xD9, 0xB0, 0x5C), "Noto Serif"},
        // 5 Minimal: white, hairlines, one green line.
        {QColor(0xE9, 0xE9, 0xE9), QColor(0xFF, 0xFF, 0xFF), QColor(0xFA, 0xFA, 0xFA), QColor(0xDD, 0xDD, 0xDD), QColor(0xDD, 0xDD, 0xDD), 4,
         QColor(0x22, 0x22, 0x22), QColor(0xB8, 0xB8, 0xB8), QColor(0x9A, 0x9A, 0x9A), QColor(0x22, 0x22, 0x22), palette::accent,
         false, true, Ornament::Minimal, QColor(0xEE, 0xEE, 0xEE), palette::accent, palette::ink, Needle::Line, QColor(0x22, 0x22, 0x22),
         QColor(0xC8, 0xC8, 0xC8), palette::accent, palette::accentLight, QColor(0x22, 0x22, 0x22), palette::accent, "Noto Sans"},
        // 6 Nautical: navy face, compass rose, gold.
        {QColor(0xE9, 0xE9, 0xE9), QColor(0x23, 0x37, 0x5E), QColor(0x0F, 0x1A, 0x30), palette::gold, QColor(0x8C, 0x6A, 0x2C), 26,
         palette::gold, QColor(0xAF, 0xBE, 0xD8), palette::gold, palette::cream, QColor(0xFF, 0x8A, 0x65), true, false, Ornament::Rose,
         palette::cream, palette::gold, QColor(0x3A, 0x55, 0x88), Needle::Chevron, QColor(0xFF, 0x8A, 0x65), palette::cream,
         palette::accentLight, palette::accent, palette::gold, palette::gold, "Noto Sans"},
        // 7 Girih: cream face with a band of interlaced stars, teal and gold.
        {QColor(0xE9, 0xE9, 0xE9), QColor(0xFB, 0xF7, 0xEC), QColor(0xEE, 0xE4, 0xCC), QColor(0x2A, 0x7F, 0x7A), QColor(0x1B, 0x5C, 0x58), 24,
         QColor(0x1B, 0x5C, 0x58), QColor(0x6F, 0xA8, 0xA3), QColor(0x1B, 0x5C, 0x58), QColor(0x1B, 0x5C, 0x58), palette::goldDeep,
         true, false, Ornament::Girih, QColor(0x2A, 0x7F, 0x7A), palette::gold, QColor(0xFB, 0xF7, 0xEC), Needle::Slim,
         QColor(0x1B, 0x5C, 0x58), QColor(0x9C, 0xC4, 0xC0), palette::accent, palette::gold, palette::goldDeep, QColor(0x2A, 0x7F, 0x7A),
         "Noto Serif"},
        // 8 Midnight: indigo sky, stars and a crescent, mint glow.
        {QColor(0xE9, 0xE9, 0xE9), QColor(0x2A, 0x2F, 0x6B), QColor(0x0B, 0x0E, 0x26), QColor(0x3D, 0x44, 0x8F), QColor(0x16, 0x1A, 0x45), 20,
         QColor(0x9F, 0xF4, 0xD6), QColor(0x6C, 0x74, 0xB8), QColor(0xB8, 0xF5, 0xDF), QColor(0xE6, 0xEA, 0xFF), palette::gold, true, false,
         Ornament::Sky, QColor(0xE6, 0xEA, 0xFF), palette::gold, QColor(0x9F, 0xF4, 0xD6), Needle::Broad, QColor(0x9F, 0xF4, 0xD6),
         QColor(0x4A, 0x52, 0x9C), palette::gold, QColor(0xFF, 0xE3, 0x8A), QColor(0x0B, 0x0E, 0x26), QColor(0x9F, 0xF4, 0xD6), "Noto Sans"},
        // 9 Desert: sand face, terracotta ticks, a sun.
        {QColor(0xE9, 0xE9, 0xE9), QColor(0xF6, 0xE6, 0xC4), QColor(0xE2, 0xC2, 0x8C), QColor(0xB5, 0x56, 0x2F), QColor(0x8A, 0x3E, 0x20), 24,
         QColor(0x8A, 0x3E, 0x20), QColor(0xC7, 0x8A, 0x5C), QColor(0x8A, 0x3E, 0x20), QColor(0x6B, 0x2E, 0x16), palette::accentDeep,
         true, false, Ornament::Sun, QColor(0xE9, 0x9A, 0x3C), QColor(0xD9, 0x7A, 0x3A, 90), QColor(0xC9, 0x9A, 0x5C, 120),
         Needle::Chevron, QColor(0xB5, 0x56, 0x2F), QColor(0xE3, 0xB7, 0x8A), palette::accent, palette::accentLight,
         QColor(0x6B, 0x2E, 0x16), QColor(0xB5, 0x56, 0x2F), "Noto Sans"},
    };
    return d[index >= 0 && index < count() ? index : 0];
}

inline const QPointF C(500, 500);
constexpr qreal R = 420; // outer radius of the bezel

inline qreal innerRadius(const Design& d, Form form)
{
    return form == Form::Watch ? R - std::max(d.bezelWidth * 1.3, 12.0) : R - d.bezelWidth;
}

// The watch's ornaments keep the phone's motifs with fewer, bolder strokes:
// at watch size fine work would only blur.
inline void paintOrnament(QPainter& p, const Design& d, Form form)
{
    using namespace draw;
    const bool watch = form == Form::Watch;
    const qreal ri = innerRadius(d, form);
    p.save();
    switch (d.ornament) {
    case Ornament::None:
        break;
    case Ornament::Octagram: {
        p.setPen(QPen(d.ornA, watch ? 10 : 6));
        p.setBrush(Qt::NoBrush);
        p.drawPath(octagram(C, 230));
        if (!watch) {
            p.setPen(QPen(d.ornA, 3));
            p.drawEllipse(C, 150, 150);
            p.drawPath(octagram(C, 120));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(d.ornB);
        p.drawPath(star(C, watch ? 50 : 36, watch ? 22 : 16, 8));
        break;
    }
    case Ornament::Rings: {
        p.setBrush(Qt::NoBrush);
        if (watch) {
            p.setPen(QPen(d.ornA, 8));
            p.drawEllipse(C, 270, 270);
            p.setPen(QPen(d.ornB, 6));
            p.drawEllipse(C, 150, 150);
        } else {
            for (int i = 0; i < 4; ++i) {
                p.setPen(QPen(i % 2 ? d.ornB : d.ornA, i == 0 ? 4 : 2));
                p.drawEllipse(C, 270 - i * 60, 270 - i * 60);
            }
        }
        p.setPen(QPen(d.ornA, watch ? 5 : 2, Qt::DashLine));
        p.drawLine(QPointF(500, 230), QPointF(500, 770));
        p.drawLine(QPointF(230, 500), QPointF(770, 500));
        break;
    }
    case Ornament::Rose: {
        // Long cardinal points, mid intercardinal ones and, on the phone,
        // short ones in between.
        p.setPen(Qt::NoPen);
        auto point = [&](qreal deg, qreal len, qreal half, const QColor& l, const QColor& r) {
            const QPointF tip = polar(C, len, deg);
            const QPointF left = polar(C, half, deg - 45), right = polar(C, half, deg + 45);
            QPainterPath a, b;
            a.moveTo(C);
            a.lineTo(left);
            a.lineTo(tip);
            a.closeSubpath();
            b.moveTo(C);
            b.lineTo(tip);
            b.lineTo(right);
            b.closeSubpath();
            p.setBrush(l);
            p.drawPath(a);
            p.setBrush(r);
            p.drawPath(b);
        };
        if (!watch)
            for (int i = 0; i < 8; ++i)
                point(22.5 + i * 45, 190, 40, d.ornC, d.ornC.lighter(130));
        for (int i = 0; i < 4; ++i)
            point(45 + i * 90, watch ? 220 : 230, watch ? 60 : 55, d.ornB.darker(130), d.ornB);
        for (int i = 0; i < 4; ++i)
            point(i * 90, 300, watch ? 70 : 62, d.ornA, d.ornA.darker(125));
        p.setPen(QPen(d.ornB, watch ? 6 : 3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(C, 120, 120);
        break;
    }
    case Ornament::Girih: {
        // A band of interlaced octagrams between the ticks and the centre.
        const qreal band = ri - (watch ? 200 : 180);
        const qreal line = watch ? 6 : 3, halfBand = watch ? 42 : 36;
        const int stars = watch ? 8 : 16;
        p.setPen(QPen(d.ornA, line));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(C, band + halfBand, band + halfBand);
        p.drawEllipse(C, band - halfBand, band - halfBand);
        for (int i = 0; i < stars; ++i) {
            const QPointF c = polar(C, band, i * (360.0 / stars));
            p.setPen(QPen(d.ornA, line));
            p.setBrush(i % 2 ? d.ornC : QColor(d.ornB.red(), d.ornB.green(), d.ornB.blue(), 140));
            p.drawPath(octagram(c, watch ? 36 : 27));
        }
        // Central rosette.
        p.setPen(QPen(d.ornA, watch ? 8 : 4));
        p.setBrush(QColor(d.ornA.red(), d.ornA.green(), d.ornA.blue(), 30));
        p.drawPath(star(C, watch ? 150 : 145, 100, 12));
        p.setBrush(d.ornC);
        p.drawPath(octagram(C, 80));
        p.setPen(Qt::NoPen);
        p.setBrush(d.ornB);
        p.drawPath(star(C, 44, 20, 8));
        break;
    }
    case Ornament::Sky: {
        QRandomGenerator rng(7);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < (watch ? 36 : 110); ++i) {
            const qreal a = rng.bounded(360.0), r = std::sqrt(rng.bounded(1.0)) * (ri - (watch ? 110 : 90));
            QColor c = d.ornA;
            qreal size;
            if (watch) {
                c.setAlpha(120 + rng.bounded(130));
                size = 4 + rng.bounded(5.0);
            } else {
                size = 1.5 + rng.bounded(3.5);
                c.setAlpha(90 + rng.bounded(160));
            }
            p.setBrush(c);
            p.drawEllipse(polar(C, r, a), size, size);
        }
        static const std::pair<qreal, qreal> phoneStars[] = {{40.0, 250.0}, {200.0, 200.0}, {300.0, 260.0}, {120.0, 160.0}};
        static const std::pair<qreal, qreal> watchStars[] = {{40.0, 250.0}, {200.0, 210.0}, {300.0, 260.0}};
        p.setBrush(d.ornC);
        if (watch)
            for (const auto& [a, r] : watchStars)
                p.drawPath(star(polar(C, r, a), 24, 8, 4, 0));
        else
            for (const auto& [a, r] : phoneStars)
                p.drawPath(star(polar(C, r, a), 14, 5, 4, 0));
        p.setBrush(d.ornB);
        p.drawPath(crescent(C, watch ? 100 : 90, 0.8, 0.38));
        break;
    }
    case Ornament::Sun: {
        p.setPen(Qt::NoPen);
        if (!watch) {
            // Dunes ring (turns with the dial, like an engraved border).
            for (int i = 0; i < 12; ++i) {
                QPainterPath dune;
                const qreal a0 = i * 30.0;
                dune.moveTo(polar(C, 250, a0));
                dune.quadTo(polar(C, 300, a0 + 12), polar(C, 255, a0 + 30));
                dune.lineTo(polar(C, 240, a0 + 30));
                dune.quadTo(polar(C, 270, a0 + 15), polar(C, 240, a0));
                dune.closeSubpath();
                p.setBrush(d.ornC);
                p.drawPath(dune);
            }
        }
        const int rays = watch ? 12 : 24;
        const qreal halfRay = watch ? 7 : 4;
        for (int i = 0; i < rays; ++i) {
            QPainterPath ray;
            const qreal a = i * (360.0 / rays);
            ray.moveTo(polar(C, 120, a - halfRay));
            ray.lineTo(polar(C, watch ? 220 : i % 2 ? 185 : 215, a));
            ray.lineTo(polar(C, 120, a + halfRay));
            ray.closeSubpath();
            p.setBrush(d.ornB);
            p.drawPath(ray);
        }
        QRadialGradient g(C, 115);
        g.setColorAt(0, QColor(0xFF, 0xD2, 0x7A));
        g.setColorAt(1, d.ornA);
        p.setBrush(g);
        p.drawEllipse(C, 110, 110);
        break;
    }
    case Ornament::Wood: {
        // Grain: wobbly concentric rings (evenly spaced and one width on the
        // watch).
        p.setBrush(Qt::NoBrush);
        QRandomGenerator rng(11);
        for (int ring = 0; ring < (watch ? 7 : 16); ++ring) {
            const qreal base = watch ? 60 + ring * 42 : 40 + ring * 22 + rng.bounded(8.0);
            QPainterPath path;
            for (int k = 0; k <= 72; ++k) {
                const qreal a = k * 5.0;
                const qreal r = watch ? base + 8 * std::sin(qDegreesToRadians(a * 3 + ring * 40))
                                      : base + 6 * std::sin(qDegreesToRadians(a * 3 + ring * 40)) +
                                            4 * std::sin(qDegreesToRadians(a * 7 + ring * 17));
                const QPointF pt = polar(C, r, a);
                k ? path.lineTo(pt) : path.moveTo(pt);
            }
            p.setPen(QPen(d.ornA, watch ? 6 : 2 + rng.bounded(3)));
            p.drawPath(path);
        }
        // Brass rose over the grain.
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 8; ++i) {
            const bool main = i % 2 == 0;
            const qreal foot = watch ? (main ? 40 : 30) : (main ? 36 : 26);
            QPainterPath pt;
            pt.moveTo(C);
            pt.lineTo(polar(C, foot, i * 45 - 45));
            pt.lineTo(polar(C, main ? 230 : 150, i * 45));
            pt.lineTo(polar(C, foot, i * 45 + 45));
            pt.closeSubpath();
            QColor c = main ? d.ornB : d.ornC;
            c.setAlpha(main ? 230 : 180);
            p.setBrush(c);
            p.drawPath(pt);
        }
        break;
    }
    case Ornament::Minimal: {
        p.setPen(QPen(d.ornA, watch ? 6 : 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(C, 140, 140);
        p.setPen(QPen(QColor(0xE4, 0xE4, 0xE4), watch ? 5 : 2));
        p.drawLine(QPointF(500, 380), QPointF(500, 620));
        p.drawLine(QPointF(380, 500), QPointF(620, 500));
        break;
    }
    }
    p.restore();
}

// Draws a face's cardinal letter in place of the font: a program that shows no
// other text gives kept outlines of the letters, so that drawing its dials
// loads no font (the font database and its caches are megabytes).
class LetterPainter {
public:
    virtual ~LetterPainter() = default;
    // Draws `letter` in the painter's pen colour as QPainter::drawText with
    // `font` would centre it in `box`; answers false when it cannot, and the
    // face then draws it with the font.
    virtual bool paintLetter(QPainter& p, const QRectF& box, const QFont& font, const QString& letter) const = 0;
};

// The face: bezel, face, ornament, ticks, north mark, cardinal letters and
// (phone only) numerals.
inline void paintFace(QPainter& p, const Design& d, Form form, const LetterPainter* letterPainter = nullptr)
{
    using namespace draw;
    const bool watch = form == Form::Watch;
    p.setPen(Qt::NoPen);
    if (!watch)
        softShadow(p, QPointF(500, 512), R + 26, R + 26, 60);
    QLinearGradient bezel(QPointF(500, 500 - R), QPointF(500, 500 + R));
    bezel.setColorAt(0, d.bezelA);
    bezel.setColorAt(1, d.bezelB);
    p.setBrush(bezel);
    p.drawEllipse(C, R, R);
    const qreal ri = innerRadius(d, form);
    QRadialGradient face(QPointF(470, 430), ri * 1.15);
    face.setColorAt(0, d.faceInner);
    face.setColorAt(1, d.faceOuter);
    p.setBrush(face);
    p.drawEllipse(C, ri, ri);
    // Thin highlight line between bezel and face.
    const qreal highlight = watch ? 4 : 2;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 60), highlight));
    p.drawEllipse(C, ri + highlight / 2, ri + highlight / 2);

    paintOrnament(p, d, form);

    // Ticks every 5 degrees (10 on the watch), majors every 30.
    const qreal inset = watch ? 12 : 10;
    for (int deg = 0; deg < 360; deg += watch ? 10 : 5) {
        const qreal a = deg;
        const bool major = deg % 30 == 0;
        const bool cardinal = deg % 90 == 0;
        if (d.dots && !major) {
            p.setPen(Qt::NoPen);
            p.setBrush(d.tickMinor);
            p.drawEllipse(polar(C, ri - (watch ? 30 : 22), a), watch ? 8 : 3.5, watch ? 8 : 3.5);
            continue;
        }
        const qreal len = watch ? (cardinal ? 70 : major ? 52 : 30) : (cardinal ? 46 : major ? 34 : (deg % 10 ? 16 : 22));
        const qreal width = watch ? (cardinal ? 16 : major ? 12 : 7) : (cardinal ? 7 : major ? 5 : 3);
        p.setPen(QPen(major ? d.tickMajor : d.tickMinor, width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(polar(C, ri - inset, a), polar(C, ri - inset - len, a));
    }
    // North triangle.
    {
        const qreal base = watch ? 84 : 44, half = watch ? 5 : 3.2;
        QPainterPath tri;
        tri.moveTo(polar(C, ri - (watch ? 8 : 6), 0));
        tri.lineTo(polar(C, ri - base, -half));
        tri.lineTo(polar(C, ri - base, half));
        tri.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(d.north);
        p.drawPath(tri);
    }
    // Cardinal letters and numerals, upright towards the rim; numerals would
    // not read at watch size.
    const qreal textR = ri - (watch ? 150 : 92);
    const bool numerals = d.numerals && !watch;
    const char* letters[4] = {"N", "E", "S", "W"};
    for (int i = 0; i < 12; ++i) {
        const qreal a = i * 30.0;
        const bool card = i % 3 == 0;
        if (!card && !numerals)
            continue;
        p.save();
        p.translate(C);
        p.rotate(a);
        if (card) {
            const qreal half = watch ? 90 : 60, halfHeight = watch ? 70 : 40;
            const QFont f = font(watch ? (i == 0 ? 128 : 104) : (i == 0 ? 74 : 60), 700, d.family);
            const QRectF box(-half, -textR - halfHeight, 2 * half, 2 * halfHeight);
            const QString letter = QString::fromLatin1(letters[i / 3]);
            p.setPen(i == 0 ? d.north : d.cardinal);
            if (!letterPainter || !letterPainter->paintLetter(p, box, f, letter)) {
                p.setFont(f);
                p.drawText(box, Qt::AlignCenter, letter);
            }
        } else {
            p.setFont(font(34, 600, d.family));
            p.setPen(d.numeral);
            p.drawText(QRectF(-60, -textR - 24, 120, 48), Qt::AlignCenter, QString::number(int(a)));
        }
        p.restore();
    }
}

// The qibla mark, pointing up: a dotted line from the hub towards the bead
// outside the ring, then the bead with the Kaaba in it.
inline void paintQiblaMark(QPainter& p, const Design& d, Form form)
{
    using namespace draw;
    const bool watch = form == Form::Watch;
    QColor faint = d.bead;
    faint.setAlpha(150);
    p.setPen(QPen(faint, watch ? 14 : 7, Qt::DotLine, Qt::RoundCap));
    p.drawLine(QPointF(500, watch ? 400 : 390), QPointF(500, 500 - innerRadius(d, form) + (watch ? 90 : 60)));
    const QPointF bc(500, watch ? 76 : 500 - R - 2);
    const qreal ring = watch ? 64 : 48, inner = watch ? 54 : 40, kaaba = watch ? 30 : 22;
    softShadow(p, bc + QPointF(0, watch ? 10 : 8), watch ? 70 : 52, watch ? 70 : 52, 80);
    p.setPen(Qt::NoPen);
    // Pointer towards the dial centre.
    const qreal halfTip = watch ? 30 : 22;
    QPainterPath tip;
    tip.moveTo(500 - halfTip, bc.y() + (watch ? 40 : 30));
    tip.lineTo(500, bc.y() + (watch ? 92 : 68));
    tip.lineTo(500 + halfTip, bc.y() + (watch ? 40 : 30));
    tip.closeSubpath();
    p.setBrush(d.bead);
    p.drawPath(tip);
    p.drawEllipse(bc, ring, ring);
    p.setBrush(Qt::white);
    p.drawEllipse(bc, inner, inner);
    kaabaFront(p, QRectF(bc.x() - kaaba, bc.y() - kaaba, 2 * kaaba, 2 * kaaba));
}

// The fixed needle, lit (`active`) while the qibla is found.
inline void paintNeedle(QPainter& p, const Design& d, Form form, bool active)
{
    using namespace draw;
    const bool watch = form == Form::Watch;
    const QColor a = active ? d.activeA : d.needleA;
    const QColor b = active ? d.activeB : d.needleB;
    p.setPen(Qt::NoPen);
    if (active) {
        QRadialGradient glow(QPointF(500, 330), 260);
        QColor g = a;
        g.setAlpha(watch ? 110 : 90);
        glow.setColorAt(0, g);
        g.setAlpha(0);
        glow.setColorAt(1, g);
        p.setBrush(glow);
        p.drawEllipse(QPointF(500, 330), 260, 260);
    }
    const qreal tipY = 500 - innerRadius(d, form) + (watch ? 130 : 140);
    softShadow(p, QPointF(506, 520), watch ? 48 : 40, watch ? 48 : 40, 70);
    // A north half in two tones over a tail.
    auto split = [&](qreal half, qreal tail, int lighter, int darker) {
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
        g.setColorAt(0, a.lighter(lighter));
        g.setColorAt(0.5, a);
        g.setColorAt(0.5001, a.darker(darker));
        g.setColorAt(1, a.darker(darker));
        p.setBrush(g);
        p.drawPath(north);
    };
    switch (d.needle) {
    case Needle::Slim:
        if (watch)
            split(30, 190, 112, 122);
        else
            split(22, 190, 115, 120);
        break;
    case Needle::Broad:
        if (watch)
            split(50, 205, 112, 122);
        else
            split(40, 205, 110, 125);
        break;
    case Needle::Chevron: {
        const qreal wing = watch ? 70 : 60, wingY = watch ? 130 : 120;
        const qreal stem = watch ? 22 : 18, stemY = watch ? 108 : 100, tail = watch ? 14 : 10;
        QPainterPath arrow;
        arrow.moveTo(500, tipY);
        arrow.lineTo(500 + wing, tipY + wingY);
        arrow.lineTo(500 + stem, tipY + stemY);
        arrow.lineTo(500 + stem, 560);
        arrow.lineTo(500 - stem, 560);
        arrow.lineTo(500 - stem, tipY + stemY);
        arrow.lineTo(500 - wing, tipY + wingY);
        arrow.closeSubpath();
        QLinearGradient g(QPointF(0, tipY), QPointF(0, 560));
        g.setColorAt(0, a);
        g.setColorAt(1, b);
        p.setBrush(g);
        p.drawPath(arrow);
        QPainterPath stub;
        stub.addRoundedRect(QRectF(500 - tail, 560, 2 * tail, 170), tail, tail);
        p.setBrush(b);
        p.drawPath(stub);
        break;
    }
    case Needle::Line: {
        const qreal halfTri = watch ? 30 : 24, triHeight = watch ? 50 : 40;
        p.setPen(QPen(a, watch ? 16 : 10, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(500, tipY), QPointF(500, 500));
        p.setPen(QPen(b, watch ? 10 : 6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(500, 500), QPointF(500, 680));
        p.setPen(Qt::NoPen);
        p.setBrush(a);
        QPainterPath tri;
        tri.moveTo(500, 500 - R + 2);
        tri.lineTo(500 + halfTri, 500 - R + triHeight);
        tri.lineTo(500 - halfTri, 500 - R + triHeight);
        tri.closeSubpath();
        p.drawPath(tri);
        break;
    }
    }
    // Hub.
    p.setPen(Qt::NoPen);
    p.setBrush(d.hub);
    p.drawEllipse(C, watch ? 40 : 34, watch ? 40 : 34);
    p.setBrush(a);
    p.drawEllipse(C, watch ? 22 : 18, watch ? 22 : 18);
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawEllipse(watch ? QPointF(493, 493) : QPointF(494, 494), watch ? 7 : 6, watch ? 7 : 6);
}

// The phone's round tile of a design for the picker: face, a turned qibla
// mark and the needle on the page's background.
inline void paintPreview(QPainter& p, const Design& d)
{
    p.fillRect(QRectF(0, 0, 1000, 1000), d.pageBg);
    p.save();
    p.translate(500, 500);
    p.scale(1.12, 1.12);
    p.translate(-500, -500);
    paintFace(p, d, Form::Phone);
    p.save();
    p.translate(C);
    p.rotate(38);
    p.translate(-C);
    paintQiblaMark(p, d, Form::Phone);
    p.restore();
    paintNeedle(p, d, Form::Phone, false);
    p.restore();
}

} // namespace zenvoro::dial
