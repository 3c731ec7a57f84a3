// The AR scene view over the host's simulated scene: the mat is placed once,
// on the first plane and after a fix, turned to the qibla; themes re-texture
// it; lost tracking and scene errors are reported as the recorded commands
// and analytics show.
#include "host/sim_ar_scene.h"
#include "lib/ui/organisms/ar/ar_full_arkit_view_controller.h"
#include "tests/support/ar_fixture.h"

#include <QPainter>
#include <QTest>

using namespace zenvoro;
using namespace zenvoro::host;
using namespace zenvoro::testing;

namespace {

// Puts the simulated scene in place as the host's ArScenePlatform on top of ArFixture. Tests
// declare it before their view, so the view is destroyed first, while the scene and the host still
// exist.
struct SceneFixture : ArFixture {
    std::unique_ptr<SimArScene> scene;
    explicit SceneFixture(bool withFix = true) : ArFixture(withFix)
    {
        scene = std::make_unique<SimArScene>(options, &host);
        scene->setSupported(true);
        // The plane is due after 1000 ms, so a test controls its arrival with advance(1000) and
        // can check the state before it.
        scene->setPlaneDelayMs(1000);
        host.provide<ArScenePlatform>(scene.get());
    }
    // This body runs before the scene member is freed, so the host lets go of the raw pointer
    // while it is still valid.
    ~SceneFixture() { host.provide<ArScenePlatform>(nullptr); }

    // Flattens the recorded commands into strings that compare in order, with the node name or
    // target appended where the kind alone would be ambiguous. With no current controller the list
    // is empty, the same as for a scene that got no commands.
    QStringList kinds() const
    {
        QStringList out;
        if (SimArSceneController* c = scene->current())
            for (const ArSceneCommand& cmd : c->commands())
                out << (cmd.kind == QLatin1String("addNode") ? QStringLiteral("add:") + cmd.node.name
                        : cmd.kind == QLatin1String("updateMaterials") ? QStringLiteral("materials:") + cmd.target
                                                                        : cmd.kind);
        return out;
    }
};

} // namespace

class TestArScene : public QObject {
    Q_OBJECT
private slots:
    void capabilityFollowsTheScene()
    {
        SceneFixture f;
        QCOMPARE(ArCapabilityService::detect().result(), ArTier::fullAr);
        // The second detect() must give another tier, so the first answer may not be remembered.
        f.scene->setSupported(false);
        QCOMPARE(ArCapabilityService::detect().result(), ArTier::pseudoAr);
    }

    void planeFoundPlacesTheMatTurnedToTheQibla()
    {
        SceneFixture f;
        ArAnalytics analytics(QStringLiteral("v"), ArTier::fullAr);
        ArFullArkitViewController view;
        view.setAnalyticsObject(&analytics);
        view.start();
        f.settle();
        QCOMPARE(f.kinds(), QStringList{QStringLiteral("coaching")});
        QCOMPARE(f.analytics.count(QStringLiteral("ar_session_start")), 1);
        f.heading(100); // the phone turned east after the scene was made
        f.advance(1000); // the plane
        f.settle();
        QVERIFY(view.placed());
        QCOMPARE(f.kinds(), (QStringList{QStringLiteral("coaching"), QStringLiteral("add:ar_seccade_root"),
                                         QStringLiteral("add:ar_seccade_rug")}));
        // The indexes rely on the order compared just above: 1 is the root, 2 the rug. References
        // into this list are last read before the theme change below adds a command.
        const auto& cmds = f.scene->current()->commands();
        const ArNode& root = cmds[1].node;
        QVERIFY(cmds[1].parent.isEmpty());
        // With y pointing up, a clockwise turn is negative, hence the minus: a degreeOfQibla of 90
        // would give about -1.571. The heading of 100 set above does not enter the expected angle.
        QVERIFY(std::abs(root.eulerAngles.y() - float(-f.manager->degreeOfQibla() * M_PI / 180.0)) < 1e-5);
        QCOMPARE(root.position.y(), -1.3f);
        const ArNode& rug = cmds[2].node;
        QCOMPARE(cmds[2].parent, QStringLiteral("ar_seccade_root"));
        QCOMPARE(rug.position, QVector3D(0, 0.006f, 0));
        // A quarter turn back about x lays the upright plane flat, so its 1.1 side runs along the
        // root's z axis and follows the root's turn.
        QVERIFY(std::abs(rug.eulerAngles.x() + float(M_PI / 2)) < 1e-6);
        QCOMPARE(rug.geometry->width, 0.7);
        QCOMPARE(rug.geometry->height, 1.1);
        const ArMaterial& m = rug.geometry->materials.front();
        const QImage texture = QImage::fromData(QByteArray::fromBase64(m.diffuseBase64Png.toLatin1()), "PNG");
        // A texture that failed to decode would be a null image of size 0 by 0, so this also
        // guards the pixel reads below.
        QCOMPARE(texture.size(), QSize(512, 800));
        const QColor body = texture.pixelColor(256, 600);
        QVERIFY2(body.green() > body.red() + 30, qPrintable(body.name())); // an emerald mat
        QVERIFY(m.doubleSided);

        // The picture shows the mat on the floor ahead, where the phone looks.
        const QSizeF size(390, 844);
        QImage shot(size.toSize(), QImage::Format_RGB32);
        {
            // The inner block ends the painter before the pixels are read. The image starts
            // uninitialised, so paint() itself has to fill the sampled spot.
            QPainter p(&shot);
            f.scene->current()->paint(p, size);
        }
        const auto centre = projectScenePoint(root.position, f.scene->heading(), size);
        QVERIFY(centre);
        QVERIFY(QRectF(QPointF(0, 0), size).contains(*centre));
        const QColor seen = shot.pixelColor(centre->toPoint());
        const QColor mat = texture.pixelColor(256, 400);
        // The three channel differences are summed: 15, 20 and 10 make 45 and pass, while 20 each
        // make 60 and fail. The reference is the middle of the 512 by 800 texture, which lies over
        // the root.
        QVERIFY2(std::abs(seen.red() - mat.red()) + std::abs(seen.green() - mat.green()) + std::abs(seen.blue() - mat.blue()) < 60,
                 qPrintable(seen.name() + QLatin1Char(' ') + mat.name()));

        // A second plane places nothing more; a theme re-textures the rug.
        f.scene->current()->reportPlane();
        view.chooseTheme(QStringLiteral("ivory"), 1);
        f.settle();
        QCOMPARE(f.kinds().last(), QStringLiteral("materials:ar_seccade_rug"));
        QCOMPARE(f.kinds().count(QStringLiteral("add:ar_seccade_rug")), 1);
        // The first theme event must already be ivory, so no starting theme may be logged ahead of
        // it.
        QCOMPARE(f.analytics.named(QStringLiteral("ar_seccade_theme_select"))[0].params.value(QStringLiteral("palette")).toString(),
                 QStringLiteral("ivory"));
    }

    void planeBeforeFixWaitsForAReading()
    {
        SceneFixture f(false);
        ArFullArkitViewController view;
        view.start();
        f.settle();
        view.chooseTheme(QStringLiteral("crimson"), 0); // before placement: nothing reaches the scene
        f.advance(1000);
        f.settle();
        QVERIFY(!view.placed());
        QCOMPARE(f.kinds(), QStringList{QStringLiteral("coaching")});
        f.giveFix(kIstanbul);
        // No new plane is requested after the fix and heading, so placement has to use the one
        // found earlier.
        f.heading(100);
        f.settle();
        QVERIFY(view.placed());
        QCOMPARE(f.kinds().count(QStringLiteral("add:ar_seccade_rug")), 1);
        // The rug is the last node added, after its root, so back() carries the texture.
        const ArMaterial& m = f.scene->current()->commands().back().node.geometry->materials.front();
        const QImage texture = QImage::fromData(QByteArray::fromBase64(m.diffuseBase64Png.toLatin1()), "PNG");
        const QColor body = texture.pixelColor(256, 600);
        QVERIFY2(body.red() > body.green() + 30, qPrintable(body.name())); // the crimson chosen before placement
    }

    void trackingLostTwiceReportsOnceAndErrorsAreReported()
    {
        SceneFixture f;
        ArAnalytics analytics(QStringLiteral("v"), ArTier::fullAr);
        ArFullArkitViewController view;
        view.setAnalyticsObject(&analytics);
        view.start();
        f.settle();
        SimArSceneController* scene = f.scene->current();
        scene->setTracking(ArTrackingState::notAvailable);
        QVERIFY(view.trackingLost());
        scene->setTracking(ArTrackingState::limited); // limited is not lost
        QVERIFY(!view.trackingLost());
        scene->setTracking(ArTrackingState::notAvailable);
        QVERIFY(view.trackingLost());
        scene->raiseError(QStringLiteral("boom"));
        const auto errors = f.analytics.named(QStringLiteral("ar_error"));
        // Two losses and one raised error make two events; a third would mean the second loss was
        // reported again.
        QCOMPARE(errors.size(), 2);
        QCOMPARE(errors[0].params.value(QStringLiteral("error_type")).toString(), QStringLiteral("tracking_lost"));
        QCOMPARE(errors[1].params.value(QStringLiteral("error_type")).toString(), QStringLiteral("arkit_error"));
    }

    void lowLightBelowEightyLumens_data()
    {
        QTest::addColumn<double>("lumens");
        QTest::addColumn<bool>("low");
        QTest::newRow("79.9") << 79.9 << true;
        // The limit is exclusive: exactly 80 is not low.
        QTest::newRow("80") << 80.0 << false;
    }
    void lowLightBelowEightyLumens()
    {
        QFETCH(double, lumens);
        QFETCH(bool, low);
        SceneFixture f;
        f.scene->setAmbientLumens(lumens);
        ArFullArkitViewController view;
        view.start();
        f.settle();
        f.advance(2000);
        QCOMPARE(view.lowLight(), low);
        // The 79.9 row is the telling one: treating a missing estimate as bright would clear the
        // banner there, but would go unnoticed at 80.
        f.scene->setAmbientLumens(std::nullopt); // no estimate keeps the banner as it was
        f.advance(2000);
        QCOMPARE(view.lowLight(), low);
    }

    void disposeEndsTheSessionAndTheScene()
    {
        SceneFixture f;
        // Declared outside the block so that it outlives the view, which reports its end while
        // being destroyed.
        ArAnalytics analytics(QStringLiteral("v"), ArTier::fullAr);
        {
            ArFullArkitViewController view;
            view.setAnalyticsObject(&analytics);
            view.start();
            f.settle();
            QVERIFY(f.scene->current());
        }
        QVERIFY(!f.scene->current());
        QCOMPARE(f.analytics.count(QStringLiteral("ar_view_end")), 1);
        // No check follows: a late callback into the destroyed view would have to show itself
        // while this time passes.
        f.advance(3000); // no plane or light for a view that is gone
    }

    void mapsTheFloorInPerspective()
    {
        // A point on the floor straight ahead lies below the picture's centre,
        // and turning the phone moves it sideways the right way.
        const QSizeF size(390, 844);
        // Negative z is ahead at heading 0, and y is -1.3 because the floor lies below the phone.
        const QVector3D ahead(0, -1.3f, -1.2f);
        const auto p = projectScenePoint(ahead, 0, size);
        QVERIFY(p);
        QCOMPARE(p->x(), 195.0);
        // Picture y grows downwards, so below the centre means more than 844 / 2 = 422.
        QVERIFY(p->y() > 422);
        const auto turnedRight = projectScenePoint(ahead, 20, size);
        QVERIFY(turnedRight->x() < 195);
        // A point behind the phone gives an empty result rather than a mirrored position.
        QVERIFY(!projectScenePoint(QVector3D(0, -1.3f, 1.2f), 0, size)); // behind
    }
};

// The moc include that follows is needed because the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(TestArScene)
#include "tst_ar_scene.moc"
