#pragma once
// The compass tape at the top of the camera view: the bearings around the
// heading as a scrolling scale under a fixed pointer, a Kaaba marker that
// runs towards the qibla side (4/3 as fast as the ticks, stopping short of
// the edges), and a green glow that grows as the heading nears the qibla;
// while aligned a pulsing halo rings the marker.
//
// The heading is unwrapped (never folded into 0..360), so crossing north
// turns the tape the short way; the shown heading eases towards it over
// 280 ms. All animation runs on the app clock.
#include "runtime/clock.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QSizeF>
#include <QVariant>
#include <optional>

namespace zenvoro {

struct StripMarkerGeom {
    QPointF center;
    double width = 0;
    double height = 0;
};

struct StripTick {
    int bearing = 0;
    double x = 0;
    double length = 0; // as a fraction of the height
    double opacity = 0;
    double lineWidth = 1;
    bool labelled = false;
    bool major = false; // multiples of 90
    QString label;
};

class QiblaCompassStripGeometry {
public:
    static constexpr double kTickDegreesPerHalfWidth = 60;
    static constexpr double kMarkerDegreesPerHalfWidth = 45;
    static constexpr double kTickSkipBeyondDeg = 66;

    // (a - b) folded into [-180, 180).
    static double angleDiff(double a, double b);
    // The next unwrapped heading: the first is taken as it is, then it grows
    // by the short-way difference.
    static double unwrap(std::optional<double> unwrapped, double heading);
    static StripMarkerGeom marker(const QSizeF& size, std::optional<double> heading, double qiblaBearing);
    static QList<StripTick> ticks(const QSizeF& size, double heading);
    // 1 when aligned, else 1 - min(1, |diff| / 60); 0 without a heading.
    static double glow(std::optional<double> heading, double qiblaBearing, bool aligned);
    static QString cardinalOrDeg(int bearing);
    static double easeOutCubic(double t);
};

// Draws the tape (shadow, glowing body, border, centre line, ticks and
// labels, Kaaba marker with its label, pointer).
struct StripPainter {
    std::optional<double> heading;
    double qiblaBearing = 0;
    bool aligned = false;
    double glow = 0;
    double radius = 0;
    double labelSize = 24;
    double kaabaLabelSize = 15;
    QImage kaaba;
    void paint(QPainter& p, const QSizeF& size) const;
    bool shouldRepaint(const StripPainter& old) const;
};

// Draws the pulsing halo round the marker.
struct HaloPainter {
    std::optional<double> heading;
    double qiblaBearing = 0;
    double t = 0;
    QColor color;
    void paint(QPainter& p, const QSizeF& size) const;
    bool shouldRepaint(const HaloPainter& old) const;
};

class StripHaloItem : public QQuickPaintedItem {
    Q_OBJECT
public:
    explicit StripHaloItem(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override { halo.paint(*painter, QSizeF(width(), height())); }
    HaloPainter halo;
};

class QiblaCompassStripItem : public QQuickPaintedItem {
    Q_OBJECT
    // A number, or undefined while no reading has come: one input, so that the
    // first reading arrives with its value (never as "a heading of 0" first).
    Q_PROPERTY(QVariant heading READ headingValue WRITE setHeadingValue NOTIFY inputsChanged)
    Q_PROPERTY(double qiblaBearing READ qiblaBearing WRITE setQiblaBearing NOTIFY inputsChanged)
    Q_PROPERTY(bool aligned READ aligned WRITE setAligned NOTIFY inputsChanged)
    Q_PROPERTY(double shownHeading READ shownHeadingValue NOTIFY shownChanged)
    Q_PROPERTY(bool pulsing READ pulsing NOTIFY shownChanged)

public:
    static constexpr qint64 kEaseMs = 280;
    static constexpr qint64 kPulseMs = 1400;
    static constexpr qint64 kFrameMs = 16;

    explicit QiblaCompassStripItem(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    std::optional<double> heading() const { return _heading; }
    void setHeading(std::optional<double> heading);
    QVariant headingValue() const { return _heading ? QVariant(*_heading) : QVariant(); }
    void setHeadingValue(const QVariant& v);
    double qiblaBearing() const { return _qibla; }
    void setQiblaBearing(double bearing);
    bool aligned() const { return _aligned; }
    void setAligned(bool aligned);

    std::optional<double> unwrappedHeading() const { return _unwrapped; }
    std::optional<double> shownHeading() const { return _shown; }
    double shownHeadingValue() const { return _shown.value_or(0); }
    bool pulsing() const { return _pulseTimer.isActive(); }
    double pulseValue() const;

    // The Kaaba picture shared by every strip (drawn once per process).
    static const QImage& kaabaImage();

signals:
    void inputsChanged();
    void shownChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void _sync();
    void _syncPulse();
    void _animate();
    void _updateHalo();

    std::optional<double> _heading;
    double _qibla = 0;
    bool _aligned = false;
    std::optional<double> _unwrapped;
    std::optional<double> _shown;
    double _easeFrom = 0;
    qint64 _easeStartMs = 0;
    Timer _easeTimer;
    Timer _pulseTimer;
    qint64 _pulseStartMs = 0;
    StripHaloItem* _halo = nullptr;
};

} // namespace zenvoro
