/*
 * Keeps the selected compass design and shares it with the host over one method channel. Before a
 * manager exists, a start-up handler takes the watch events; the manager's constructor replaces it
 * with a handler that also answers for the current design, and the destructor puts the start-up
 * handler back. A selection updates the local state first and is then pushed to the host.
 */
#include "lib/managers/compass_manager.h"
#include "lib/managers/analytics_manager.h"
#include "lib/managers/location_manager.h"
#include "lib/managers/watch_manager.h"
#include "lib/platform/host.h"
#include "lib/utils/cache_helper.h"
#include "runtime/channel.h"
#include "runtime/log.h"
#include "runtime/peer_text.h"

namespace zenvoro {

namespace {
const QString kTag = QStringLiteral("[Compass] ");

// A messenger passed in wins over the current host's. The result can be null, which callers must
// check.
BinaryMessenger* hostMessenger(BinaryMessenger* given)
{
    if (given)
        return given;
    return Host::current() ? Host::current()->messenger : nullptr;
}

// Shared by both channel handlers, so watch events are treated alike before, during and after a
// manager's life.
void handleWatchEventReceived(const QCborValue& argument)
{
    if (!argument.isString()) {
        log::d(kTag + QStringLiteral("watchEventReceived without an event string"));
        return;
    }
    sendWatchEventString(argument.toString());
}
} // namespace

void installCompassChannelStartupHandler(BinaryMessenger* messenger)
{
    messenger = hostMessenger(messenger);
    if (!messenger)
        return;
    MethodChannel(messenger, kCompassChannelName).setMethodCallHandler([](const MethodCall& call) {
        if (call.method == QLatin1String("watchEventReceived"))
            handleWatchEventReceived(call.arguments);
        // Every method gets an empty success here, including ones this handler does not know; the
        // manager's own handler answers those with an error.
        return Task<MethodResult>::fromValue(MethodResult::success());
    });
}

CompassManager::CompassManager(LocationManager* locationManager, BinaryMessenger* messenger, QObject* parent)
    : QObject(parent), _locationManager(locationManager), _platform(hostMessenger(messenger))
{
    // The saved design must be loaded before the handler is installed and the first update is
    // sent, as both report _style.
    _style = CacheHelper::instance().getSelectedCompass();
    _setupMethodHandler();
    detach(_sendCurrentCompassToWatch(), QStringLiteral("[Compass] updateCompass"));
}

CompassManager::~CompassManager()
{
    // The handler reads this object: hand the channel back to the start-up
    // handler so the host never calls into a dead manager.
    if (_platform)
        installCompassChannelStartupHandler(_platform);
}

LocationManager* CompassManager::locationManager() const { return _locationManager.data(); }

void CompassManager::_setupMethodHandler()
{
    if (!_platform)
        return;
    // The handler holds a guarded pointer because the channel owns it, not the manager. With the
    // manager gone, getInitialCompass answers an empty success instead of reading a dead object.
    QPointer<CompassManager> self(this);
    MethodChannel(_platform, kCompassChannelName).setMethodCallHandler([self](const MethodCall& call) {
        if (call.method == QLatin1String("getInitialCompass")) {
            if (!self)
                return Task<MethodResult>::fromValue(MethodResult::success());
            return Task<MethodResult>::fromValue(MethodResult::success(QCborValue(qint64(self->_style))));
        }
        if (call.method == QLatin1String("watchEventReceived")) {
            handleWatchEventReceived(call.arguments);
            return Task<MethodResult>::fromValue(MethodResult::success());
        }
        return Task<MethodResult>::fromValue(MethodResult::error(
            QStringLiteral("Unimplemented"), QString(),
            QCborValue(QStringLiteral("Method ") + call.method + QStringLiteral(" not implemented"))));
    });
}

// Failures are logged and not passed on, so a caller awaiting this completes normally even if the
// host did not take the update.
Task<void> CompassManager::_sendUpdateCompass(int index)
{
    co_await bindTo(this);
    if (!_platform) {
        log::d(kTag + QStringLiteral("updateCompass: no host channel"));
        co_return;
    }
    try {
        const MethodResult r =
            co_await MethodChannel(_platform, kCompassChannelName).invokeMethod(QStringLiteral("updateCompass"),
                                                                                 QCborValue(qint64(index)));
        // An error reply and a missing host method both arrive as results rather than exceptions,
        // so they are told apart here; the catch below covers what is thrown.
        if (!r.isSuccess())
            log::d(kTag + QStringLiteral("updateCompass failed: ") + (r.isError() ? log::peerText(r.code) : QStringLiteral("not implemented")));
    } catch (...) {
        log::d(kTag + QStringLiteral("updateCompass failed: ") + log::peerText(describeException(std::current_exception())));
    }
}

Task<void> CompassManager::_sendCurrentCompassToWatch() { return _sendUpdateCompass(_style); }

Task<void> CompassManager::changeCompassUi(int index)
{
    co_await bindTo(this);
    // Choosing the current design again ends here, with no signal, save, event or host call.
    if (index == _style)
        co_return;
    // Valid designs run from 0 to kDesignCount - 1; any other index leaves the current one in
    // place.
    if (index < 0 || index >= kDesignCount) {
        log::d(kTag + QStringLiteral("no design %1").arg(index));
        co_return;
    }
    // State, signal and saved value are all updated before the host call is awaited, so the choice
    // holds in the app even when the update to the host fails.
    _style = index;
    emit changed();
    CacheHelper::instance().setSelectedCompass(index);
    detach(AnalyticsManager::sendAnalyticsEvent(QStringLiteral("compass_style_select"),
                                                {{QStringLiteral("style"), qint64(index)}}),
           QStringLiteral("[Compass] analytics"));
    co_await _sendUpdateCompass(index);
}

// Lets callers that cannot await a task start the change; it may still be running when this
// returns.
void CompassManager::selectDesign(int index) { detach(changeCompassUi(index), QStringLiteral("[Compass] select")); }

} // namespace zenvoro
