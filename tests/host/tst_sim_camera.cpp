// The synthetic camera: frames on the app clock, BGRA bytes with a padded
// stride, nothing after release, the permission prompt, and scenes that
// follow the heading and the shadow's azimuth.
#include "host/host_options.h"
#include "host/sim_camera.h"
#include "lib/utils/istiwa_shadow_detector.h"
#include "tests/support/compass_fixture.h"

#include <QTest>

using namespace zenvoro;
using namespace zenvoro::host;
using namespace zenvoro::testing;

namespace {

std::unique_ptr<CameraController> openBack(SimCamera& camera, CompassFixture& f)
{
    // The open ends only when the clock's queued work is flushed. result() gives a const
    // reference, so the cast is what lets the controller be released from the task and handed to
    // the caller, who then owns it. A failed open throws here, which is why the refusal test does
    // not use this helper.
    auto t = camera.open(CameraDescription{QStringLiteral("back"), CameraLensDirection::back}, CameraResolutionPreset::medium);
    f.clock.clock.flush();
    return std::unique_ptr<CameraController>(const_cast<std::unique_ptr<CameraController>&>(t.result()).release());
}

// The mean luma of the dark pixels along the ray from the stick's foot at
// `screenDeg` (clockwise from up), sampled from a BGRA frame.
double lumaAlong(const QImage& frame, double shadowDeg, double screenDeg)
{
    const double a = screenDeg * M_PI / 180.0;
    // The foot's place depends on the shadow's own direction, not on the ray being sampled. That
    // is why the two angles are separate: the same foot serves rays along, across and behind the
    // shadow.
    const QPointF foot = stickFootOnPicture(frame.size(), shadowDeg);
    double sum = 0;
    int n = 0;
    // Sampling from 30% to 60% of the shadow's length keeps clear of the foot and the tip. The
    // samples are counted because adding 0.05 repeatedly may land just above or below 0.6.
    for (double r = 0.3; r <= 0.6; r += 0.05) {
        // Picture y grows downwards, hence the minus: 0 degrees gives (0, -1), up, and 90 degrees
        // gives (1, 0), right.
        const QPointF p = foot + QPointF(std::sin(a), -std::cos(a)) * (frame.height() * kShadowLength * r);
        sum += qGray(frame.pixel(p.toPoint()));
        ++n;
    }
    return sum / n;
}

} // namespace

class TestSimCamera : public QObject {
    Q_OBJECT
private slots:
    void framesArriveEveryThirtyThreeMsAndStopOnRelease()
    {
        CompassFixture f;
        HostOptions o;
        SimCamera camera(o, &f.host);
        auto controller = openBack(camera, f);
        QVERIFY(controller);
        QCOMPARE(camera.openCameras(), 1);
        QVERIFY(!controller->previewImage().isNull());
        QCOMPARE(controller->aspectRatio(), 0.75);

        int frames = 0;
        CameraFrame last;
        std::vector<uchar> copy;
        QVERIFY(controller->startImageStream([&](const CameraFrame& frame) {
            ++frames;
            last = frame;
            // The pixels are copied inside the callback. The frame kept in last holds only a
            // pointer to them, so after the callback the test reads its sizes from last and its
            // bytes from copy.
            copy.assign(frame.bytes, frame.bytes + size_t(frame.bytesPerRow) * size_t(frame.height));
        }));
        // 330 ms at one frame every 33 ms is exactly 10 frames.
        f.advance(330);
        QCOMPARE(frames, 10);
        QCOMPARE(last.width, 360);
        QCOMPARE(last.height, 480);
        QCOMPARE(last.bytesPerRow, 360 * 4 + 64); // padded rows
        // The padding is never image data, and pixels are B, G, R, A.
        QCOMPARE(copy[size_t(360 * 4)], uchar(0xEE));
        // A row is 360 * 4 + 64 = 1504 bytes, so pixel (100, 100) starts at 100 * 1504 + 400 =
        // 150800. Using width * 4 as the row length would drift 64 bytes further off with each
        // row.
        const uchar* px = copy.data() + 100 * last.bytesPerRow + 100 * 4;
        QCOMPARE(px[3], uchar(0xFF));

        // Destroying the controller is what releases the camera. The next 1000 ms would hold about
        // 30 frames, and both the callback's count and the camera's own must stand still.
        controller.reset();
        QCOMPARE(camera.openCameras(), 0);
        const qint64 delivered = camera.framesDelivered();
        f.advance(1000);
        QCOMPARE(frames, 10);
        QCOMPARE(camera.framesDelivered(), delivered);
    }

    void bgraByteOrder()
    {
        CompassFixture f;
        HostOptions o;
        SimCamera camera(o, &f.host);
        camera.setScene(SyntheticScene::room);
        camera.setHeading(40); // the window's blue sky straight ahead
        auto controller = openBack(camera, f);
        CameraFrame seen;
        std::vector<uchar> copy;
        controller->startImageStream([&](const CameraFrame& frame) {
            seen = frame;
            copy.assign(frame.bytes, frame.bytes + size_t(frame.bytesPerRow) * size_t(frame.height));
        });
        // Just over one frame interval, so one frame arrives.
        f.advance(40);
        // Row 96, a fifth of the way down, and column 150, where the window's sky is painted at
        // this heading.
        const uchar* sky = copy.data() + int(480 * 0.2) * seen.bytesPerRow + 150 * 4;
        QVERIFY2(sky[0] > sky[2], "blue (byte 0) above red (byte 2)");
    }

    void shadowPointsToItsAzimuthWhateverTheHeading_data()
    {
        QTest::addColumn<double>("azimuth");
        QTest::addColumn<double>("heading");
        QTest::addColumn<double>("screen");
        QTest::newRow("north, facing north: up") << 0.0 << 0.0 << 0.0;
        QTest::newRow("east, facing north: right") << 90.0 << 0.0 << 90.0;
        QTest::newRow("east, facing east: up") << 90.0 << 90.0 << 0.0;
        // The screen angle is azimuth minus heading, wrapped into a full turn: 10 - 350 = -340,
        // which becomes 20.
        QTest::newRow("across north") << 10.0 << 350.0 << 20.0;
    }
    void shadowPointsToItsAzimuthWhateverTheHeading()
    {
        QFETCH(double, azimuth);
        QFETCH(double, heading);
        QFETCH(double, screen);
        QCOMPARE(shadowScreenAngle(azimuth, heading), screen);
        QImage frame(360, 480, QImage::Format_ARGB32);
        paintSyntheticScene(frame, SceneParams{SyntheticScene::floor, heading, azimuth, 0});
        // The darkness must lie on one side of the foot only: the ray at a right angle and the one
        // opposite both have to be bright. The gap between 120 and 180 keeps a middling grey from
        // passing as either.
        const double along = lumaAlong(frame, screen, screen);
        const double across = lumaAlong(frame, screen, screen + 90);
        const double behind = lumaAlong(frame, screen, screen + 180);
        QVERIFY2(along < 120 && across > 180 && behind > 180,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(along).arg(across).arg(behind)));
    }

    void shadowDetectorSeesTheStickShadowOnly_data()
    {
        QTest::addColumn<int>("scene");
        QTest::addColumn<double>("shadowScreenDeg");
        QTest::addColumn<bool>("present");
        QTest::newRow("floor, shadow ahead") << int(SyntheticScene::floor) << 0.0 << true;
        QTest::newRow("floor, shadow to the right") << int(SyntheticScene::floor) << 90.0 << true;
        QTest::newRow("floor, shadow behind") << int(SyntheticScene::floor) << 180.0 << true;
        QTest::newRow("uniform") << int(SyntheticScene::uniform) << 0.0 << false;
        QTest::newRow("low light") << int(SyntheticScene::lowLight) << 0.0 << false;
    }
    void shadowDetectorSeesTheStickShadowOnly()
    {
        QFETCH(int, scene);
        QFETCH(double, shadowScreenDeg);
        QFETCH(bool, present);
        // Frames as the camera delivers them, rows padded.
        CompassFixture f;
        HostOptions o;
        SimCamera camera(o, &f.host);
        // The scene travels through the data table as an int and is turned back into the enum
        // here.
        camera.setScene(SyntheticScene(scene));
        camera.setHeading(30);
        // The table gives the angle on screen, so the heading is added back: 90 on screen at
        // heading 30 is an azimuth of 120.
        camera.setShadowAzimuth(30 + shadowScreenDeg);
        auto controller = openBack(camera, f);
        std::optional<ShadowReading> reading;
        controller->startImageStream([&](const CameraFrame& frame) {
            // Analysed inside the callback, while the frame's bytes are at hand. The length counts
            // the padding, 1504 * 480 = 721920 bytes, and is widened before the multiplication.
            reading = IstiwaShadowDetector::analyze(frame.bytes, qsizetype(frame.bytesPerRow) * frame.height, frame.width,
                                                    frame.height, frame.bytesPerRow);
        });
        f.advance(40);
        // A reading must come back for every row. For the uniform and low light scenes it has to
        // say that no shadow is present, which is not the same as no reading.
        QVERIFY(reading);
        QVERIFY2(reading->present == present, qPrintable(reading->toString()));
    }

    void uniformAndLowLight()
    {
        QImage uniform(120, 160, QImage::Format_ARGB32);
        paintSyntheticScene(uniform, SceneParams{SyntheticScene::uniform, 0, 0, 0});
        QCOMPARE(uniform.pixel(3, 3), uniform.pixel(100, 150));
        QImage dark(120, 160, QImage::Format_ARGB32);
        paintSyntheticScene(dark, SceneParams{SyntheticScene::lowLight, 0, 0, 0});
        QImage lit(120, 160, QImage::Format_ARGB32);
        paintSyntheticScene(lit, SceneParams{SyntheticScene::room, 0, 0, 0});
        // The dark pixel must be below a quarter of the lit one: against a lit value of 200, 49
        // passes and 50 does not.
        QVERIFY(qGray(dark.pixel(60, 40)) * 4 < qGray(lit.pixel(60, 40)));
    }

    void roomTurnsWithTheCompass()
    {
        CompassFixture f;
        HostOptions o;
        SimCamera camera(o, &f.host);
        // No heading is set on the camera and no stream is started: the heading comes from the
        // compass events alone, and the preview has to follow it.
        auto controller = openBack(camera, f);
        CompassEvent e;
        e.heading = 0;
        f.compass.compass.add(e);
        // Each event is followed by more than one frame interval, so the preview is painted again
        // with the new heading before it is read.
        f.advance(40);
        const QImage north = controller->previewImage();
        e.heading = 130;
        f.compass.compass.add(e);
        f.advance(40);
        QVERIFY(controller->previewImage() != north);
    }

    void permissionPromptAndRefusals()
    {
        CompassFixture f;
        HostOptions o = HostOptions::parse({QStringLiteral("zenvoro"), QStringLiteral("--set"), QStringLiteral("camera_permission=ask"),
                                            QStringLiteral("--set"), QStringLiteral("camera_prompt=deny_forever")});
        SimCamera camera(o, &f.host);
        // Checking does not prompt and reports a plain denial while the question is still open.
        // The first request prompts and gets the scripted refusal; the second repeats that answer
        // without a new prompt.
        QCOMPARE(camera.checkPermission().result(), CameraPermissionStatus::denied);
        QCOMPARE(camera.requestPermission().result(), CameraPermissionStatus::permanentlyDenied);
        QCOMPARE(camera.requestPermission().result(), CameraPermissionStatus::permanentlyDenied);
        QCOMPARE(camera.prompts(), 1); // asked once, as the system does
        auto t = camera.open(CameraDescription{QStringLiteral("b"), CameraLensDirection::back}, CameraResolutionPreset::medium);
        f.clock.clock.flush();
        QVERIFY(t.hasError());
        try {
            // The task's error is thrown again by result(), which is how the test gets at its
            // code.
            t.result();
        } catch (const CameraError& e) {
            QCOMPARE(e.code(), CameraErrorCode::accessDenied);
        }
        QCOMPARE(camera.openCameras(), 0);
    }
};

QTEST_MAIN(TestSimCamera)
#include "tst_sim_camera.moc"
