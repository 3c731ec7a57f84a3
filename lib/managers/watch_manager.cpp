/*
 * Fetches the watch's stored event strings from the host in one method call and hands each to the
 * parser and then to analytics. Sending is detached, so the returned list says what was read, not
 * what analytics accepted. A missing messenger, a failed call or a reply of another shape gives an
 * empty list and a log line, not an exception.
 */
#include "lib/managers/watch_manager.h"
#include "lib/managers/analytics_manager.h"
#include "lib/managers/compass_manager.h"
#include "lib/platform/host.h"
#include "runtime/channel.h"
#include "runtime/log.h"
#include "runtime/peer_text.h"

#include <QCborArray>

namespace zenvoro {

namespace {
const QString kTag = QStringLiteral("[Watch] ");
} // namespace

void sendWatchEventString(const QString& raw)
{
    const WatchEvent e = parseWatchEventString(raw);
    detach(AnalyticsManager::sendAnalyticsEvent(e.name, e.parameters), QStringLiteral("[Watch] event"));
}

WatchManager* WatchManager::_instance = nullptr;

WatchManager& WatchManager::instance()
{
    if (!_instance)
        _instance = new WatchManager();
    return *_instance;
}

Task<QStringList> WatchManager::sendWatchEvent(BinaryMessenger* messenger)
{
    if (!messenger)
        messenger = Host::current() ? Host::current()->messenger : nullptr;
    if (!messenger) {
        log::d(kTag + QStringLiteral("no host channel"));
        co_return QStringList();
    }
    MethodChannel channel(messenger, kCompassChannelName);
    MethodResult result;
    try {
        result = co_await channel.invokeMethod(QStringLiteral("getAllEventsFromAppGroup"), QCborValue(nullptr));
    } catch (...) {
        log::d(kTag + QStringLiteral("getAllEventsFromAppGroup failed: ")
               + log::peerText(describeException(std::current_exception())));
        co_return QStringList();
    }
    // A successful reply that holds something other than an array is treated like a failed call.
    if (!result.isSuccess() || !result.value.isArray()) {
        log::d(kTag + QStringLiteral("getAllEventsFromAppGroup: no list (%1)").arg(log::peerText(result.code)));
        co_return QStringList();
    }
    QStringList events;
    for (const QCborValue& v : result.value.toArray()) {
        if (!v.isString()) {
            log::d(kTag + QStringLiteral("getAllEventsFromAppGroup: an element is not a string"));
            // Strings ahead of this element have already gone to analytics. For "open", 3, "close"
            // the event "open" is sent, "close" is not, and the answer is empty.
            co_return QStringList();
        }
        events.append(v.toString());
        sendWatchEventString(events.last());
    }
    co_return events;
}

} // namespace zenvoro
