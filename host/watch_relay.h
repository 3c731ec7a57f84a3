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
//   hands over once. Names already handed over are remembered, so neither a
//   restart nor the watch re-sending its list delivers them again.
// - Exactly once across a kill: before names are handed over, a record of
//   them goes to disk (synced) with the position the app's analytics queue
//   (host/analytics_queue.h) has reached. The app counts what it is handed
//   in that queue, in the same call. After a crash the relay reads the queue
//   from that position: a name found there was counted, one not found was
//   not and waits to be handed over again (the watch still holds it and
//   re-sends it). A `watchEvent` is answered only after its hand-over; the
//   names that arrive together share one record.
// - The store is the file watch_relay.json and a journal beside it: each
//   change is one line appended to the journal, and the journal is folded
//   into the file (rewritten whole) only once it has grown past the file's
//   size, so what is written grows with what is new.
// - A name is remembered as long as the watch may send it again: the watch
//   never drops a name and re-sends its newest kWatchResendNames at every
//   pull, so age is no reason to forget one. What is remembered is bounded by
//   count only, the names that came first going first, and never falls below
//   what the watch re-sends plus what waits to be handed over: a whole
//   backlog handed over at once cannot push out the names delivered before it.
// - A name from the watch that can be neither handed over nor kept (the
//   store of waiting names is full) is not acknowledged: the watch keeps it
//   and its next list brings it again.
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
#include <QFile>
#include <QJsonObject>
#include <QObject>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <optional>

namespace zenvoro::host {

class AnalyticsQueue;

class WatchRelay : public QObject {
    Q_OBJECT
public:
    static inline const QString kChannel = QStringLiteral("com.vellumar.zenvoro/compass");
    static constexpr int kMaxEventNameLength = 40;
    static constexpr int kMaxStoredNames = 2000;
    static constexpr qint64 kPullTimeoutMs = 2000;
    static constexpr qint64 kAppCheckMs = 500;
    // The most names the watch sends again at a pull (the newest of its list).
    static constexpr int kWatchResendNames = 1000;
    // Delivered names are let go, the earliest first, once there are more than
    // kMaxDeliveredNames; kMinDeliveredNames stay (a tenth is let go at once,
    // so the sort is not paid for every name).
    static constexpr int kMinDeliveredNames = kWatchResendNames + kMaxStoredNames;
    static constexpr int kMaxDeliveredNames = kMinDeliveredNames + kMinDeliveredNames / 10;
    // The journal is folded into the store file once it is larger than the
    // file and than this.
    static constexpr qint64 kMinJournalBytes = 64 * 1024;

    // hostMessenger: the host's end of the app library's channels;
    // appMessenger: the library's end (only asked whether its handler is in
    // place). dataDir holds the relay's store. appQueue: where the app counts
    // the names it is handed (none: a name handed over counts as delivered).
    WatchRelay(BinaryMessenger* hostMessenger, BinaryMessenger* appMessenger, QString dataDir, QString socketName,
               const AnalyticsQueue* appQueue = nullptr, QObject* parent = nullptr);
    ~WatchRelay() override;

    bool start();
    watchsession::SessionServer& server() { return _server; }

    // A name the watch may send: watch_ then [a-z0-9_], at most 40 characters.
    static bool isValidEventName(const QString& name);

    std::optional<int> designIndex() const { return _designIndex; }
    bool wasDelivered(const QString& name) const { return _delivered.contains(name); }
    int deliveredCount() const { return int(_delivered.size()); }
    // Folds the journal into the store file now (also done on destruction).
    void flush();
    // Bytes written to the store file and the journal since construction.
    qint64 bytesWritten() const { return _bytesWritten; }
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
    struct Arrived {
        QString name;
        watchsession::SessionEndpoint::ReplyHandler reply;
    };
    void deliverArrived();
    Task<void> deliverWatchEvents(QList<Arrived> arrived);
    enum class Record { yes, no };
    // Adds the names not delivered and not waiting yet; returns how many of
    // those found the store full.
    int storeNames(const QStringList& names, Record record = Record::yes);
    // Remembers a name as delivered; one remembered already keeps its place.
    void markDelivered(const QString& name, std::optional<qint64> atMs = std::nullopt);
    void trimDelivered();
    void recordHandOver(const QStringList& names);
    void checkAppRunning();
    void sendReachable();
    void load();
    void loadJournal(bool storeUnreadable);
    // A line in the journal; `synced` when it must be on disk before what
    // follows happens.
    void append(const QJsonObject& record, bool synced = false);
    bool openJournal();
    void compactIfLarge();
    void compact(bool checkQueue = true);
    // A record of names handed to the app, with where its queue stood.
    struct HandOver {
        QStringList names;
        std::optional<qint64> queue;
        qint64 atMs = 0;
    };
    // Of these hand-overs, the names the app's queue does not show after
    // their position: never counted. None without a queue, or with one that
    // no longer reaches back that far (they count as delivered).
    QList<HandOver> uncounted(const QList<HandOver>& handOvers) const;
    QJsonObject handOverRecord(const HandOver& h) const;
    QString storePath() const;
    QString journalPath() const;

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
        qint64 atMs = 0; // UTC, as the device clock said; kept in the store file only
        quint64 seq = 0; // order of first delivery: the device clock may jump either way
        bool operator<(const Delivered& o) const { return seq < o.seq; }
    };
    QHash<QString, Delivered> _delivered; // already reached the app library
    quint64 _deliveredSeq = 0;
    const AnalyticsQueue* _appQueue;
    QList<HandOver> _unconfirmed; // since the journal began: checked when it is folded
    QList<Arrived> _arrived;      // watchEvent names not yet recorded
    bool _deliveryPosted = false;
    QFile _journal;
    qint64 _generation = 0;    // of the store file, which the journal follows
    qint64 _storeBytes = 0;    // size of the store file last written or read
    qint64 _journalBytes = 0;  // size of the journal
    qint64 _journalRecords = 0; // records in it past its first line
    bool _journalNeedsNewline = false; // its last line was cut short by a kill
    bool _journalFollows = false;      // the journal on disk follows the store file
    qint64 _bytesWritten = 0;
    // A broken watch may send nothing else; any peer of the user may connect
    // again and again, or send more names than the store takes.
    log::RepeatedLine _refusedLog{log::Level::Console};
    log::RepeatedLine _connectedLog{log::Level::Developer};
    log::RepeatedLine _storeFullLog{log::Level::Console};
};

} // namespace zenvoro::host
