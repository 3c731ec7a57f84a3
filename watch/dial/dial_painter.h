#pragma once
// Draws the three layers of a watch dial design, each filling a square:
// the dial (turned by the heading), the Kaaba marker (turned by bearing minus
// heading, drawn pointing up) and the fixed state overlay, the design's needle
// ("active", lit, when the watch points at the qibla, else "negative"). The
// designs and their drawing are the phone's, in the watch's small form (the
// shared dial kit); page n of the compass pages shows design n-1.
#include "lib/generated/dial_kit.h"

#include <QImage>
#include <QPainter>
#include <QSizeF>

namespace zenvoro::watch {

class DialPainter {
public:
    enum class Layer { Dial, Kaaba, Active, Negative };

    DialPainter(int design, Layer layer) : _design(design), _layer(layer) {}

    void paint(QPainter& p, QSizeF size) const;
    bool shouldRepaint(const DialPainter& old) const { return old._design != _design || old._layer != _layer; }
    QImage render(int side) const;

    // "compass1", "kaabe1", "compass1active", "compass1negative" (pages 1..9).
    // Answers false for any other name.
    static bool parseImageName(const QString& name, int& design, Layer& layer);

private:
    int _design;
    Layer _layer;
};

} // namespace zenvoro::watch
