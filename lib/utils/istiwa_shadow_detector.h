#pragma once
// Decides from one camera frame whether the middle of the picture shows a
// shadow: a dark, elongated, compact patch on a brightly lit surface, like the
// shadow of an upright stick in sunlight. Pure; samples the middle 40 % of
// each axis on a coarse grid so that a frame costs a few thousand samples.
#include <QByteArray>
#include <QList>
#include <QString>

namespace zenvoro {

// A 32-bit BGRA image plane: bytes per row may exceed 4 x width.
struct ImagePlane {
    QByteArray bytes;
    int bytesPerRow = 0;
};

struct BgraFrame {
    int width = 0;
    int height = 0;
    QList<ImagePlane> planes; // only the first is read
};

struct ShadowReading {
    bool present = false;
    double bright = 0;
    double dark = 0;
    double contrast = 0;
    double darkFrac = 0;
    double elongation = 0;
    double axisDeg = 0;
    double cover = 0;
    double off = 1.0;

    // Console diagnostics only.
    QString toString() const;
};

class IstiwaShadowDetector {
public:
    IstiwaShadowDetector() = delete;

    // Throws std::invalid_argument for a frame without planes or with an
    // impossible layout; the caller drops such a frame.
    static ShadowReading analyze(const BgraFrame& frame);
    // The same on raw bytes (no copy).
    static ShadowReading analyze(const uchar* bytes, qsizetype byteCount, int width, int height, int bytesPerRow);
};

} // namespace zenvoro
