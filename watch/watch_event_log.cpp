/*
 * Records usage events in the app-group suite and passes them to the phone. A logged name goes to
 * the events file, then to the suite if it is new, then to the session if there is one, so a
 * failed send leaves the stored copy for a later pull. Pull requests that come before activation
 * are queued and answered when sessionActivated() runs.
 */
#include "watch/watch_event_log.h"
#include "runtime/log.h"
#include "watch/platform/user_defaults.h"
#include "watch/platform/watch_events_file.h"
#include "watch/watch_keys.h"
#include "runtime/peer_text.h"

#include <QCborArray>
#include <QCborValue>
#include <utility>

namespace zenvoro::watch {

QStringList WatchEventLog::storedEvents() { return UserDefaults(kAppGroupSuite).stringArray(kWatchEventsKey); }

qint64 WatchEventLog::appOpenCount() { return UserDefaults(kAppGroupSuite).integer(kWatchAppOpenCountKey); }

void WatchEventLog::logEvent(const QString& name)
{
    log::d(QStringLiteral("Watch: Event kaydediliyor: ") + name);
    WatchEventsFile::instance().write(QStringLiteral("event"), {{QStringLiteral("name"), name}});
    UserDefaults defaults(kAppGroupSuite);
    QStringList events = defaults.stringArray(kWatchEventsKey);
    // Only storage drops duplicates: a name logged again is still written to the events file and
    // sent to the phone.
    if (!events.contains(name)) {
        events.append(name);
        defaults.setStringArray(kWatchEventsKey, events);
        defaults.synchronize();
    }
    if (!_session)
        return;
    QCborMap message;
    message.insert(kMsgWatchEvent, name);
    // The callbacks capture a copy of the name and not this object, so they may run after the log
    // has been destroyed.
    _session->sendMessage(
        message, [name](const QCborMap&) { log::d(QStringLiteral("Watch: Event başarıyla gönderildi: ") + name); },
        [name](const QString&) { log::d(QStringLiteral("Watch: Event gönderilemedi, UserDefaults'ta kaldı: ") + name); });
}

void WatchEventLog::sendAllEvents()
{
    QStringList events = storedEvents();
    _sendingAllLog.write(QStringLiteral("Watch: Tüm eventler gönderiliyor: [") + events.join(QStringLiteral(", ")) + QLatin1Char(']'));
    if (events.isEmpty()) {
        _nothingToSendLog.write(QStringLiteral("Watch: Gönderilecek event yok"));
        return;
    }
    if (!_session)
        return;
    // Names are appended in order, so the newest are at the end: with 1200 stored, mid(200) keeps
    // the last 1000.
    if (events.size() > kMaxNamesPerPull)
        events = events.mid(events.size() - kMaxNamesPerPull);
    QCborMap message;
    message.insert(kMsgAllWatchEvents, QCborArray::fromStringList(events));
    // The reply can come after this object is gone; the callbacks write to its members, so they
    // check this pointer first.
    QPointer<WatchEventLog> self(this);
    _session->sendMessage(
        message,
        [self](const QCborMap& reply) {
            if (self)
                self->_sentAllLog.write(QStringLiteral("Watch: Tüm eventler başarıyla gönderildi, yanıt: ") +
                                        log::peerText(QCborValue(reply).toDiagnosticNotation()));
        },
        [self](const QString& error) {
            if (self)
                self->_sendAllFailedLog.write(QStringLiteral("Watch: Tüm eventleri gönderme hatası: ") + log::peerText(error));
        });
}

void WatchEventLog::trackAppOpen()
{
    if (_openCounted)
        return;
    // Set before anything is logged, and cleared again only by beginActivation().
    _openCounted = true;
    UserDefaults defaults(kAppGroupSuite);
    const qint64 n = defaults.integer(kWatchAppOpenCountKey) + 1;
    defaults.setInteger(kWatchAppOpenCountKey, n);
    logEvent(kEventAppOpened);
    // The number is part of the name, so the seventh open logs "watch_app_count7". Each open thus
    // adds a new name to the stored list, while kEventAppOpened is stored once.
    logEvent(kEventAppCountPrefix + QString::number(n));
}

void WatchEventLog::answerGetAllEvents(const WatchSession::ReplyHandler& reply)
{
    _pullRequestedLog.write(QStringLiteral("Watch: Received request for all events"));
    // Without a session there is no activation to wait for, so the reply is given at once.
    if (_session && _session->activationState() != ActivationState::Activated) {
        _waitingForActivation.append(reply);
        return;
    }
    sendAllEvents();
    QCborMap answer;
    answer.insert(kMsgStatus, QStringLiteral("success"));
    // Counts the whole stored list, which can be longer than the part sent in one message.
    answer.insert(kMsgEventCount, qint64(storedEvents().size()));
    if (reply)
        reply(answer);
}

void WatchEventLog::sessionActivated()
{
    // The queue is emptied before the loop because answerGetAllEvents() appends to it again if the
    // session is still not activated; appending to the list being walked would invalidate the
    // iteration.
    const QList<WatchSession::ReplyHandler> waiting = std::exchange(_waitingForActivation, {});
    for (const WatchSession::ReplyHandler& reply : waiting)
        answerGetAllEvents(reply);
}

} // namespace zenvoro::watch
