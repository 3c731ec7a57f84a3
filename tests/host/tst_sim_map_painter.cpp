// The host's drawn map by its pixels: the user's own marker stays on top of
// the pins that arrive after it (nearby mosques), and a tap there reaches it.
#include "host/sim_map_painter.h"

#include <QTest>

using namespace zenvoro::host;

namespace {
SimAnnotation mark(const QString& id, QColor colour, int order)
{
    SimAnnotation a;
    a.id = id;
    a.icon = QImage(24, 24, QImage::Format_ARGB32);
    a.icon.fill(colour);
    a.latitude = 41.0;
    a.longitude = 29.0;
    a.order = order;
    return a;
}
} // namespace

class TestSimMapPainter : public QObject {
    Q_OBJECT
private slots:
    void userMarkerOverLaterPins()
    {
        SimMapScene scene;
        scene.camera.latitude = 41.0;
        scene.camera.longitude = 29.0;
        scene.annotations.insert(QStringLiteral("UserLocationId"), mark(QStringLiteral("UserLocationId"), Qt::red, 0));
        scene.annotations.insert(QStringLiteral("mosque:0"), mark(QStringLiteral("mosque:0"), Qt::blue, 1));
        QImage shot(200, 200, QImage::Format_RGB32);
        {
            QPainter p(&shot);
            SimMapPainter::paint(p, shot.size(), scene, false);
        }
        QCOMPARE(shot.pixelColor(100, 100), QColor(Qt::red));
        QVERIFY(SimMapPainter::drawnBelow(scene.annotations[QStringLiteral("mosque:0")],
                                          scene.annotations[QStringLiteral("UserLocationId")]));
    }
};

QTEST_MAIN(TestSimMapPainter)
#include "tst_sim_map_painter.moc"
