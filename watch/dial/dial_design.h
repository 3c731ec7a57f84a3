#pragma once
// The nine watch dial designs: small forms of the phone's nine compass
// designs, in the phone's order, because the watch follows the phone's choice
// by index. Page n of the compass pages shows design n-1. The colours are the
// phone's; the drawing is simplified for a face of about 200 pixels (fewer
// ticks, no numerals, bolder lines, a larger Kaaba bead).
#include <QColor>

namespace zenvoro::watch {

struct DialDesign {
    enum class Ornament { Octagram, Rings, Rose, Girih, Sky, Sun, Wood, Minimal };
    enum class Needle { Slim, Broad, Chevron, Line };

    QColor faceInner, faceOuter;
    QColor bezelA, bezelB; // top and bottom of the bezel's gradient
    double bezelWidth;     // in units of a 1000-unit square
    QColor tickMajor, tickMinor, cardinal, north;
    bool dots; // dots in place of minor ticks
    Ornament ornament;
    QColor ornA, ornB, ornC;
    Needle needle;
    QColor needleA, needleB; // plain: tip, tail
    QColor activeA, activeB; // at the qibla: tip, tail
    QColor hub;
    QColor bead; // ring of the Kaaba bead
    bool serif;

    // Designs 0..8; any other index reads as design 0.
    static const DialDesign& at(int index);
    static int count();
};

} // namespace zenvoro::watch
