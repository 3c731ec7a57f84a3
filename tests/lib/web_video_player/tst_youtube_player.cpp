/*
 * Drives the player's state object, its navigation policy, the page builder and the live page's
 * cards without a running web engine. Reports from the page enter through handle(), are checked
 * and become published controller values once the fake clock is flushed. Commands go the other
 * way, from the controller to the attached page, where the tests read the script text. Requests of
 * the web view are played by fakes whose properties and methods are found by name, so those names
 * must stay as the state looks them up.
 */
#include "lib/ui/pages/live_page_state.h"
#include "lib/web_video_player/player_navigation_policy.h"
#include "lib/web_video_player/raw_youtube_player.h"
#include "lib/web_video_player/youtube_player_page.h"
#include "lib/platform/web_player_platform.h"
#include "tests/support/engage_fakes.h"
#include "tests/support/live_fixture.h"
#include "runtime/log.h"

#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

// The web view's request types as the state meets them: QObjects and gadgets
// with the same property and method names (the real ones have no public
// constructors; the host's live runs drive the real ones).
class FakeNavigationRequest : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUrl url MEMBER url CONSTANT)
    Q_PROPERTY(bool isMainFrame MEMBER isMainFrame CONSTANT)
    Q_PROPERTY(NavigationType navigationType MEMBER navigationType CONSTANT)
public:
    enum NavigationType { LinkClickedNavigation, TypedNavigation, FormSubmittedNavigation, BackForwardNavigation,
                          ReloadNavigation, OtherNavigation, RedirectNavigation };
    // Registers the enum with the meta-object, so its value can be read through the property by
    // code that does not know this class.
    Q_ENUM(NavigationType)
    QUrl url;
    bool isMainFrame = true;
    NavigationType navigationType = OtherNavigation;
    // A list rather than a flag, so that a missing answer and a second answer both show up in the
    // comparison.
    QStringList answers;
    Q_INVOKABLE void accept() { answers << QStringLiteral("accept"); }
    Q_INVOKABLE void reject() { answers << QStringLiteral("reject"); }
};

// Has nothing to accept or reject: leaving the request alone means no window is opened, and the
// tests look only at which links go outside.
class FakeNewWindowRequest : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUrl requestedUrl MEMBER requestedUrl CONSTANT)
    Q_PROPERTY(bool userInitiated MEMBER userInitiated CONSTANT)
public:
    QUrl requestedUrl;
    bool userInitiated = true;
};

// The web view as the state drives it: the page it loads and the scripts it
// runs.
class FakeWebView : public QObject {
    Q_OBJECT
public:
    int pageLoads = 0;
    QStringList scripts;
    // Counts the loads and ignores the page text and its base address, which the playerPage test
    // checks from the builder directly.
    Q_INVOKABLE void loadHtml(const QString&, const QUrl&) { ++pageLoads; }
    Q_INVOKABLE void runJavaScript(const QString& script) { scripts << script; }
    Q_INVOKABLE void stop() {}
};

// Copies share their answers, as the engine's request values do.
struct FakeFullScreenRequest {
    Q_GADGET
    Q_PROPERTY(bool toggleOn MEMBER toggleOn CONSTANT)
public:
    bool toggleOn = true;
    // The state gets a copy inside a QVariant and answers that copy. With a plain list here, the
    // test's own object would stay empty.
    std::shared_ptr<QStringList> answers = std::make_shared<QStringList>();
    Q_INVOKABLE void accept() { *answers << QStringLiteral("accept"); }
    Q_INVOKABLE void reject() { *answers << QStringLiteral("reject"); }
};

// Answers through acceptCertificate and rejectCertificate, unlike the accept and reject of the
// other fakes. It has a url but no certificate to compare with a digest.
struct FakeCertificateError {
    Q_GADGET
    Q_PROPERTY(QUrl url MEMBER url CONSTANT)
public:
    QUrl url;
    std::shared_ptr<QStringList> answers = std::make_shared<QStringList>();
    Q_INVOKABLE void acceptCertificate() { *answers << QStringLiteral("accept"); }
    Q_INVOKABLE void rejectCertificate() { *answers << QStringLiteral("reject"); }
};

class TrustingWebPlayer : public WebPlayerPlatform {
public:
    QString streamListBaseUrl() const override { return {}; }
    // 32 bytes is the length of a SHA-256 digest, so this counts as a digest being set and leads
    // the state through the comparison with a trusted certificate.
    QByteArray trustedCertificateSha256() const override { return QByteArray(32, 'x'); }
};

namespace {
// A page view's state on a controller, with the view's script runner
// recording what reaches the page.
struct PageFixture : AnalyticsFixture {
    YoutubePlayerController controller{QStringLiteral("bNY8a2BB5Gc")};
    QList<YoutubePlayerValue> published;
    // Declared after the controller and the list, so it is destroyed before them; a value change
    // during its destruction would still find both alive.
    std::unique_ptr<RawYoutubePlayerState> state = std::make_unique<RawYoutubePlayerState>();
    RecordingPage page; // stands in for the web view
    PageFixture()
    {
        // Connected before the state is attached, so that a value published while attaching would
        // be recorded too.
        QObject::connect(&controller, &YoutubePlayerController::valueChanged, [this] { published << controller.value(); });
        state->setController(&controller);
        // Commands of the controller now end in the recording page instead of a web view, so the
        // tests can read the script text.
        controller.attachPage(&page);
    }
    void handle(const char* name, const QVariantList& args = {})
    {
        state->handle(QString::fromLatin1(name), args);
        // Runs the work waiting on the fake clock, so a test sees the published value right after
        // the report. Tests that call the state directly have to flush themselves before they look
        // at published values.
        clock.clock.flush();
    }
};
} // namespace

class TestYoutubePlayer : public QObject {
    Q_OBJECT
private slots:
    // Readiness needs two events, the page load and the Ready report, in either order. The first
    // alone publishes nothing; the second publishes the ready value.
    void readyNeedsPageLoadAndReadyReport()
    {
        PageFixture f;
        f.handle("Ready");
        QVERIFY(f.published.isEmpty());
        f.state->onPageLoaded();
        f.clock.clock.flush();
        QCOMPARE(f.published.size(), 1);
        QVERIFY(f.published.last().isReady);

        PageFixture g; // the other order
        g.state->onPageLoaded();
        g.clock.clock.flush();
        QVERIFY(g.published.isEmpty());
        g.handle("Ready");
        QVERIFY(g.published.last().isReady);

        PageFixture h; // state -1 is ready at once
        // An unstarted report can only come from a player that already exists, so it makes the
        // value ready without a page load or a Ready report.
        h.handle("StateChange", {-1});
        QVERIFY(h.published.last().isReady);
        QVERIFY(h.published.last().playerState == PlayerState::unStarted);
    }

    // Every argument is checked; a report that fails the check publishes nothing.
    void reports_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<bool>("publishes");
        QTest::newRow("state 1") << "StateChange" << QVariantList{1} << true;
        // JavaScript has one number type, so a whole number may arrive as a double. 1.0 is
        // accepted as 1, while 1.5 is no state and is dropped.
        QTest::newRow("state 1.0") << "StateChange" << QVariantList{1.0} << true;
        // The player's states are -1, 0, 1, 2, 3 and 5, so 4 is within the span and still not
        // valid: a range check would not do.
        QTest::newRow("state 4") << "StateChange" << QVariantList{4} << false;
        // Text is not turned into a number, even when it would parse; the rows below hold the
        // reverse case, a number where text is expected.
        QTest::newRow("state as text") << "StateChange" << QVariantList{"1"} << false;
        QTest::newRow("state 1.5") << "StateChange" << QVariantList{1.5} << false;
        QTest::newRow("quality") << "PlaybackQualityChange" << QVariantList{"hd720"} << true;
        QTest::newRow("quality number") << "PlaybackQualityChange" << QVariantList{720} << false;
        QTest::newRow("rate") << "PlaybackRateChange" << QVariantList{1.5} << true;
        QTest::newRow("rate zero") << "PlaybackRateChange" << QVariantList{0} << false;
        QTest::newRow("error") << "Errors" << QVariantList{150} << true;
        QTest::newRow("error text") << "Errors" << QVariantList{"150"} << false;
        QTest::newRow("time") << "VideoTime" << QVariantList{12.3456, 0.5} << true;
        // Missing arguments still publish, unlike values that are present but out of range as in
        // the next two rows.
        QTest::newRow("time absent") << "VideoTime" << QVariantList{} << true;
        QTest::newRow("time negative") << "VideoTime" << QVariantList{-1, 0.5} << false;
        // The second argument is the buffered share of the video and may not go above 1.
        QTest::newRow("fraction over 1") << "VideoTime" << QVariantList{1, 2} << false;
        QTest::newRow("data") << "VideoData"
                              << QVariantList{QVariantMap{{"duration", 61.5}, {"title", "t"}, {"author", "a"}, {"videoId", "v"}}} << true;
        QTest::newRow("data numeric title") << "VideoData"
                                            << QVariantList{QVariantMap{{"title", 5}, {"author", "a"}, {"videoId", "v"}}} << false;
        QTest::newRow("data not an object") << "VideoData" << QVariantList{"x"} << false;
        QTest::newRow("unknown handler") << "OpenUrl" << QVariantList{"https://x.test"} << false;
    }
    void reports()
    {
        QFETCH(QString, name);
        QFETCH(QVariantList, args);
        QFETCH(bool, publishes);
        PageFixture f;
        // The temporary byte array lives until the end of this statement, so the pointer stays
        // valid for the whole call.
        f.handle(name.toLatin1().constData(), args);
        QCOMPARE(!f.published.isEmpty(), publishes);
    }

    void reducerValues()
    {
        PageFixture f;
        f.handle("VideoTime", {12.3456, 0.25});
        // The page reports seconds. 12.3456 s is 12345.6 ms and the fraction is cut off, not
        // rounded up to 12346.
        QCOMPARE(f.published.last().positionMs, 12345);
        QCOMPARE(f.published.last().buffered, 0.25);
        f.handle("VideoData", {QVariantMap{{"duration", 61.5}, {"title", "t"}, {"author", "a"}, {"videoId", "v"}}});
        // The fields are the video id, title, author and length in milliseconds; 61.5 s becomes
        // 61500.
        QCOMPARE(f.published.last().metaData, (YoutubeMetaData{"v", "t", "a", 61500}));
        // A code outside the known ones is published as unknown rather than dropped, so the user
        // interface still learns that something failed.
        f.handle("Errors", {999});
        QVERIFY(f.published.last().error == YoutubeError::unknown);
        f.handle("StateChange", {1});
        // A playing report ends the error before it and marks the video as having played.
        QVERIFY(f.published.last().error == YoutubeError::none);
        QVERIFY(f.published.last().hasPlayed);
        QCOMPARE(toString(PlayerState::playing), QStringLiteral("PlayerState.playing"));
        QCOMPARE(toString(YoutubeError::sameAsNotEmbeddable), QStringLiteral("YoutubeError.sameAsNotEmbeddable"));
    }

    // A load clears the page's own copy of the last error, so the next
    // video's first report does not carry it again.
    void loadForgetsTheLastError()
    {
        PageFixture f;
        f.handle("Errors", {150});
        QVERIFY(f.published.last().error == YoutubeError::sameAsNotEmbeddable);
        f.controller.load(QStringLiteral("AqGLjVjbkZ0"));
        f.clock.clock.flush();
        f.handle("StateChange", {-1});
        QVERIFY(f.published.last().error == YoutubeError::none);
    }

    void loadSendsOnlyValidIdsAsJson()
    {
        PageFixture f;
        f.controller.load(QStringLiteral("AqGLjVjbkZ0"));
        // takeLast removes the script, so the next check cannot pass on one left over from this
        // load.
        QCOMPARE(f.page.scripts.takeLast(), loadScript(QStringLiteral("AqGLjVjbkZ0")));
        // Too short, text that would break out of a script string, one character too long, and the
        // right 11 characters but with a space among them. So both the length and the character
        // set are checked.
        for (const char* bad : {"abc", "\"+alert()+\"", "AqGLjVjbkZ0x", "AqGLjVjbk Z"}) {
            f.controller.load(QString::fromLatin1(bad));
            f.clock.clock.flush();
            // A refused id stops the current video instead of leaving it playing, and the error is
            // published so the refusal is visible.
            QCOMPARE(f.page.scripts.takeLast(), QStringLiteral("pause()"));
            QVERIFY(f.published.last().error == YoutubeError::invalidParam);
        }
    }

    void appPauseAndReturn()
    {
        PageFixture f;
        int resumes = 0;
        QObject::connect(&f.controller, &YoutubePlayerController::resumeRequested, [&] { ++resumes; });
        f.handle("StateChange", {1});
        f.state->onAppPaused();
        QCOMPARE(f.page.scripts.takeLast(), QStringLiteral("pause()"));
        f.state->onAppResumed();
        // Coming back is announced as a signal, once, because the video was playing when the app
        // was sent away.
        QCOMPARE(resumes, 1);
        // State 2 is paused. The video now stands still by the user's choice, and the return must
        // not start it.
        f.handle("StateChange", {2});
        f.state->onAppPaused();
        f.state->onAppResumed();
        QCOMPARE(resumes, 1); // paused before: nothing on return
    }

    // Until its page is ready the view runs no command: the page's functions
    // and its player are not there yet. The app sent away while the page
    // still loads sends no pause into it.
    void commandsWaitForTheReadyPage()
    {
        // Built without PageFixture, which would attach its recording page to the controller. Here
        // the commands must pass through the state itself, where they are held back.
        AnalyticsFixture a;
        YoutubePlayerController controller{QStringLiteral("bNY8a2BB5Gc")};
        RawYoutubePlayerState state;
        FakeWebView web;
        state.setController(&controller);
        state.webViewCreated(&web, nullptr);
        // Creating the view loads the page once; the calls that follow arrive while that load is
        // still running.
        QCOMPARE(web.pageLoads, 1);
        state.onAppPaused();
        controller.load(QStringLiteral("AqGLjVjbkZ0"));
        // Only half of the readiness: the player has reported, but the page load has not finished,
        // so commands must still be held back.
        state.handle(QStringLiteral("Ready"), {});
        QVERIFY2(web.scripts.isEmpty(), qPrintable(web.scripts.join(QLatin1Char(' '))));
        state.onAppResumed();
        state.loadingFinished(true);
        a.clock.clock.flush();
        QVERIFY(controller.value().isReady);
        // The early pause and load were not queued for later as scripts. Only a command given
        // after the page is ready, like the play() below, reaches it.
        QVERIFY(web.scripts.isEmpty());
        controller.play();
        QCOMPARE(web.scripts, QStringList{QStringLiteral("play()")});
    }

    // A disposed view takes no more commands and the value turns not-ready.
    void disposeDetachesThePage()
    {
        PageFixture f;
        // Makes the state the controller's page in place of the recording one, so that dispose()
        // has its own attachment to undo.
        f.controller.attachPage(f.state.get());
        f.handle("StateChange", {-1});
        QVERIFY(f.controller.value().isReady);
        f.state->dispose();
        // The change to not-ready is delivered through the clock, so it must be flushed before the
        // value is read.
        f.clock.clock.flush();
        QVERIFY(!f.controller.value().isReady);
        QVERIFY(!f.controller.hasPage());
    }

    void navigationPolicy_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("mainFrame");
        QTest::addColumn<bool>("link");
        QTest::addColumn<bool>("ownPage");
        QTest::addColumn<bool>("allow");
        QTest::addColumn<QString>("load");
        QTest::addColumn<QString>("open");
        // Stands for no value in the load and open columns; the test maps an absent optional to
        // the same empty text.
        const QString none;
        // The ownPage flag makes the difference. A data address is allowed while the view loads
        // its own page, and the same kind of address later is refused.
        QTest::newRow("own page load") << "data:text/html;charset=UTF-8,x" << true << false << true << true << none << none;
        QTest::newRow("own page at base") << "https://www.youtube-nocookie.com/" << true << false << true << true << none << none;
        QTest::newRow("data later") << "data:text/html,x" << true << false << false << false << none << none;
        QTest::newRow("about:blank") << "about:blank" << true << false << false << true << none << none;
        QTest::newRow("embed subframe") << "https://www.youtube-nocookie.com/embed/bNY8a2BB5Gc?autoplay=0" << false << false << false << true << none << none;
        // Host and path match the allowed embed, but the scheme is not https, and that alone
        // refuses it.
        QTest::newRow("embed over http") << "http://www.youtube-nocookie.com/embed/bNY8a2BB5Gc" << false << false << false << false << none << none;
        QTest::newRow("other subframe") << "https://ads.example.test/frame" << false << false << false << false << none << none;
        QTest::newRow("main frame elsewhere") << "https://example.test/" << true << false << false << false << none << none;
        // Refused inside the view but handed to the outside browser, with the query kept. Being
        // allowed and being opened are separate parts of the decision.
        QTest::newRow("service main frame") << "https://www.youtube.com/watch?v=bNY8a2BB5Gc&x=1" << true << false << false << false << none
                                            << "https://www.youtube.com/watch?v=bNY8a2BB5Gc&x=1";
        // A subframe request becomes an outside link only because the link was activated; the same
        // address without a click is covered by navigationRequestsAnswered.
        QTest::newRow("service link") << "https://m.youtube.com/channel/x" << false << true << false << false << none
                                      << "https://m.youtube.com/channel/x";
        QTest::newRow("short link") << "https://youtu.be/bNY8a2BB5Gc" << true << false << false << false << none << "https://youtu.be/bNY8a2BB5Gc";
        // The name ends in the service's host but has no dot before it, so it is another site. A
        // plain test of the ending would let it through.
        QTest::newRow("look-alike host") << "https://notyoutube.com/watch?v=bNY8a2BB5Gc" << true << false << false << false << none << none;
        // The request is refused, and the id from its v parameter is passed back so that the
        // present player can load it in place.
        QTest::newRow("related in place") << "https://www.youtube.com/watch?v=AqGLjVjbkZ0&feature=emb_rel_end" << false << false << false
                                          << false << "AqGLjVjbkZ0" << none;
        QTest::newRow("related without v") << "https://www.youtube.com/watch?feature=emb_rel_end" << false << false << false << false << none << none;
        // The policy only decodes the parameter and passes it on, whatever it holds. The check of
        // the id comes later, when the controller loads it; inPlaceLoadGoesThroughTheIdCheck
        // covers that step.
        QTest::newRow("related bad id") << "https://www.youtube.com/watch?v=%22%2Balert()%2B%22&feature=emb_title" << false << false << false
                                        << false << "\"+alert()+\"" << none;
        QTest::newRow("logo") << "https://www.youtube-nocookie.com/x?feature=emb_logo" << false << false << false << false << none
                              << "https://www.youtube-nocookie.com/x?feature=emb_logo";
        QTest::newRow("twitter") << "https://twitter.com/share?x=1" << false << false << false << false << none << "https://twitter.com/share?x=1";
        QTest::newRow("facebook subdomain") << "https://m.facebook.com/" << false << false << false << false << none << "https://m.facebook.com/";
        QTest::newRow("not facebook") << "https://notfacebook.test/" << false << false << false << false << none << none;
        QTest::newRow("unknown feature") << "https://example.test/?feature=other" << false << false << false << false << none << none;
        // In these last rows the scheme decides first. Neither a clicked link nor a known feature
        // value in the query gets an address that is not a web one opened or loaded.
        QTest::newRow("javascript") << "javascript:alert(1)" << true << true << false << false << none << none;
        QTest::newRow("file") << "file:///etc/passwd?feature=emb_logo" << true << true << false << false << none << none;
        QTest::newRow("custom scheme") << "intent://x?feature=wl_button" << false << true << false << false << none << none;
    }
    void navigationPolicy()
    {
        QFETCH(QString, url);
        QFETCH(bool, mainFrame);
        QFETCH(bool, link);
        QFETCH(bool, ownPage);
        QFETCH(bool, allow);
        QFETCH(QString, load);
        QFETCH(QString, open);
        NavigationRequestInfo r;
        r.url = QUrl(url);
        r.isMainFrame = mainFrame;
        r.linkActivated = link;
        r.ownPageLoad = ownPage;
        const NavigationDecision d = PlayerNavigationPolicy::decide(r, VideoServiceHosts());
        QCOMPARE(d.allow, allow);
        QCOMPARE(d.loadVideoId.value_or(QString()), load);
        QCOMPARE(d.openExternally.value_or(QUrl()).toString(), open);
        NavigationRequestInfo empty;
        // A request with an empty address, and the other fields at their defaults, is refused.
        QVERIFY(!PlayerNavigationPolicy::decide(empty, VideoServiceHosts()).allow);
    }

    // The view's navigation and new-window requests, read and answered
    // through their properties and invokable methods.
    void navigationRequestsAnswered_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("mainFrame");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("script");
        using R = FakeNavigationRequest;
        QTest::newRow("embed subframe") << "https://www.youtube-nocookie.com/embed/bNY8a2BB5Gc" << false << int(R::OtherNavigation)
                                        << "accept" << "" << "";
        QTest::newRow("main frame elsewhere") << "https://example.test/" << true << int(R::TypedNavigation) << "reject" << "" << "";
        // This row and the next differ only in the navigation type: the click opens the link
        // outside, while the redirect to the same address is refused and opens nothing.
        QTest::newRow("service link clicked") << "https://m.youtube.com/channel/x" << false << int(R::LinkClickedNavigation) << "reject"
                                              << "https://m.youtube.com/channel/x" << "";
        QTest::newRow("service link not clicked") << "https://m.youtube.com/channel/x" << false << int(R::RedirectNavigation) << "reject"
                                                  << "" << "";
        // The script column holds the video id; the test turns it into the expected script with
        // loadScript().
        QTest::newRow("related in place") << "https://www.youtube.com/watch?v=AqGLjVjbkZ0&feature=emb_rel_end" << false
                                          << int(R::OtherNavigation) << "reject" << "" << "AqGLjVjbkZ0";
    }
    void navigationRequestsAnswered()
    {
        QFETCH(QString, url);
        QFETCH(bool, mainFrame);
        QFETCH(int, type);
        QFETCH(QString, answer);
        QFETCH(QString, opened);
        QFETCH(QString, script);
        PageFixture f;
        FakeLinks links;
        f.host.provide<LinksPlatform>(&links);
        FakeNavigationRequest r;
        r.url = QUrl(url);
        r.isMainFrame = mainFrame;
        r.navigationType = FakeNavigationRequest::NavigationType(type);
        f.state->navigationRequested(&r);
        f.clock.clock.flush();
        // Exactly one answer is expected, including where the request is also turned into an
        // outside link or an in-place load.
        QCOMPARE(r.answers, QStringList{answer});
        QCOMPARE(links.tried, opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened)});
        QCOMPARE(f.page.scripts, script.isEmpty() ? QStringList{} : QStringList{loadScript(script)});
    }

    void otherRequestObjects()
    {
        PageFixture f;
        FakeLinks links;
        f.host.provide<LinksPlatform>(&links);
        // Something without a navigation's fields is neither allowed nor cancelled.
        QObject stranger;
        f.state->navigationRequested(&stranger);
        // Null takes the same path as the unknown object. The exact list of tried links further
        // down also shows that neither call opened anything.
        f.state->navigationRequested(nullptr);
        // A new window is never opened; a tapped service link opens outside.
        FakeNewWindowRequest w;
        w.requestedUrl = QUrl(QStringLiteral("https://www.youtube.com/watch?v=bNY8a2BB5Gc"));
        f.state->newWindowRequested(&w);
        f.clock.clock.flush();
        QCOMPARE(links.tried, QList<QUrl>{w.requestedUrl});
        f.state->newWindowRequested(&stranger);
        f.clock.clock.flush();
        // An object without the window's fields adds no link, so the count stays at the one from
        // before.
        QCOMPARE(links.tried.size(), 1);
        // After the view went away only its own blank page may still load.
        f.state->dispose();
        FakeNavigationRequest blank;
        blank.url = QUrl(QStringLiteral("about:blank"));
        f.state->navigationRequested(&blank);
        QCOMPARE(blank.answers, QStringList{QStringLiteral("accept")});
    }

    // The full-screen button's request is accepted and turns the page.
    void fullScreenRequests()
    {
        PageFixture f;
        QStringList turns;
        QObject::connect(&f.controller, &YoutubePlayerController::enterFullscreen, [&] { turns << QStringLiteral("enter"); });
        QObject::connect(&f.controller, &YoutubePlayerController::exitFullscreen, [&] { turns << QStringLiteral("exit"); });
        FakeFullScreenRequest on;
        f.state->fullScreenRequested(QVariant::fromValue(on));
        FakeFullScreenRequest off;
        off.toggleOn = false;
        f.state->fullScreenRequested(QVariant::fromValue(off));
        QCOMPARE(*on.answers, QStringList{QStringLiteral("accept")});
        // Accepting means agreeing to the change, whichever way it goes, so leaving full screen is
        // accepted and not rejected.
        QCOMPARE(*off.answers, QStringList{QStringLiteral("accept")});
        QCOMPARE(turns, (QStringList{QStringLiteral("enter"), QStringLiteral("exit")}));
        // Anything else is not a request: nothing turns.
        f.state->fullScreenRequested(QVariant(true));
        // An empty variant holds no object whose properties could be read, just as the bool above
        // has none of the request's fields.
        f.state->fullScreenRequested(QVariant());
        QCOMPARE(turns.size(), 2);
    }

    // A certificate the system does not trust is refused, and the refusal
    // names the host; with a trusted digest set, only that certificate
    // (which this value does not carry) would pass.
    void untrustedCertificatesRefused()
    {
        PageFixture f;
        QStringList lines;
        // The sink is global and holds a reference to the local list, so it must not stay set once
        // this test ends.
        log::setSink([&](log::Level, const QString& l) { lines << l; });
        FakeCertificateError plain;
        plain.url = QUrl(QStringLiteral("https://www.youtube.com/iframe_api"));
        f.state->certificateError(QVariant::fromValue(plain));
        TrustingWebPlayer trusting;
        // From here on a digest is set, so the second error goes through the comparison instead of
        // being refused for want of one.
        f.host.provide<WebPlayerPlatform>(&trusting);
        FakeCertificateError withTrust;
        withTrust.url = QUrl(QStringLiteral("https://i.ytimg.com/x.jpg"));
        f.state->certificateError(QVariant::fromValue(withTrust));
        // Removed before the comparisons, because a failing QCOMPARE returns from the function at
        // once and would leave the sink pointing at a dead list.
        log::setSink(nullptr);
        QCOMPARE(*plain.answers, QStringList{QStringLiteral("reject")});
        QCOMPARE(*withTrust.answers, QStringList{QStringLiteral("reject")});
        // The lines are expected only while the developer log is on; the two answers above are
        // checked either way.
        if (log::developerLogEnabled()) {
            QVERIFY(lines.contains(QStringLiteral("[YoutubePlayer] certificate refused for www.youtube.com")));
            QVERIFY(lines.contains(QStringLiteral("[YoutubePlayer] certificate refused for i.ytimg.com")));
        }
    }

    // An in-place load with a bad id never reaches the page as script text.
    void inPlaceLoadGoesThroughTheIdCheck()
    {
        PageFixture f;
        NavigationDecision d;
        d.loadVideoId = QStringLiteral("\"+alert()+\"");
        f.state->applyDecision(d);
        // The pause is the mark of a refused id, as in loadSendsOnlyValidIdsAsJson: the decision
        // went through the controller's load and its text did not end up in a script.
        QCOMPARE(f.page.scripts, QStringList{QStringLiteral("pause()")});
    }

    void playerPage()
    {
        const VideoServiceHosts hosts;
        const QUrl embed = YoutubePlayerPage::embedUrl(QStringLiteral("bNY8a2BB5Gc"), hosts);
        // Compared as a whole string, so the order of the parameters counts as well as their
        // values.
        QCOMPARE(embed.toString(), QStringLiteral("https://www.youtube-nocookie.com/embed/bNY8a2BB5Gc?autoplay=0&mute=0&controls=1&"
                                                  "playsinline=1&enablejsapi=1&fs=1&rel=1&showinfo=0&iv_load_policy=1&"
                                                  "modestbranding=1&cc_load_policy=1&cc_lang_pref=en&start=0&disablekb=1&"
                                                  "color=white&hl=en&loop=0"));
        const QString html = YoutubePlayerPage::html(QStringLiteral("bNY8a2BB5Gc"), hosts);
        // Inside an attribute each & of the query must be written as an entity, so the address is
        // escaped before it is looked for.
        QVERIFY(html.contains(QStringLiteral("src=\"") + embed.toString().toHtmlEscaped() + QLatin1Char('"')));
        // The API script comes from the main service host, while the video frame itself uses the
        // no-cookie host.
        QVERIFY(html.contains(QStringLiteral("\"https://www.youtube.com/iframe_api\"")));
        // The web channel is the bridge over which page scripts reach objects on the C++ side.
        QVERIFY(html.contains(QStringLiteral("new QWebChannel(")));
        QVERIFY(html.contains(QStringLiteral("function loadById(loadSettings)")));
    }

    // The cards: how many, the selected card's overlay, the https-only
    // picture and where the extra space goes.
    void cards()
    {
        // Three stories that differ in the scheme of their picture: https, http and a local file.
        LiveFixture f("{\"stories\":["
                      "{\"title\":\"A\",\"image\":\"https://i.test/a.jpg\",\"url\":\"https://youtu.be/aaaaaaaaaaa\"},"
                      "{\"title\":\"B\",\"image\":\"http://i.test/b.jpg\",\"url\":\"https://youtu.be/bbbbbbbbbbb\"},"
                      "{\"title\":\"C\",\"image\":\"file:///etc/c.jpg\",\"url\":\"https://youtu.be/ccccccccccc\"}]}");
        auto cards = LivePageState::cardsFor(*f.manager, false);
        QCOMPARE(cards.size(), 3);
        QCOMPARE(cards[0].image, QStringLiteral("https://i.test/a.jpg"));
        // A picture that is not https is left out, but its card stays in the list.
        QCOMPARE(cards[1].image, QString());
        QCOMPARE(cards[2].image, QString());
        QCOMPARE(cards[0].overlay, QStringLiteral("spinner")); // loading until the player reports
        // Only the selected card follows the player; the others offer play whatever it is doing.
        QCOMPARE(cards[1].overlay, QStringLiteral("play"));
        // Left to right, the first card takes the extra space.
        QVERIFY(cards[0].spaceLeft && !cards[1].spaceLeft);
        f.ready();
        f.state(PlayerState::playing);
        QCOMPARE(LivePageState::cardsFor(*f.manager, false)[0].overlay, QStringLiteral("none"));
        f.state(PlayerState::paused);
        QCOMPARE(LivePageState::cardsFor(*f.manager, false)[0].overlay, QStringLiteral("play"));
        // Right to left with two of three shown: the extra space goes to the
        // last story of the whole list, which is not shown.
        f.manager->setStoriesNumberForTests(2);
        cards = LivePageState::cardsFor(*f.manager, true);
        // The list was cut from three stories to two, so the last story of the whole list has no
        // card here.
        QCOMPARE(cards.size(), 2);
        QVERIFY(!cards[0].spaceLeft && !cards[1].spaceLeft);
        QVERIFY(LivePageState::cardsFor(*f.manager, false)[0].spaceLeft);
        f.manager->setStoriesNumberForTests(0);
        QVERIFY(LivePageState::cardsFor(*f.manager, false).isEmpty());
        // A negative number is treated like zero and gives an empty list, not an index below the
        // start.
        f.manager->setStoriesNumberForTests(-1);
        QVERIFY(LivePageState::cardsFor(*f.manager, false).isEmpty());
        f.manager->setStoriesNumberForTests(3);
        LivePageState state;
        state.setManager(f.manager.get());
        QCOMPARE(state.cardList().size(), 3);
        // Story 0 is already selected, so this tap asks for no change of story, unlike the tap on
        // card 2 below.
        state.tapCard(0); // the selected card
        QCOMPARE(f.manager->cardsReady(), true);
        state.tapCard(2);
        QCOMPARE(f.manager->selectedStoryIndex(), 2);
    }
};

// No window or real web view is needed, since the fakes take their place, so a plain core
// application is enough.
QTEST_GUILESS_MAIN(TestYoutubePlayer)
#include "tst_youtube_player.moc"
