#pragma once
// The nine watch dial designs: palettes and ornaments that the dial painter
// draws. Index 0..8 is the page of the compass pages (page n shows design n-1).
#include <QColor>
#include <QString>

namespace zenvoro::watch {

struct DialDesign {
    enum class Ornament { None, InnerRing, DottedRing, Star, Sunburst, Rosette };

    QString name;
    QColor faceInner;
    QColor faceOuter;
    QColor bezel;
    QColor bezelHighlight;
    QColor tick;
    QColor majorTick;
    QColor label;
    QColor north;      // the N and its mark
    QColor needle;     // the line towards the Kaaba
    QColor markerBand; // the band of the Kaaba icon
    Ornament ornament = Ornament::None;
    bool degreeNumerals = false; // 30, 60 ... between the cardinal letters

    // Designs 0..8; any other index reads as design 0.
    static const DialDesign& at(int index);
    static int count();
};

} // namespace zenvoro::watch
