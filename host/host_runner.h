#pragma once
// Wires the host together: window, QML engine, channels, simulations, the app
// library's entry point, screenshots, tours, state dump and exit.
#include "host/host_options.h"
#include "host/simulated_platform.h"
#include "lib/app/app_items.h"
#include "lib/platform/host.h"
#include "runtime/channel.h"

#include <QObject>
#include <QQmlEngine>
#include <QQuickWindow>
#include <future>
#include <memory>

namespace zenvoro::host {

class HostRunner : public QObject {
    Q_OBJECT
public:
    explicit HostRunner(HostOptions options, QObject* parent = nullptr);
    ~HostRunner() override;

    bool start();
    void finish();
    bool saveScreenshot(const QString& path);

    Host& host() { return _host; }
    QQuickWindow* window() { return _window.get(); }
    SimulatedPlatform* platform() { return _platform.get(); }
    BinaryMessenger& hostMessenger() { return _hostMessenger; }

    // Tours: extra steps that simulations or the shell add (tour_*.cpp). After
    // each step the tour settles and takes the step's picture.
    using TourStep = std::function<void(HostRunner&)>;
    // The state a step's name promises its picture shows (the qibla found on
    // the map, the magnetic notice up): in words, for the tour's lines, and
    // whether it holds now. A step that names one has its picture taken once
    // it holds, kStateCeilingMs at the most; when it does not come, or is
    // gone again by the picture, the tour says so: a "tour:" line and an
    // events line {"type":"tour_state","step":...,"state":...,"reached":false}
    // (reached true when it came).
    struct TourState {
        QString what;
        std::function<bool(HostRunner&)> holds;
    };
    static constexpr int kStateCeilingMs = 10000;
    static bool registerTourStep(int order, const QString& name, TourStep step, TourState state = {});

    // Runs the app until the window rests (settleWindow below).
    static constexpr int kSettleCeilingMs = 6000;
    bool settle();
    // Runs the app until ready() holds, ceilingMs at the most; answers ready().
    bool waitUntil(const std::function<bool()>& ready, int ceilingMs = 10000);

    // The app's font (Montserrat from .cache/fonts, else DejaVu Sans) as the
    // application font; tests that measure texts use it too.
    static void loadFonts();
    // Its two halves: adding the font files (any thread; answers whether any
    // was added) and making the font the application's (the app's thread).
    static bool addAppFonts();
    static void useAppFont(bool added);

private:
    void runTour();
    // --screenshot-on and --exit-on: acts on lines of the events file.
    void _watchEvents();
    // --set items=NAME,...: the state dump's "items" tells where each shown
    // item of that object name lies on the window ("rect": x, y, width,
    // height), whether an animation of it runs ("animating") and, for a
    // text, whether it is cut ("truncated"); "window" is the window's size.
    // An item not shown is left out.
    void _reportItems();
    HostOptions _options;
    Host _host;
    BinaryMessenger _appMessenger;
    BinaryMessenger _hostMessenger;
    std::unique_ptr<QQmlEngine> _engine;
    std::unique_ptr<QQuickWindow> _window;
    std::unique_ptr<SimulatedPlatform> _platform;
    std::future<bool> _fontsAdded;
    bool _finished = false;
};

// Runs the app's events for about ms, deleting what views let go as the app's
// own loop would (the tour runs inside one call from that loop).
void pump(int ms);

// Runs the app until the window rests: pictures taken kSettleStepMs apart
// differ in fewer than 1 % of their pixels twice in a row and nothing on it
// is on its way (windowMoving), so page switches,
// fades, image loads and camera moves are over, while a spinner or a needle
// that trembles does not hold the tour up; ceilingMs at the most (a camera
// feed, a playing video). Answers whether it rested.
constexpr int kSettleStepMs = 100;
bool settleWindow(QQuickWindow* window, int ceilingMs = HostRunner::kSettleCeilingMs);
// The checks of a page as a person meets it (reachability.h, text_fit.h): what
// they find is printed as "tour:" lines and written to the events file as a
// "reachability" and a "text_fit" line of that step.
void auditPage(QQuickWindow* window, const QString& step);
// Something on the window is still on its way: a running animation or
// transition that ends (not an endless one), a behaviour easing a property
// towards its new value (a page's fade, a line's colour), or an item whose
// `moving` property is true (a list in a flick, the native map's camera).
bool windowMoving(QQuickWindow* window);
// Two pictures of the window differ in fewer than 1 % of their pixels, the
// areas in skip (in the pictures' pixels) left out.
bool picturesAlike(const QImage& a, const QImage& b, const QList<QRect>& skip = {});
// Where the window shows an item that pulses for as long as its state lasts
// (its `pulsing` property is true: a found mat's ripples, the strip's halo),
// in the pixels of a picture of the window: it never rests, and the rest of
// the page is judged without it.
QList<QRect> pulsingAreas(QQuickWindow* window);

// The object of that name under root: an item (searched through
// appChildItems) or a plain object that belongs to one, such as a page's
// state. Pages made by loaders hang in the item tree, not always under their
// parent item as objects: the search goes through both.
QObject* findNamedObject(QQuickItem* root, const QString& name);

// The part of the tour that `--set tour_steps=` picks, so that checks walk
// parts of it side by side: step names and ranges ("map..compass-design")
// joined by commas; a range without a first or last name reaches the tour's
// first or last step. Answers the positions in `steps` (the tour's step
// names in order), every one for an empty setting. A name the tour does not
// have is an error (in `error`; nothing is picked).
QList<int> pickTourSteps(const QStringList& steps, const QString& setting, QString* error = nullptr);

} // namespace zenvoro::host
