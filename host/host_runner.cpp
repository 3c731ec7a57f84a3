#include "host/host_runner.h"
#include "host/events_log.h"
#include "host/reachability.h"
#include "host/text_fit.h"
#include "runtime/state_dump.h"
#include "lib/managers/app_manager.h"
#include "lib/managers/full_screen_ads.h"
#include "lib/main.h"
#include "runtime/clock.h"
#include "runtime/frame.h"
#include "runtime/log.h"
#include "runtime/private_files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QQmlProperty>
#include <QQuickItem>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <memory>

namespace zenvoro::host {

namespace {
struct RegisteredStep {
    HostRunner::TourStep step;
    HostRunner::TourState state;
};

std::map<std::pair<int, QString>, RegisteredStep>& tourSteps()
{
    static std::map<std::pair<int, QString>, RegisteredStep> m;
    return m;
}

// Every warning of Qt and of the views (a binding loop, a failed load, a
// refused request), with a file and line or without, goes to the events file
// too, so a check of a run sees it.
QtMessageHandler g_printWarning = nullptr;
void recordWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
        const QJsonObject line{{QStringLiteral("category"), QString::fromLatin1(context.category ? context.category : "")},
                               {QStringLiteral("message"), message}};
        // The events file is written on the app's thread only.
        if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread())
            QMetaObject::invokeMethod(QCoreApplication::instance(), [line] { EventsLog::instance().write(QStringLiteral("qt_warning"), line); },
                                      Qt::QueuedConnection);
        else
            EventsLog::instance().write(QStringLiteral("qt_warning"), line);
    }
    if (g_printWarning)
        g_printWarning(type, context, message);
}
} // namespace

bool HostRunner::addAppFonts()
{
    const QString dir = QStringLiteral(ZENVORO_SOURCE_DIR "/.cache/fonts");
    bool any = false;
    for (const QString& f : QDir(dir).entryList({QStringLiteral("*.ttf")}))
        any |= QFontDatabase::addApplicationFont(dir + QLatin1Char('/') + f) >= 0;
    return any;
}

void HostRunner::useAppFont(bool added)
{
    QGuiApplication::setFont(QFont(added ? QStringLiteral("Montserrat") : QStringLiteral("DejaVu Sans")));
}

void HostRunner::loadFonts() { useAppFont(addAppFonts()); }

HostRunner::HostRunner(HostOptions options, QObject* parent) : QObject(parent), _options(std::move(options))
{
    BinaryMessenger::pair(_appMessenger, _hostMessenger);
}

HostRunner::~HostRunner()
{
    finish();
    // The app goes first: nothing may reach a simulation that is already gone.
    Host::setCurrent(nullptr);
    _window.reset();
    _engine.reset();
    _platform.reset();
}

bool HostRunner::registerTourStep(int order, const QString& name, TourStep step, TourState state)
{
    tourSteps()[{order, name}] = {std::move(step), std::move(state)};
    return true;
}

bool HostRunner::start()
{
    if (_options.dataDir.isEmpty())
        _options.dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!privatefiles::ensurePrivateDataDir(_options.dataDir)) {
        log::console(QStringLiteral("zenvoro: cannot create data dir %1").arg(_options.dataDir));
        return false;
    }
    if (!_options.eventsFile.isEmpty() && !EventsLog::instance().open(_options.eventsFile)) {
        log::console(QStringLiteral("zenvoro: cannot write events file %1").arg(_options.eventsFile));
        return false;
    }
    // Console lines go to the events file too ("log" lines), so that a run
    // can end on what the app reports (--exit-on type=log,line=...).
    if (!_options.eventsFile.isEmpty())
        log::setSink([](log::Level level, const QString& line) {
            if (level != log::Level::Developer)
                EventsLog::instance().write(QStringLiteral("log"), {{QStringLiteral("line"), line}});
        });

    if (!g_printWarning)
        g_printWarning = qInstallMessageHandler(recordWarning);
    _window = std::make_unique<QQuickWindow>();
    _window->setTitle(QStringLiteral("Zenvoro"));
    _window->resize(414, 896);
    _window->setColor(QColor(0x65, 0xCC, 0x96));

    _host.window = _window.get();
    // The engine is made when the app first asks for it, after its first
    // frame, so that its construction does not hold that frame back.
    _host.engineFactory = [this] {
        _engine = std::make_unique<QQmlEngine>();
        return _engine.get();
    };
    _host.messenger = &_appMessenger;
    _host.dataDir = _options.dataDir;
    _host.arguments = QGuiApplication::arguments();

    _platform = std::make_unique<SimulatedPlatform>(_options, &_hostMessenger);
    _platform->install(_host);

    // The first frame shows the boot placeholder, which has no text: the
    // app's font files are added on a thread of their own meanwhile (with the
    // font system's first start, reading the font settings and caches, about
    // ten milliseconds) and the font is made the application's right after
    // that frame. So are the simulations that the app reaches only from its
    // services on. This callback comes before the app's own, which starts the
    // services, so every page with text finds the fonts and every call finds
    // its simulation; when no frame comes, the fallback runs before the app
    // stops waiting for one.
    _fontsAdded = std::async(std::launch::async, &HostRunner::addAppFonts);
    auto afterFirstFrameDone = std::make_shared<bool>(false);
    auto afterFirstFrame = [this, afterFirstFrameDone] {
        if (!*afterFirstFrameDone) {
            *afterFirstFrameDone = true;
            // The app asks for its engine right after this; made first, the
            // modules of the views it asks for at once load beside the fonts.
            _host.ensureEngine();
            useAppFont(_fontsAdded.valid() ? _fontsAdded.get() : addAppFonts());
            _platform->installAfterFirstFrame(_host);
        }
    };
    FrameScheduler::instance().addPostFrameCallback(afterFirstFrame, this);
    Clock::instance().singleShot(this, kPlaceholderFrameWaitMs - 10, afterFirstFrame);

    _window->show();
    detach(zenvoro::main(_host), QStringLiteral("main"));

    _reportItems();
    Clock& clock = Clock::instance();
    _watchEvents();
    if (!_options.screenshotFile.isEmpty() && _options.screenshotOn.isEmpty())
        clock.singleShot(this, _options.screenshotAfterMs, [this] {
            if (saveScreenshot(_options.screenshotFile))
                std::fprintf(stdout, "screenshot: %s\n", qPrintable(_options.screenshotFile));
        });
    if (!_options.tourDir.isEmpty())
        clock.singleShot(this, 0, [this] { runTour(); });
    if (_options.exitAfterMs)
        clock.singleShot(this, *_options.exitAfterMs, [] { QGuiApplication::quit(); });
    return true;
}

namespace {

QQuickItem* shownItemNamed(QQuickItem* root, const QString& name)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (root->objectName() == name && root->width() > 0)
        return root;
    for (QQuickItem* c : appChildItems(root))
        if (QQuickItem* found = shownItemNamed(c, name))
            return found;
    return nullptr;
}

// A running animation among the item's objects (a spinner that turns).
bool animating(const QObject* o)
{
    for (const QObject* c : o->children()) {
        if (c->inherits("QQuickAbstractAnimation") && c->property("running").toBool())
            return true;
        if (animating(c))
            return true;
    }
    return false;
}

} // namespace

void HostRunner::_reportItems()
{
    const QStringList names = _options.value(QStringLiteral("items")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (names.isEmpty())
        return;
    StateDump::add(QStringLiteral("items"), [this, names]() -> QJsonValue {
        QJsonObject items{{QStringLiteral("window"), QJsonArray{_window->width(), _window->height()}}};
        for (const QString& name : names) {
            QQuickItem* item = shownItemNamed(_window->contentItem(), name);
            if (!item)
                continue; // not shown
            const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            QJsonObject entry{{QStringLiteral("rect"), QJsonArray{r.x(), r.y(), r.width(), r.height()}},
                              {QStringLiteral("animating"), animating(item)}};
            // A text tells whether it is cut (elided or past its line count).
            if (const QVariant cut = item->property("truncated"); cut.isValid())
                entry.insert(QStringLiteral("truncated"), cut.toBool());
            items.insert(name, entry);
        }
        return items;
    }, this);
}

void HostRunner::_watchEvents()
{
    if (_options.screenshotOn.isEmpty() && _options.exitOn.isEmpty())
        return;
    // What an event changed is on screen after the next frame.
    auto shotTaken = std::make_shared<bool>(false);
    // The --exit-on conditions not yet met.
    auto awaited = std::make_shared<QStringList>(_options.exitOn);
    EventsLog::instance().addObserver([this, shotTaken, awaited](const QJsonObject& line) {
        if (!_options.screenshotOn.isEmpty() && !*shotTaken && EventsLog::matches(line, _options.screenshotOn)) {
            *shotTaken = true;
            const auto shoot = [this] {
                FrameScheduler::instance().addPostFrameCallback([this] {
                    if (!_options.screenshotFile.isEmpty() && saveScreenshot(_options.screenshotFile))
                        std::fprintf(stdout, "screenshot: %s\n", qPrintable(_options.screenshotFile));
                }, this);
            };
            if (_options.screenshotLingerMs > 0)
                Clock::instance().singleShot(this, _options.screenshotLingerMs, shoot);
            else
                shoot();
        }
        if (awaited->isEmpty())
            return;
        awaited->removeIf([&line](const QString& condition) { return EventsLog::matches(line, condition); });
        if (!awaited->isEmpty())
            return;
        if (_options.exitLingerMs > 0)
            Clock::instance().singleShot(this, _options.exitLingerMs, [] { QGuiApplication::quit(); });
        else
            FrameScheduler::instance().addPostFrameCallback([] { QGuiApplication::quit(); }, this);
    });
}

bool HostRunner::saveScreenshot(const QString& path)
{
    if (!_window)
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QImage img = _window->grabWindow();
    return !img.isNull() && img.save(path);
}

void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    QTimer wake;
    wake.start(10);
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

namespace {
// Pixels of two pictures of the same size that differ visibly.
qsizetype differingPixels(const QImage& a, const QImage& b, const QList<QRect>& skip = {})
{
    if (a.size() != b.size() || a.format() != b.format())
        return std::numeric_limits<qsizetype>::max();
    qsizetype n = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (pa[x] != pb[x] &&
                std::none_of(skip.begin(), skip.end(), [x, y](const QRect& r) { return r.contains(x, y); }) && (std::abs(qRed(pa[x]) - qRed(pb[x])) > 8 || std::abs(qGreen(pa[x]) - qGreen(pb[x])) > 8 ||
                                   std::abs(qBlue(pa[x]) - qBlue(pb[x])) > 8))
                ++n;
    }
    return n;
}
} // namespace

bool picturesAlike(const QImage& a, const QImage& b, const QList<QRect>& skip)
{
    return differingPixels(a, b, skip) * 100 < qsizetype(b.width()) * b.height();
}

QList<QRect> pulsingAreas(QQuickWindow* window)
{
    QList<QRect> areas;
    if (!window)
        return areas;
    const qreal scale = window->effectiveDevicePixelRatio();
    std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        if (!item->isVisible() || item->opacity() <= 0)
            return;
        if (item->property("pulsing").toBool()) {
            const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            areas.append(QRectF(r.topLeft() * scale, r.size() * scale).toAlignedRect());
            return;
        }
        for (QQuickItem* c : appChildItems(item))
            visit(c);
    };
    visit(window->contentItem());
    return areas;
}

namespace {

// A behaviour still easing its property towards the value last written.
bool behaviourEasing(const QObject* behaviour)
{
    const QVariant target = behaviour->property("targetValue");
    const QQmlProperty property = behaviour->property("targetProperty").value<QQmlProperty>();
    if (!target.isValid() || !property.isValid() || !behaviour->property("enabled").toBool())
        return false;
    const QVariant now = property.read();
    bool numbers = false, numbersToo = false;
    const double a = now.toDouble(&numbers), b = target.toDouble(&numbersToo);
    if (numbers && numbersToo && now.typeId() != QMetaType::QColor)
        return std::abs(a - b) > 1e-3 * std::max(1.0, std::abs(b));
    return now != target;
}

// Whether an object (not an item) that belongs to an item still moves it: a
// running animation or transition that ends (endless ones, a spinner's turn,
// never do), or a behaviour on its way.
bool objectMoving(const QObject* o)
{
    if (o->inherits("QQuickAbstractAnimation") && o->property("running").toBool() && o->property("loops").toInt() >= 0)
        return true;
    if (o->inherits("QQuickTransition") && o->property("running").toBool())
        return true;
    if (o->inherits("QQuickBehavior") && behaviourEasing(o))
        return true;
    for (const QObject* c : o->children())
        if (!c->isQuickItemType() && objectMoving(c))
            return true;
    return false;
}

} // namespace

bool windowMoving(QQuickWindow* window)
{
    if (!window)
        return false;
    std::function<bool(QQuickItem*)> moving = [&moving](QQuickItem* item) {
        // An item that says it is moving: a list in a flick, the native map's
        // camera on its way.
        if (!item->isVisible())
            return false; // nothing of it is seen
        if (item->property("moving").toBool())
            return true;
        // Nothing inside a web view is the app's (app_items.h).
        if (item->inherits("QQuickWebEngineView"))
            return false;
        for (const QObject* c : item->children())
            if (!c->isQuickItemType() && objectMoving(c))
                return true;
        for (QQuickItem* c : appChildItems(item))
            if (moving(c))
                return true;
        return false;
    };
    return moving(window->contentItem());
}

bool settleWindow(QQuickWindow* window, int ceilingMs)
{
    if (!window)
        return false;
    QElapsedTimer total;
    total.start();
    QImage last = window->grabWindow().convertToFormat(QImage::Format_ARGB32);
    int still = 0;
    while (total.elapsed() < ceilingMs) {
        pump(kSettleStepMs);
        QImage next = window->grabWindow().convertToFormat(QImage::Format_ARGB32);
        // A slow fade or a thin line easing to its colour changes few pixels
        // between two looks: what still moves is asked as well.
        const bool rested = picturesAlike(last, next, pulsingAreas(window)) && !windowMoving(window);
        still = rested ? still + 1 : 0;
        last = std::move(next);
        if (still >= 2)
            return true;
    }
    return false;
}

QObject* findNamedObject(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    if (QObject* child = root->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return child;
    for (QQuickItem* c : appChildItems(root))
        if (QObject* o = findNamedObject(c, name))
            return o;
    return nullptr;
}

bool HostRunner::settle() { return settleWindow(_window.get()); }

bool HostRunner::waitUntil(const std::function<bool()>& ready, int ceilingMs)
{
    QElapsedTimer t;
    t.start();
    while (!ready() && t.elapsed() < ceilingMs)
        pump(20);
    return ready();
}

QList<int> pickTourSteps(const QStringList& steps, const QString& setting, QString* error)
{
    QList<int> picked;
    if (setting.trimmed().isEmpty()) {
        for (int i = 0; i < steps.size(); ++i)
            picked << i;
        return picked;
    }
    QList<bool> on(steps.size(), false);
    const auto position = [&](const QString& name, int open) -> int {
        if (name.isEmpty())
            return open;
        const int i = int(steps.indexOf(name));
        if (i < 0 && error && error->isEmpty())
            *error = QStringLiteral("the tour has no step %1").arg(name);
        return i;
    };
    for (const QString& part : setting.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype dots = part.indexOf(QLatin1String(".."));
        const QString first = (dots < 0 ? part : part.left(dots)).trimmed();
        const QString last = (dots < 0 ? part : part.mid(dots + 2)).trimmed();
        const int from = position(first, 0);
        const int to = position(last, int(steps.size()) - 1);
        if (from < 0 || to < 0)
            return {};
        for (int i = from; i <= to; ++i)
            on[i] = true;
    }
    for (int i = 0; i < steps.size(); ++i)
        if (on[i])
            picked << i;
    return picked;
}

void auditPage(QQuickWindow* window, const QString& step)
{
    // As a finger meets the page: every control in reach.
    QJsonArray faults;
    for (const ReachabilityFault& f : auditReachability(window)) {
        std::fprintf(stdout, "tour: %s: %s is %s\n", qPrintable(step), qPrintable(f.control), qPrintable(f.problem));
        faults.append(QJsonObject{{QStringLiteral("control"), f.control}, {QStringLiteral("problem"), f.problem}});
    }
    EventsLog::instance().write(QStringLiteral("reachability"), {{QStringLiteral("step"), step}, {QStringLiteral("faults"), faults}});
    // And as an eye meets it: every text shown lies in its box, uncovered.
    QJsonArray textFaults;
    for (const TextFault& f : auditTexts(window)) {
        std::fprintf(stdout, "tour: %s: text %s (\"%s\") is %s\n", qPrintable(step), qPrintable(f.item), qPrintable(f.text),
                     qPrintable(f.problem));
        textFaults.append(QJsonObject{{QStringLiteral("item"), f.item}, {QStringLiteral("text"), f.text}, {QStringLiteral("problem"), f.problem}});
    }
    EventsLog::instance().write(QStringLiteral("text_fit"), {{QStringLiteral("step"), step}, {QStringLiteral("faults"), textFaults}});
}

void HostRunner::runTour()
{
    QDir().mkpath(_options.tourDir);
    QStringList names;
    for (const auto& [key, step] : tourSteps())
        names << key.second;
    QString error;
    const QList<int> picked = pickTourSteps(names, _options.value(QStringLiteral("tour_steps")), &error);
    if (!error.isEmpty())
        std::fprintf(stdout, "tour: %s\n", qPrintable(error));
    int n = 0;
    auto shoot = [this, &n](const QString& name, const TourState& state = {}) {
        bool rested = settle();
        // A page switch may show the transition interstitial: a person closes
        // it before looking at the page the picture is named after.
        if (!name.contains(QLatin1String("interstitial")) && FullScreenAds::app().isInterstitialShowing()) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(_window.get(), &press);
            waitUntil([] { return !FullScreenAds::app().isInterstitialShowing(); }, 3000);
            // The page below draws again once uncovered (the native map's
            // picture among them): give it a moment before looking for rest.
            pump(600);
            rested = settle();
        }
        // The state the step names, which may come a moment after the page
        // rests (a heading that eases onto the qibla, a notice read at the
        // next reading): waited for, then the page is let rest again.
        if (state.holds && !state.holds(*this)) {
            waitUntil([this, &state] { return state.holds(*this); }, kStateCeilingMs);
            rested = settle();
        }
        if (!rested)
            std::fprintf(stdout, "tour: %s did not come to rest in %d ms\n", qPrintable(name), kSettleCeilingMs);
        if (state.holds) {
            const bool reached = state.holds(*this);
            if (!reached)
                std::fprintf(stdout, "tour: %s: %s did not come in %d ms\n", qPrintable(name), qPrintable(state.what), kStateCeilingMs);
            EventsLog::instance().write(QStringLiteral("tour_state"), {{QStringLiteral("step"), name},
                                                                       {QStringLiteral("state"), state.what},
                                                                       {QStringLiteral("reached"), reached}});
        }
        auditPage(_window.get(), name);
        const QString path = QStringLiteral("%1/%2-%3.png").arg(_options.tourDir).arg(++n, 2, 10, QLatin1Char('0')).arg(name);
        if (saveScreenshot(path))
            std::fprintf(stdout, "screenshot: %s\n", qPrintable(path));
    };
    // The tour walks the main screen: a first run reaches it through the
    // onboarding pages first (their pictures are taken on the way).
    if (!waitUntil([] { return AppManager::homeMounted(); }, 30000))
        std::fprintf(stdout, "tour: the main screen did not open\n");
    shoot(QStringLiteral("start"));
    int position = 0;
    for (auto& [key, registered] : tourSteps()) {
        if (picked.contains(position++)) {
            registered.step(*this);
            shoot(key.second, registered.state);
        }
    }
    if (!_options.exitAfterMs)
        QGuiApplication::quit();
}

void HostRunner::finish()
{
    if (_finished)
        return;
    _finished = true;
    if (!_options.dumpStateFile.isEmpty()) {
        QFile f(_options.dumpStateFile);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            privatefiles::restrictFile(_options.dumpStateFile);
            f.write(QJsonDocument(StateDump::dump()).toJson(QJsonDocument::Indented));
        }
    }
}

} // namespace zenvoro::host
