#pragma once
// Draws the host's map: a Web-Mercator view (256 points per world at zoom 0,
// so one point spans 156543.0339296875 m at the equator) of land, coastlines
// and borders, a graticule, the app's polylines and annotations, a north tick
// and a badge of zoom, heading and centre. The same painter draws the window
// and the snapshots.
#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPointF>
#include <QSizeF>
#include <QString>

namespace zenvoro::host {

struct SimCamera {
    double latitude = 0;
    double longitude = 0;
    double zoom = 18;
    double heading = 0; // compass direction shown up, degrees
};

struct SimAnnotation {
    QString id;
    QImage icon;
    double anchorX = 0.5, anchorY = 0.5;
    double latitude = 0, longitude = 0;
    bool visible = true;
    bool draggable = false;
    double rotation = 0; // from annotation#rotate
    int order = 0;
};

struct SimPolyline {
    QString id;
    QColor color;
    int width = 1;
    int zIndex = 0;
    QList<QPointF> points; // x = latitude, y = longitude
    bool visible = true;
};

struct SimMapScene {
    SimCamera camera;
    bool satellite = false;
    bool dark = false;
    QHash<QString, SimAnnotation> annotations;
    QHash<QString, SimPolyline> polylines;
};

class SimMapPainter {
public:
    static constexpr double kWorldPointsAtZoom0 = 256.0;
    static void paint(QPainter& p, const QSizeF& size, const SimMapScene& scene, bool showBadge = true);
    // Screen point of a coordinate, for hit tests.
    static QPointF project(const SimCamera& camera, const QSizeF& size, double latitude, double longitude);
    // Coordinate under a screen point.
    static QPointF unproject(const SimCamera& camera, const QSizeF& size, QPointF point);
    // Icon box of an annotation on screen (unrotated).
    // Drawing order of two annotations: the user's own location marker over
    // every other (as the platform draws the user's place above the pins),
    // the rest in the order they arrived.
    static bool drawnBelow(const SimAnnotation& a, const SimAnnotation& b);
    static QRectF iconRect(const SimCamera& camera, const QSizeF& size, const SimAnnotation& a);
    static double iconScale() { return 0.5; }
};

} // namespace zenvoro::host
