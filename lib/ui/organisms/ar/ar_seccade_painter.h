#pragma once
// The prayer mat ("seccade") that points to the qibla. Over the camera it is a
// perspective quadrilateral: `grounded` lies on the floor ahead and slides
// sideways with the angle to the qibla (hidden beyond 40 degrees), `docked`
// stays at the bottom of the screen. paintFlat paints the unforeshortened mat
// for the AR scene's texture. The ornament (body, frame, border band, mihrab
// arch with its motif, lamp, outlines, found tint and ripples) follows the
// perspective of whatever four corners it is given.
//
// The painter is stateless: the host makes a new one for every frame. A host
// that paints the mat frame after frame hands it a SeccadeStillLayer to keep
// the parts that do not move between frames.
#include "lib/ui/organisms/ar/seccade_theme.h"

#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>
#include <optional>

class QPainter;

namespace zenvoro {

// The mat's corners; the near edge is the lower one on the screen.
struct MatCorners {
    QPointF nearLeft, nearRight, farRight, farLeft;

    // The point at fraction u across (0 left, 1 right) and v along (0 the far
    // edge, 1 the near edge).
    QPointF at(double u, double v) const;
    // Distance between at(1, 1) and at(0, 1).
    double nearWidth() const;
};

struct MatShadow {
    QPointF center;
    double width = 0;
    double height = 0;
};

class ArSeccadePainter;

// The still parts of one mat as two pictures in device pixels: the body
// (body, frame, border band, arch with its motif, the lamp's chain) and the
// outlines (arch, inner and outer, and a found mat's glow). They change only
// with the placement, the theme, the found state and the scale; the lamp's
// light, the found tint, the pulsing glow and the ripples are drawn between
// and over them at every frame. Drawn
// at whole-pixel offsets, so the mat looks as it does painted directly.
class SeccadeStillLayer {
public:
    enum Part { body, outlines };
    // Draws that part of `painter`'s mat at corners `c` (with reference width
    // W), painting it anew only when it changed. False when p's transform
    // turns or shears (then the caller paints the part directly).
    bool draw(QPainter& p, const ArSeccadePainter& painter, const MatCorners& c, double W, Part part);
    // How often a picture was painted (for tests and benchmarks).
    int renders() const { return _renders; }

private:
    struct Key {
        double sx = 0, sy = 0, W = 0;
        MatCorners corners; // in the picture's pixels
        QString paletteId;
        int motif = -1;
        bool found = false;
        QSize size;
        bool operator==(const Key& o) const;
    };
    struct Picture {
        Key key;
        QImage image;
    };
    Picture _parts[2];
    int _renders = 0;
};

class ArSeccadePainter {
public:
    // 32 degrees of relDeg move the grounded mat by 0.52 of the width.
    static constexpr double kShiftPerDeg = 0.52 / 32.0;
    static constexpr double kHideBeyondDeg = 40;

    ArSeccadePainter(double relDeg, bool found, SeccadeMode mode, const SeccadePalette& palette, SeccadeMotifStyle motif,
                     double pulse, double ripple, double bottomReservePx = 0);

    // With a still layer, the parts that do not move are drawn from it.
    void paint(QPainter& p, const QSizeF& size, SeccadeStillLayer* still = nullptr) const;
    void paintFlat(QPainter& p, const QSizeF& size) const;
    bool shouldRepaint(const ArSeccadePainter& old) const;

    // Placement geometry (pure).
    static std::optional<MatCorners> groundedCorners(const QSizeF& size, double relDeg, double bottomReservePx);
    static MatShadow groundedShadow(const QSizeF& size, double relDeg, double bottomReservePx);
    static MatCorners dockedCorners(const QSizeF& size, double bottomReservePx);
    static MatCorners flatCorners(const QSizeF& size);

    // Ornament helpers (pure).
    static QColor shade(const QColor& c, double f);
    // Ink on light mats (base luminance above 0.5), else goldLight.
    static QColor motifColor(const SeccadePalette& palette);
    static QPainterPath mihrabPath(const MatCorners& c);
    static QPainterPath quad(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d);
    static MatCorners innerFrame(const MatCorners& c);

    double relDeg() const { return _relDeg; }
    bool found() const { return _found; }

private:
    friend class SeccadeStillLayer;
    void _paintGrounded(QPainter& p, const QSizeF& size, SeccadeStillLayer* still) const;
    void _paintDocked(QPainter& p, const QSizeF& size, SeccadeStillLayer* still) const;
    void _paintMatFromCorners(QPainter& p, const MatCorners& c, double W, SeccadeStillLayer* still = nullptr) const;
    // Body, frame, border band, arch fill, motif field and the lamp's chain:
    // what depends only on the corners, the palette and the motif.
    void _paintBody(QPainter& p, const MatCorners& c) const;
    // The arch, inner and outer outlines (and a found mat's glow): the
    // corners, the palette and found.
    void _paintOutlines(QPainter& p, const MatCorners& c, double W) const;
    void _paintBorderBand(QPainter& p, const MatCorners& c, const QColor& motif) const;
    void _girihField(QPainter& p, const MatCorners& c, const QColor& motif) const;
    void _arabeskField(QPainter& p, const MatCorners& c, const QColor& motif) const;
    void _paintLamp(QPainter& p, const MatCorners& c) const;
    void _paintFoundRipples(QPainter& p, const QPainterPath& outer, double W) const;

    double _relDeg;
    bool _found;
    SeccadeMode _mode;
    SeccadePalette _palette;
    SeccadeMotifStyle _motif;
    double _pulse;
    double _ripple;
    double _bottomReservePx;
};

} // namespace zenvoro
