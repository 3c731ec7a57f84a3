// The AR page's capability and permission gate, and the camera view's
// phases, camera life cycle, alignment feedback and customise panel, on the
// host's synthetic camera and a fake clock.
#include "lib/ui/organisms/ar/ar_pseudo_view_controller.h"
#include "lib/utils/cache_helper.h"
#include "tests/support/ar_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

// Runs the page controller and the camera view controller against an ArFixture, then checks both
// their own state and what the fixture's camera, shell, analytics and haptics recorded. A test
// first sets permissions, lenses or delays, next starts the controller, and then calls settle() or
// advance(), because the work finishes on the fixture's clock and not inside start(). Page tests
// cover the way in, up to a refusal or an unsupported phone; view tests begin behind that gate.
// The stored theme and the intro flag go through the shared CacheHelper, which is how one visit
// affects the next. The metatype declarations let the gate table carry these permission types as
// columns.
Q_DECLARE_METATYPE(LocationPermission)
Q_DECLARE_METATYPE(std::optional<CameraPermissionStatus>)
Q_DECLARE_METATYPE(CameraPermissionStatus)

namespace {

// A camera view as the AR page makes it, started.
struct View {
    // Declared before the view so that it is destroyed after it: the view keeps a pointer to this
    // object and still reports ar_view_end while it is being torn down.
    ArAnalytics analytics{QStringLiteral("visit"), ArTier::pseudoAr};
    // Held by pointer so that a test can end the visit early with reset() and then check the
    // camera and the analytics that remain.
    std::unique_ptr<ArPseudoViewController> view = std::make_unique<ArPseudoViewController>();
    explicit View(ArFixture& f, bool start = true)
    {
        view->setAnalyticsObject(&analytics);
        view->setRouteName(QStringLiteral("/home"));
        if (start) {
            view->start();
            // Runs the steps that are due, but does not wait out an opening delay: with 200 ms
            // set, the view is still initializing when this constructor returns.
            f.settle();
        }
    }
};

} // namespace

class TestArViews : public QObject {
    Q_OBJECT
private slots:
    // --- the page's gate ------------------------------------------------------

    void gate_data()
    {
        QTest::addColumn<std::optional<CameraPermissionStatus>>("camera");     // nothing: not asked yet
        QTest::addColumn<CameraPermissionStatus>("cameraAnswer");              // the user's answer to the prompt
        QTest::addColumn<LocationPermission>("location");
        QTest::addColumn<LocationPermission>("locationAnswer");
        // 1 is the stage reached once both permissions are there; 0 is where the page stays when
        // either is refused.
        QTest::addColumn<int>("stage");
        // Tells whether ar_permission_result is expected, which covers location as well as the
        // camera: a row with the camera already granted still has true here when location is
        // refused.
        QTest::addColumn<bool>("asked");
        // An empty key marks a row that passes the gate; otherwise it names the message the
        // refusal must show.
        QTest::addColumn<QString>("snackKey");
        QTest::addColumn<bool>("settingsAction");

        using C = CameraPermissionStatus;
        using L = LocationPermission;
        QTest::newRow("both granted: no prompt") << std::optional(C::granted) << C::granted << L::whileInUse << L::whileInUse
                                                 << 1 << false << QString() << false;
        QTest::newRow("camera asked and granted") << std::optional<C>() << C::granted << L::whileInUse << L::whileInUse
                                                  << 1 << true << QString() << false;
        QTest::newRow("camera granted, location refused")
            << std::optional(C::granted) << C::granted << L::denied << L::denied << 0 << true
            << QStringLiteral("LocationPermissionPromptText") << false;
        QTest::newRow("camera refused") << std::optional<C>() << C::denied << L::whileInUse << L::whileInUse << 0 << true
                                        << QStringLiteral("arCameraNeeded") << false;
        // Only a refusal for good, of the camera or of location, adds the settings action to the
        // message. A plain denial does not, and neither does the restricted state in the next row.
        QTest::newRow("camera permanently refused")
            << std::optional(C::permanentlyDenied) << C::permanentlyDenied << L::whileInUse << L::whileInUse << 0 << true
            << QStringLiteral("arCameraNeeded") << true;
        QTest::newRow("camera restricted") << std::optional(C::restricted) << C::restricted << L::always << L::always << 0
                                           << true << QStringLiteral("arCameraNeeded") << false;
        QTest::newRow("location refused for good")
            << std::optional(C::granted) << C::granted << L::deniedForever << L::deniedForever << 0 << true
            << QStringLiteral("LocationPermissionPromptText") << true;
    }
    void gate()
    {
        QFETCH(std::optional<CameraPermissionStatus>, camera);
        QFETCH(CameraPermissionStatus, cameraAnswer);
        QFETCH(LocationPermission, location);
        QFETCH(LocationPermission, locationAnswer);
        QFETCH(int, stage);
        QFETCH(bool, asked);
        QFETCH(QString, snackKey);
        QFETCH(bool, settingsAction);

        ArFixture f;
        // The answers must be in place before page.start(), since the gate settles its outcome
        // between that call and the end of settle().
        f.camera->setPermission(camera);
        f.camera->setPromptAnswer(cameraAnswer);
        f.location.permission = location;
        f.location.requestAnswer = locationAnswer;
        ArQiblaPageController page;
        page.start();
        f.settle();

        QCOMPARE(page.stageIndex(), stage);
        QCOMPARE(f.analytics.count(QStringLiteral("ar_entry_tapped")), 1);
        QCOMPARE(f.analytics.count(QStringLiteral("ar_capability")), 1);
        QCOMPARE(f.analytics.count(QStringLiteral("ar_permission_result")), asked ? 1 : 0);
        QCOMPARE(page.tier(), ArTier::pseudoAr);
        QVERIFY(!page.fullArOffered());
        // When the gate passes, the shell must stay untouched, and the refusal checks below do not
        // apply.
        if (snackKey.isEmpty()) {
            QVERIFY(f.shell.calls.isEmpty());
            QCOMPARE(f.analytics.count(QStringLiteral("ar_fallback")), 0);
            return;
        }
        QCOMPARE(f.shell.snackText, translate(snackKey, QStringLiteral("en")));
        QCOMPARE(f.shell.snackAction, settingsAction);
        // Comparing the whole list fixes the order too: the message goes up before the compass is
        // selected, and nothing else is called.
        QCOMPARE(f.shell.calls, (QStringList{QStringLiteral("snack"), QStringLiteral("compass")}));
        const auto fallback = f.analytics.named(QStringLiteral("ar_fallback"));
        QCOMPARE(fallback.size(), 1);
        QCOMPARE(fallback[0].params.value(QStringLiteral("from")).toString(), QStringLiteral("permission_denied"));
    }

    void refusalOnAPushedRoutePopsIt()
    {
        ArFixture f;
        f.camera->setPermission(CameraPermissionStatus::denied);
        f.camera->setPromptAnswer(CameraPermissionStatus::denied);
        // The page's own route is on top of the shell here, so a refusal closes that route. In the
        // gate table, where no route name is set, the same refusal switches to the compass
        // instead.
        f.shell.top = QStringLiteral("/ar_qibla");
        ArQiblaPageController page;
        page.setRouteName(QStringLiteral("/ar_qibla"));
        page.start();
        f.settle();
        QCOMPARE(f.shell.calls, (QStringList{QStringLiteral("snack"), QStringLiteral("pop:/ar_qibla")}));
    }

    void noCompassIsUnsupported()
    {
        ArFixture f;
        f.compass.available = false;
        ArQiblaPageController page;
        page.start();
        f.settle();
        QCOMPARE(page.stage(), ArQiblaPageController::Stage::unsupported);
        // Even the entry event carries the compass_2d tier, so the missing compass has to be
        // noticed before the first event is sent.
        for (const QString& name : {QStringLiteral("ar_entry_tapped"), QStringLiteral("ar_capability"), QStringLiteral("ar_fallback")}) {
            const auto e = f.analytics.named(name);
            QCOMPARE(e.size(), 1);
            QCOMPARE(e[0].params.value(QStringLiteral("ar_tier")).toString(), QStringLiteral("compass_2d"));
        }
        QCOMPARE(f.analytics.named(QStringLiteral("ar_fallback"))[0].params.value(QStringLiteral("from")).toString(),
                 QStringLiteral("unsupported"));
        // A phone that cannot run the view must not be asked for its camera.
        QCOMPARE(f.camera->prompts(), 0);
        page.backToCompass();
        // A single entry also proves that the page did not leave by itself: it stays on the
        // unsupported stage until backToCompass() is called.
        QCOMPARE(f.shell.calls, (QStringList{QStringLiteral("compass")}));
    }

    void introUntilDismissedAndWarmUpOncePerProcess()
    {
        ArFixture f;
        QVERIFY(!ArQiblaPageController::warmedUp());
        {
            // This inner scope destroys the first page before the second is made, so the dismissal
            // can only reach the second through the cache, not through the object.
            ArQiblaPageController page;
            page.start();
            f.settle();
            QVERIFY(ArQiblaPageController::warmedUp());
            QVERIFY(page.showIntro());
            page.dismissIntro();
            QVERIFY(!page.showIntro());
            QVERIFY(CacheHelper::instance().hasSeenArUprightIntro());
        }
        const QString firstStream = f.analytics.named(QStringLiteral("ar_entry_tapped"))[0].params.value(QStringLiteral("stream_id")).toString();
        f.advance(10);
        ArQiblaPageController again;
        again.start();
        f.settle();
        QVERIFY(!again.showIntro());
        const auto entries = f.analytics.named(QStringLiteral("ar_entry_tapped"));
        QCOMPARE(entries.size(), 2);
        // Each visit needs a stream id of its own, or the events of two visits would run together.
        QVERIFY(entries[1].params.value(QStringLiteral("stream_id")).toString() != firstStream);
    }

    // --- the camera view ---------------------------------------------------------

    void bootstrapOpensTheBackCameraAndStartsTheSession()
    {
        ArFixture f;
        View v(f);
        QCOMPARE(v.view->phase(), ArPseudoViewController::Phase::ready);
        QVERIFY(v.view->cameraReady());
        QCOMPARE(v.view->camera()->description().lensDirection, CameraLensDirection::back);
        QVERIFY(!v.view->frameStreamOn()); // raw frames only in sun-shadow mode
        QCOMPARE(f.analytics.count(QStringLiteral("ar_session_start")), 1);
        // The two texts have different sources: the heading waits for a compass event and shows
        // the dash until then, while the bearing follows from the location fix and is there at
        // once.
        QCOMPARE(v.view->headingText(), QStringLiteral("\u2014"));
        QCOMPARE(v.view->qiblaText(), QStringLiteral("151.6\u00B0"));
        QVERIFY(!v.view->hasReading());
        v.view.reset();
        // Destroying the view must hand the camera back as well as close the visit's analytics.
        QCOMPARE(f.camera->openCameras(), 0);
        QCOMPARE(f.analytics.count(QStringLiteral("ar_view_end")), 1);
    }

    void frontOnlyDeviceUsesTheFrontCamera()
    {
        ArFixture f;
        f.camera->setLenses({CameraLensDirection::front});
        View v(f);
        QCOMPARE(v.view->camera()->description().lensDirection, CameraLensDirection::front);
    }

    void noCameraIsAnErrorAndRetryStartsAgain()
    {
        ArFixture f;
        // An empty lens list makes the bootstrap fail without any delay or permission problem. It
        // must then report one error and no session start.
        f.camera->setLenses({});
        View v(f);
        QCOMPARE(v.view->phase(), ArPseudoViewController::Phase::error);
        QCOMPARE(v.view->errorText(), translate(QStringLiteral("arCameraNeeded"), QStringLiteral("en")));
        const auto err = f.analytics.named(QStringLiteral("ar_error"));
        QCOMPARE(err.size(), 1);
        QCOMPARE(err[0].params.value(QStringLiteral("error_type")).toString(), QStringLiteral("camera_unavailable"));
        QCOMPARE(f.analytics.count(QStringLiteral("ar_session_start")), 0);
        v.view->openSettings();
        QCOMPARE(f.shell.calls, (QStringList{QStringLiteral("settings")}));

        f.camera->setLenses({CameraLensDirection::back});
        // Retry runs the whole bootstrap again, and every successful run counts as a session
        // start: none after the failure, one after this call, two after the next.
        v.view->retry();
        f.settle();
        QCOMPARE(v.view->phase(), ArPseudoViewController::Phase::ready);
        QCOMPARE(f.analytics.count(QStringLiteral("ar_session_start")), 1);
        v.view->retry(); // a second successful bootstrap sends it again
        f.settle();
        QCOMPARE(f.analytics.count(QStringLiteral("ar_session_start")), 2);
        QCOMPARE(f.camera->openCameras(), 1); // never a second camera
    }

    void leavingBeforeTheCameraIsReadySendsNoViewEnd()
    {
        ArFixture f;
        f.camera->setOpenDelayMs(200);
        View v(f);
        // ar_view_end belongs to a visit whose camera became ready. Leaving at this phase
        // therefore sends neither the start nor the end.
        QCOMPARE(v.view->phase(), ArPseudoViewController::Phase::initializing);
        v.view.reset();
        f.advance(300); // the open completes for nobody: the camera goes back at once
        QCOMPARE(f.camera->openCameras(), 0);
        QCOMPARE(f.analytics.count(QStringLiteral("ar_session_start")), 0);
        QCOMPARE(f.analytics.count(QStringLiteral("ar_view_end")), 0);
    }

    void pauseReleasesAndResumeReopens()
    {
        ArFixture f;
        View v(f);
        QCOMPARE(f.camera->openCameras(), 1);
        f.pause();
        QCOMPARE(f.camera->openCameras(), 0);
        QVERIFY(!v.view->cameraReady());
        // The phase stays ready while the camera is away, so cameraReady() is what tells whether
        // there is a live camera; the phase alone does not.
        QCOMPARE(v.view->phase(), ArPseudoViewController::Phase::ready);
        f.resume();
        f.settle();
        QCOMPARE(f.camera->openCameras(), 1);
        QVERIFY(v.view->cameraReady());
        // opens() adds up over the test, while openCameras() counts those held now. Two openings
        // with one held show that the first was released and not kept beside the second.
        QCOMPARE(f.camera->opens(), 2);
    }

    void cameraOpenedWhilePausedIsGivenBack()
    {
        ArFixture f;
        f.camera->setOpenDelayMs(100);
        View v(f);
        // The pause comes while the 100 ms opening is still under way, so there is no camera to
        // release yet. The check has to be made when the opening completes, or a paused app would
        // hold the camera.
        f.pause();
        f.advance(150);
        QCOMPARE(f.camera->opens(), 1);
        QCOMPARE(f.camera->openCameras(), 0);
        QCOMPARE(v.view->phase(), ArPseudoViewController::Phase::ready); // no error shown
        f.resume();
        f.advance(150);
        QCOMPARE(f.camera->openCameras(), 1);
        QVERIFY(v.view->cameraReady());
    }

    void resumeWithoutCameraRetriesOnceAfterTheNextFrame()
    {
        ArFixture f;
        View v(f);
        f.pause();
        f.camera->setLenses({CameraLensDirection::back});
        // The reopening finds the camera gone for a moment: it opens while the
        // app is (still) reported paused, so it yields nothing.
        f.camera->setOpenDelayMs(50);
        f.resume();
        // Only the reported state changes, without f.pause(), so the opening begun by resume()
        // carries on and finds the app paused when it completes at 50 ms.
        f.lifecycle.current = AppLifecycleState::Paused;
        f.advance(60);
        QCOMPARE(f.camera->openCameras(), 0);
        // Has to come before the frame ends; otherwise the retry would find the app paused as well
        // and give its camera back.
        f.lifecycle.current = AppLifecycleState::Resumed;
        // The retry is waiting in the scheduler and has not started: frameEnded() lets it go, and
        // another 50 ms pass before the camera is there.
        QCOMPARE(FrameScheduler::instance().pending(), 1);
        FrameScheduler::instance().frameEnded();
        f.advance(60);
        QCOMPARE(f.camera->openCameras(), 1);
        // One opening at the start, one on resume that was given back, and one from the retry.
        QCOMPARE(f.camera->opens(), 3);
        QCOMPARE(FrameScheduler::instance().pending(), 0); // no second retry armed
    }

    void noFrameAfterRelease()
    {
        ArFixture f;
        View v(f);
        int previews = 0;
        QObject::connect(v.view->camera(), &CameraController::previewChanged, [&] { ++previews; });
        f.advance(330);
        // A lower bound, so the test does not hang on the exact frame timing; it proves that
        // frames were flowing, without which the silence checked below would mean nothing.
        QVERIFY(previews >= 9);
        f.pause();
        // Both counts are taken after the pause, so a frame that arrives during the release itself
        // is not held against the view. One counts signals at the controller, the other deliveries
        // at the camera.
        const int seen = previews;
        const qint64 frames = f.camera->framesDelivered();
        f.advance(1000);
        QCOMPARE(previews, seen);
        QCOMPARE(f.camera->framesDelivered(), frames);
        // The last picture has to go with the camera, or the view would go on showing a frozen
        // image.
        QVERIFY(v.view->cameraPicture().isNull());
    }

    void alignmentVibratesEachTimeButReportsOnce()
    {
        ArFixture f;
        View v(f);
        const double q = v.view->qiblaBearing();
        f.heading(q + 1);
        f.settle();
        QVERIFY(v.view->aligned());
        QCOMPARE(f.haptics.vibrations, 1);
        f.advance(100);
        // Smoothing takes about a fifth of the step, so from q + 1 the heading moves to roughly q
        // + 14. That is well past the 5 degrees at which alignment is lost.
        f.heading(q + 80);
        QVERIFY(!v.view->aligned());
        // One reading on the bearing is not enough to come back: each leaves about four fifths of
        // the gap, so some 14 degrees need about eight readings to fall within 3. The remaining
        // rounds show that staying aligned does not vibrate again.
        for (int i = 0; i < 60; ++i) {
            f.advance(40);
            f.heading(q);
        }
        QVERIFY(v.view->aligned());
        QCOMPARE(f.haptics.vibrations, 2);
        // The vibration follows each entry into alignment, but the event is sent once per visit,
        // however often the user turns away and back.
        QCOMPARE(f.analytics.count(QStringLiteral("ar_qibla_aligned")), 1);
        QCOMPARE(f.analytics.named(QStringLiteral("ar_qibla_aligned"))[0].params.value(QStringLiteral("is_istiwa")).toBool(), false);
        QCOMPARE(v.view->pillKind(), int(ArPillKind::found));
        QCOMPARE(v.view->distanceText(), QStringLiteral("2408 ") + translate(QStringLiteral("kmUnit"), QStringLiteral("en")));
    }

    void panelClosesFifteenSecondsAfterTheLastChoice()
    {
        ArFixture f;
        View v(f);
        v.view->togglePanel();
        QVERIFY(v.view->panelOpen());
        QCOMPARE(f.analytics.count(QStringLiteral("ar_seccade_customize_open")), 1);
        f.advance(10000);
        // The choice restarts the 15 seconds. Opened at 0 and chosen at 10 s, the panel is still
        // open at 24.999 s and closes at 25 s; without the restart it would have closed at 15 s.
        v.view->chooseTheme(QStringLiteral("crimson"), 2);
        // Palette and motif index are stored as one text joined by a bar, whereas the analytics
        // event below carries the motif's name, arabesk for index 2.
        QCOMPARE(CacheHelper::instance().getSeccadeTheme(), std::optional<QString>(QStringLiteral("crimson|2")));
        const auto chosen = f.analytics.named(QStringLiteral("ar_seccade_theme_select"));
        QCOMPARE(chosen[0].params.value(QStringLiteral("palette")).toString(), QStringLiteral("crimson"));
        QCOMPARE(chosen[0].params.value(QStringLiteral("motif")).toString(), QStringLiteral("arabesk"));
        f.advance(14999);
        QVERIFY(v.view->panelOpen());
        f.advance(1);
        QVERIFY(!v.view->panelOpen());
        // The next visit starts with the stored theme, docked, panel closed.
        View next(f);
        QCOMPARE(next.view->paletteId(), QStringLiteral("crimson"));
        QCOMPARE(next.view->motifIndex(), 2);
        QCOMPARE(next.view->mode(), SeccadeMode::docked);
        QVERIFY(!next.view->panelOpen());
    }

    void unreadableStoredThemeFallsBackWithoutTouchingTheStore()
    {
        ArFixture f;
        CacheHelper::instance().write(QStringLiteral("seccadeTheme"), 42); // not a text
        // A neighbouring setting, there to show that falling back to the default theme does not
        // wipe the rest of the cache.
        CacheHelper::instance().write(QStringLiteral("arUprightIntroShown"), true);
        View v(f);
        QCOMPARE(v.view->paletteId(), QStringLiteral("emerald"));
        QCOMPARE(v.view->motifIndex(), 0);
        QVERIFY(CacheHelper::instance().hasSeenArUprightIntro());
        // The unreadable value stays as it was: showing emerald with motif 0 is a choice for this
        // view only and is not written back.
        QCOMPARE(CacheHelper::instance().read(QStringLiteral("seccadeTheme")).toInt(), 42);
    }
};

// Unlike the guiless mains of the value and controller tests, this one sets up a GUI application
// when Qt GUI is linked, as the view deals in camera pictures.
QTEST_MAIN(TestArViews)
#include "tst_ar_views.moc"
