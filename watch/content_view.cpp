#include "watch/content_view.h"
#include "runtime/log.h"
#include "watch/platform/watch_events_file.h"
#include "watch/watch_keys.h"
#include "watch/watch_strings.h"

namespace zenvoro::watch {

namespace {
QString screenName(ContentView::Screen s)
{
    switch (s) {
    case ContentView::Screen::Loading:
        return QStringLiteral("loading");
    case ContentView::Screen::PermissionCard:
        return QStringLiteral("permission_card");
    case ContentView::Screen::PhoneWait:
        return QStringLiteral("phone_wait");
    case ContentView::Screen::CompassPages:
        return QStringLiteral("compass_pages");
    }
    return {};
}
} // namespace

ContentView::ContentView(LocationService& locations, Haptics* haptics, WatchSession* session, QObject* parent)
    : QObject(parent)
{
    _compassManager = std::make_unique<CompassManager>(locations, haptics, session);
    _locationPermissionManager = std::make_unique<LocationPermissionManager>(locations, &_compassManager->eventLog());
    connect(_compassManager.get(), &CompassManager::changed, this, &ContentView::update);
    connect(_locationPermissionManager.get(), &LocationPermissionManager::changed, this, &ContentView::update);
}

ContentView::~ContentView()
{
    disconnect(_compassManager.get(), nullptr, this, nullptr);
    disconnect(_locationPermissionManager.get(), nullptr, this, nullptr);
}

QString ContentView::firstOpenText() const { return WatchStrings::text(QStringLiteral("first_open_text")); }
QString ContentView::magneticWarningText() const { return WatchStrings::text(QStringLiteral("magnetic_warning")); }
QString ContentView::debugButtonText() const { return WatchStrings::text(QStringLiteral("Tüm Eventleri Gönder")); }

void ContentView::appear()
{
    if (_appeared)
        return;
    _appeared = true;
    _compassManager->appDidBecomeActive();
    onAppear(Screen::Loading);
    update();
}

void ContentView::appDidBecomeActive() { _compassManager->appDidBecomeActive(); }

ContentView::Screen ContentView::evaluate() const
{
    if (_isLoading)
        return Screen::Loading;
    const bool granted = _locationPermissionManager->isLocationPermissionGranted();
    // The wait for the phone's design stands in for pages that are not
    // shown yet. Pages on screen stay while the watch asks again (the phone
    // changed its design, or became reachable): an answer with another
    // design turns the page, and one with the design shown changes nothing.
    // Were the pages to give way and come back, each answer would count as
    // a new appearance, at the pace of whoever sends the messages.
    if (granted && _compassManager->isLoadingPhoneCompass() && _screen != Screen::CompassPages)
        return Screen::PhoneWait;
    if (granted)
        return Screen::CompassPages;
    return Screen::PermissionCard;
}

void ContentView::update()
{
    // Appearance actions can change the models again; settle in a loop
    // instead of re-entering.
    if (_updating) {
        _again = true;
        return;
    }
    _updating = true;
    do {
        _again = false;
        _showMagneticFieldWarning = _compassManager->isMagneticFieldDisturbed();
        const Screen next = evaluate();
        const bool appeared = next != _screen;
        _screen = next;
        emit changed();
        if (appeared && _appeared)
            onAppear(next);
    } while (_again);
    _updating = false;
}

void ContentView::onAppear(Screen s)
{
    WatchEventsFile::instance().write(QStringLiteral("screen"), {{QStringLiteral("screen"), screenName(s)}});
    switch (s) {
    case Screen::Loading:
        _locationPermissionManager->checkPermission();
        Clock::instance().singleShot(this, kStartupSpinnerMs, [this] {
            _isLoading = false;
            update();
        });
        break;
    case Screen::PermissionCard:
        _locationPermissionManager->checkPermission();
        break;
    case Screen::CompassPages:
        _compassManager->requestCurrentCompassOnAppear();
        _compassManager->logEvent(kEventQiblaViewed);
        _compassManager->trackAppOpen();
        break;
    case Screen::PhoneWait:
        break;
    }
    emit screenAppeared(s);
}

void ContentView::tap()
{
    const qint64 now = Clock::instance().monotonicMs();
    if (_taps > 0 && now - _lastTapMs > kTapGapMs)
        _taps = 0;
    _lastTapMs = now;
    if (++_taps < kDebugTapCount)
        return;
    _taps = 0;
    _showDebugMenu = !_showDebugMenu;
    log::d(QStringLiteral("Watch: Debug menüsü ") + (_showDebugMenu ? QStringLiteral("açıldı") : QStringLiteral("kapatıldı")));
    emit changed();
}

void ContentView::debugButtonPressed()
{
    _compassManager->sendAllEvents();
    _compassManager->logEvent(kEventDebugSendAll);
}

} // namespace zenvoro::watch
