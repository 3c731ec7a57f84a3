#pragma once
// The host's side of the watch session: serves the watch over a local socket
// and relays between it and the app library's compass channel.
//
// - The app library's `updateCompass` is stored and announced to the watch
//   with `compassChanged`; the watch's "getCurrentCompass" is answered from
//   the library's `getInitialCompass` (or the last stored design).
// - The watch's `watchEvent` becomes an events-file line and a
//   `watchEventReceived` call; `allWatchEvents` (the watch's whole list, sent
//   when asked with "getAllEvents") fills a store that `getAllEventsFromAppGroup`
//   hands over once. Names already handed over or delivered are remembered, so
//   neither a restart nor the watch re-sending its list delivers them again:
//   a name is written to the store before it is handed over (a batch of them
//   at once), and a `watchEvent` is answered only after that, so even a host
//   killed at any moment delivers no name twice. A name delivered before is
//   not written again; the rest (the design, pending names, delivery times)
//   is written in batches, at most once per kSaveDelayMs. What is remembered
//   is bounded (the newest kMaxDeliveredNames names, none older than
//   kDeliveredKeepDays), so a busy watch costs little memory.
//   A store file that cannot be read is logged and moved aside; the names it
//   still shows in its pending list stay pending (at most kMaxStoredNames, as
//   from any file), the others count as delivered.
// - The watch is told its phone is reachable while the app library is running
//   (it has its compass channel handler in place).
#include "runtime/channel.h"
#include "runtime/clock.h"
#include "runtime/repeated_line.h"
#include "runtime/watch_session/session_server.h"

#include <QCborMap>
#include <QObject>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <optional>

namespace zenvoro::host {

class WatchRelay : public QObject {
    Q_OBJECT
public:
    static inline const QString kChannel = QStringLiteral("com.vellumar.zenvoro/compass");
    static constexpr int kMaxEventNameLength = 40;
    static constexpr int kMaxStoredNames = 2000;
    static constexpr qint64 kPullTimeoutMs = 2000;
    static constexpr qint64 kAppCheckMs = 500;
    static constexpr int kMaxDeliveredNames = 2000;
    static constexpr int kDeliveredKeepDays = 90;
    static constexpr qint64 kSaveDelayMs = 1000;

    // hostMessenger: the host's end of the app library's channels;
    // appMessenger: the library's end (only asked whether its handler is in
    // place). dataDir holds the relay's store.
    WatchRelay(BinaryMessenger* hostMessenger, BinaryMessenger* appMessenger, QString dataDir, QString socketName,
               QObject* parent = nullptr);
    ~WatchRelay() override;

    bool start();
    watchsession::SessionServer& server() { return _server; }

    // A name the watch may send: watch_ then [a-z0-9_], at most 40 characters.
    static bool isValidEventName(const QString& name);

    std::optional<int> designIndex() const { return _designIndex; }
    bool wasDelivered(const QString& name) const { return _delivered.contains(name); }
    int deliveredCount() const { return int(_delivered.size()); }
    // Writes a batched change now (also done on destruction).
    void flush();
    QStringList pendingEvents() const { return _pending; }
    bool appRunning() const { return _appRunning; }
    // Pulls the watch's list ("getAllEvents"); finishes when the watch answered
    // or gave up, the store then holding what was new.
    Task<void> pullWatchEvents();
    // The answer of getAllEventsFromAppGroup: the store's names, handed over
    // once and cleared.
    Task<QStringList> takeEventsForApp();

private:
    Task<MethodResult> handleCall(MethodCall call);
    void handleWatchMessage(const QCborMap& body, watchsession::SessionEndpoint::ReplyHandler reply);
    Task<void> answerCurrentCompass(watchsession::SessionEndpoint::ReplyHandler reply);
    Task<void> deliverWatchEvent(QString name, watchsession::SessionEndpoint::ReplyHandler reply);
    void storeNames(const QStringList& names);
    void markDelivered(const QString& name);
    void trimDelivered();
    void scheduleSave();
    void checkAppRunning();
    void sendReachable();
    void load();
    void save();
    QString storePath() const;

    BinaryMessenger* _hostMessenger;
    BinaryMessenger* _appMessenger;
    MethodChannel _channel;
    QString _dataDir;
    watchsession::SessionServer _server;
    Timer _appCheck;
    bool _appRunning = false;
    std::optional<int> _designIndex;
    QStringList _pending;   // to hand to the app library, in arrival order
    QSet<QString> _pendingSet;
    struct Delivered {
        qint64 atMs = 0; // UTC
        quint64 seq = 0; // order of delivery among names of the same millisecond
        bool operator<(const Delivered& o) const { return atMs != o.atMs ? atMs < o.atMs : seq < o.seq; }
    };
    QHash<QString, Delivered> _delivered; // already reached the app library
    quint64 _deliveredSeq = 0;
    Timer _saveTimer;
    log::RepeatedLine _refusedLog{log::Level::Console}; // a broken watch may send nothing else
};

} // namespace zenvoro::host
