#include "host/watch_relay.h"
#include "host/analytics_queue.h"
#include "host/sim_map_view.h"
#include "host/events_log.h"
#include "runtime/log.h"
#include "runtime/numbers.h"
#include "runtime/private_files.h"
#include "runtime/peer_text.h"

#include <QCborArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <unistd.h>
#include <utility>

namespace zenvoro::host {

namespace {
const QString kTag = QStringLiteral("[WatchRelay] ");
const QString kRequest = QStringLiteral("request");
const QString kWatchEvent = QStringLiteral("watchEvent");
const QString kAllWatchEvents = QStringLiteral("allWatchEvents");
const QString kSelectedCompass = QStringLiteral("selectedCompass");
// Journal records: one JSON object a line, the first {"gen": n} naming the
// store file it follows.
const QString kGen = QStringLiteral("gen");
const QString kDesign = QStringLiteral("design");
const QString kPending = QStringLiteral("pending");     // names now waiting
const QString kHanded = QStringLiteral("handed");       // names being handed over, with "at" and "queue"
const QString kReturned = QStringLiteral("returned");   // names the app refused: waiting again
const QString kDelivered = QStringLiteral("delivered"); // names delivered once more, with "at" (read only: older journals)
const QString kAt = QStringLiteral("at");
const QString kQueue = QStringLiteral("queue");

bool isDesign(qint64 v) { return v >= 0 && v <= 8; }
} // namespace

WatchRelay::WatchRelay(BinaryMessenger* hostMessenger, BinaryMessenger* appMessenger, QString dataDir, QString socketName,
                       const AnalyticsQueue* appQueue, QObject* parent)
    : QObject(parent), _hostMessenger(hostMessenger), _appMessenger(appMessenger), _channel(hostMessenger, kChannel),
      _dataDir(std::move(dataDir)), _server(socketName.isEmpty() ? watchsession::kDefaultSocketName : socketName),
      _appQueue(appQueue)
{
    load();
    _server.endpoint().setMessageHandler(
        [this](const QCborMap& body, watchsession::SessionEndpoint::ReplyHandler reply) { handleWatchMessage(body, std::move(reply)); });
    connect(&_server, &watchsession::SessionServer::peerConnected, this, [this] {
        _connectedLog.write(kTag + QStringLiteral("watch connected"));
        checkAppRunning();
        sendReachable();
        detach(pullWatchEvents(), QStringLiteral("watch relay pull"));
    });
}

WatchRelay::~WatchRelay()
{
    // The app's queue may be gone by now (the platform drops its simulations
    // in the order it made them): the app has counted what it was handed.
    if (_journalRecords > 0)
        compact(false);
    if (_hostMessenger)
        _channel.setMethodCallHandler(nullptr);
}

bool WatchRelay::start()
{
    _channel.setMethodCallHandler([this](const MethodCall& call) { return handleCall(call); });
    _appCheck.startPeriodic(kAppCheckMs, [this] { checkAppRunning(); });
    checkAppRunning();
    return _server.listen();
}

bool WatchRelay::isValidEventName(const QString& name)
{
    // Anchored on the whole text: "$" alone would also match before a final newline.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("watch_[a-z0-9_]+")));
    return name.size() <= kMaxEventNameLength && re.match(name).hasMatch();
}

void WatchRelay::checkAppRunning()
{
    const bool running = _appRunning || (_appMessenger && _appMessenger->hasHandler(kChannel));
    if (running)
        _appCheck.cancel(); // the library keeps its handler for the rest of the run
    if (running == _appRunning)
        return;
    _appRunning = running;
    sendReachable();
}

void WatchRelay::sendReachable()
{
    if (_server.endpoint().isConnected())
        _server.endpoint().sendState(_appRunning);
}

// --- the app library's calls ----------------------------------------------

Task<MethodResult> WatchRelay::handleCall(MethodCall call)
{
    co_await bindTo(this);
    if (call.method == QLatin1String("updateCompass")) {
        if (!call.arguments.isInteger() || !isDesign(call.arguments.toInteger()))
            co_return MethodResult::error(QStringLiteral("invalid_argument"), QStringLiteral("a design index 0..8 is expected"));
        // A call from the library proves it runs even before its handler is seen.
        _appRunning = true;
        _appCheck.cancel();
        _designIndex = int(call.arguments.toInteger());
        append(QJsonObject{{kDesign, *_designIndex}});
        auto& ep = _server.endpoint();
        if (ep.isConnected()) {
            sendReachable();
            QCborMap msg;
            msg.insert(QStringLiteral("compassChanged"), _designIndex.value());
            ep.sendMessage(msg, nullptr, [](const QString& code) {
                log::d(kTag + QStringLiteral("compassChanged not answered: ") + log::peerText(code));
            });
        }
        co_return MethodResult::success();
    }
    if (call.method == QLatin1String("getAllEventsFromAppGroup")) {
        const Task<QStringList> taking = takeEventsForApp();
        const QStringList names = co_await taking;
        co_return MethodResult::success(QCborArray::fromStringList(names));
    }
    // The map style goes to the host's map views; the host has no theme of its own.
    if (call.method == QLatin1String("forceMapStyle")) {
        SimMapStyle::instance().setDark(call.arguments.toString() == QLatin1String("dark"));
        co_return MethodResult::success();
    }
    if (call.method == QLatin1String("setNativeTheme"))
        co_return MethodResult::success();
    co_return MethodResult::notImplemented();
}

Task<void> WatchRelay::pullWatchEvents()
{
    co_await bindTo(this);
    auto& ep = _server.endpoint();
    if (!ep.isConnected())
        co_return;
    QCborMap msg;
    msg.insert(kRequest, QStringLiteral("getAllEvents"));
    try {
        // The watch sends its list before it replies, so the store is filled
        // by the time the reply arrives.
        // Temporaries inside a co_await expression are kept out on purpose:
        // this compiler destroys some of them twice.
        const Task<QCborMap> asked = ep.request(msg);
        const Task<QCborMap> bounded = timeout(asked, kPullTimeoutMs);
        const QCborMap reply = co_await bounded;
        const auto count = numbers::toInt64(reply.value(QStringLiteral("eventCount")));
        log::d(kTag + (count ? QStringLiteral("watch holds %1 events").arg(*count) : QStringLiteral("watch sent no event count")));
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        log::d(kTag + QStringLiteral("the watch did not answer getAllEvents: ") +
               log::peerText(describeException(std::current_exception())));
    }
}

Task<QStringList> WatchRelay::takeEventsForApp()
{
    co_await bindTo(this);
    const Task<void> pulling = pullWatchEvents();
    co_await pulling;
    const QStringList out = _pending;
    if (out.isEmpty())
        co_return out;
    for (const QString& n : out)
        markDelivered(n);
    _pending.clear();
    _pendingSet.clear();
    // On disk before the library has them: the library counts them as the
    // reply reaches it.
    recordHandOver(out);
    co_return out;
}

// --- the watch's messages -------------------------------------------------

void WatchRelay::handleWatchMessage(const QCborMap& body, watchsession::SessionEndpoint::ReplyHandler reply)
{
    const QCborValue request = body.value(kRequest);
    if (request.isString() && request.toString() == QLatin1String("getCurrentCompass")) {
        detach(answerCurrentCompass(std::move(reply)), QStringLiteral("watch relay getCurrentCompass"));
        return;
    }
    const QCborValue event = body.value(kWatchEvent);
    if (event.isString()) {
        const QString name = event.toString();
        if (!isValidEventName(name)) {
            reply(QCborMap());
            _refusedLog.write(kTag + QStringLiteral("refused an event name from the watch"));
            return;
        }
        // Answered once the name is recorded and handed over: what the watch
        // sees acknowledged is saved. The names that arrive together (one
        // read from the socket) are recorded together.
        _arrived.append({name, std::move(reply)});
        if (!_deliveryPosted) {
            _deliveryPosted = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    _deliveryPosted = false;
                    deliverArrived();
                },
                Qt::QueuedConnection);
        }
        return;
    }
    // Whatever came before this message is taken first, in the order it came.
    deliverArrived();
    const QCborValue all = body.value(kAllWatchEvents);
    if (all.isArray()) {
        QStringList names;
        int refused = 0;
        for (const QCborValue& v : all.toArray()) {
            if (v.isString() && isValidEventName(v.toString()))
                names << v.toString();
            else
                ++refused;
        }
        if (refused)
            _refusedLog.write(kTag + QStringLiteral("refused %1 event names from the watch").arg(refused));
        // Names the full store could not take are not acknowledged: the
        // watch still holds them and sends them again.
        reply(storeNames(names) == 0 ? QCborMap() : watchsession::SessionEndpoint::failure(watchsession::kNotKept));
        return;
    }
    reply(QCborMap());
}

Task<void> WatchRelay::answerCurrentCompass(watchsession::SessionEndpoint::ReplyHandler reply)
{
    co_await bindTo(this);
    std::optional<int> design;
    const QString method = QStringLiteral("getInitialCompass");
    const QCborValue noArguments;
    const Task<MethodResult> asking = _channel.invokeMethod(method, noArguments);
    const MethodResult r = co_await asking;
    if (r.isSuccess() && r.value.isInteger() && isDesign(r.value.toInteger()))
        design = int(r.value.toInteger());
    else
        design = _designIndex;
    QCborMap answer;
    if (design)
        answer.insert(kSelectedCompass, qint64(*design));
    reply(answer);
}

void WatchRelay::deliverArrived()
{
    if (!_arrived.isEmpty())
        detach(deliverWatchEvents(std::exchange(_arrived, {})), QStringLiteral("watch relay events"));
}

Task<void> WatchRelay::deliverWatchEvents(QList<Arrived> arrived)
{
    co_await bindTo(this);
    // New names are recorded, on disk, right before they are handed over,
    // with where the app's queue stands: after a crash that queue tells
    // whether the app counted them. A name delivered before (the watch
    // logged it again) is handed over again but never taken from the
    // watch's list again: a kill can neither lose it nor count it twice.
    QStringList fresh;
    QList<bool> isNew;
    for (const Arrived& a : arrived) {
        EventsLog::instance().write(QStringLiteral("watch_event"), {{QStringLiteral("name"), a.name}});
        isNew << (!_delivered.contains(a.name) && !fresh.contains(a.name));
        if (isNew.last()) {
            fresh << a.name;
            markDelivered(a.name);
            if (_pendingSet.remove(a.name))
                _pending.removeAll(a.name);
        }
    }
    if (!fresh.isEmpty())
        recordHandOver(fresh);
    for (qsizetype i = 0; i < arrived.size(); ++i) {
        const QString& name = arrived[i].name;
        const QString method = QStringLiteral("watchEventReceived");
        const QCborValue argument(name);
        const Task<MethodResult> delivering = _channel.invokeMethod(method, argument);
        const MethodResult r = co_await delivering;
        // A name delivered before keeps its place among the remembered ones:
        // the watch sends names in the order it first logged them, and that
        // order says which of them it can still send again.
        bool kept = r.isSuccess();
        if (!kept) {
            // Kept for the next pull by the app library.
            if (isNew[i]) {
                _delivered.remove(name);
                for (HandOver& h : _unconfirmed)
                    h.names.removeAll(name);
                append(QJsonObject{{kReturned, QJsonArray{name}}});
            }
            kept = storeNames({name}) == 0 && _pendingSet.contains(name);
        }
        // What reached neither the app nor the store is not acknowledged: the
        // watch keeps it in its list for the next pull.
        arrived[i].reply(kept ? QCborMap() : watchsession::SessionEndpoint::failure(watchsession::kNotKept));
    }
}

int WatchRelay::storeNames(const QStringList& names, Record record)
{
    QStringList added;
    int dropped = 0;
    for (const QString& n : names) {
        if (_delivered.contains(n) || _pendingSet.contains(n))
            continue;
        if (_pending.size() >= kMaxStoredNames) {
            ++dropped;
            continue;
        }
        _pending.append(n);
        _pendingSet.insert(n);
        added << n;
    }
    if (dropped)
        _storeFullLog.write(kTag + QStringLiteral("watch event store full; newer names dropped"));
    if (record == Record::yes && !added.isEmpty())
        append(QJsonObject{{kPending, QJsonArray::fromStringList(added)}});
    return dropped;
}

void WatchRelay::markDelivered(const QString& name, std::optional<qint64> atMs)
{
    if (_delivered.contains(name))
        return;
    _delivered.insert(name, Delivered{atMs.value_or(Clock::instance().nowUtc().toMSecsSinceEpoch()), ++_deliveredSeq});
    trimDelivered();
}

void WatchRelay::trimDelivered()
{
    if (_delivered.size() <= kMaxDeliveredNames)
        return;
    // Over the cap: forget the names that came first, down to what the watch
    // may still send again plus what may wait to be handed over.
    QList<std::pair<Delivered, QString>> byAge;
    byAge.reserve(_delivered.size());
    for (auto it = _delivered.cbegin(); it != _delivered.cend(); ++it)
        byAge.append({it.value(), it.key()});
    std::sort(byAge.begin(), byAge.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const qsizetype drop = _delivered.size() - kMinDeliveredNames;
    for (qsizetype i = 0; i < drop && i < byAge.size(); ++i)
        _delivered.remove(byAge[i].second);
}

void WatchRelay::recordHandOver(const QStringList& names)
{
    // Folded first, never between this record and the hand-over it guards.
    compactIfLarge();
    HandOver h{names, _appQueue ? std::optional<qint64>(_appQueue->end()) : std::nullopt,
               Clock::instance().nowUtc().toMSecsSinceEpoch()};
    append(handOverRecord(h), true);
    if (_appQueue)
        _unconfirmed.append(std::move(h));
}

QJsonObject WatchRelay::handOverRecord(const HandOver& h) const
{
    QJsonObject record{{kHanded, QJsonArray::fromStringList(h.names)}, {kAt, double(h.atMs)}};
    if (h.queue)
        record.insert(kQueue, double(*h.queue));
    return record;
}

QList<WatchRelay::HandOver> WatchRelay::uncounted(const QList<HandOver>& handOvers) const
{
    QList<HandOver> out;
    if (!_appQueue)
        return out;
    std::optional<qint64> from;
    for (const HandOver& h : handOvers)
        if (h.queue)
            from = std::min(*h.queue, from.value_or(*h.queue));
    const std::optional<QStringList> counted = from ? _appQueue->namesFrom(*from) : std::nullopt;
    if (!counted)
        return out;
    for (const HandOver& h : handOvers) {
        if (!h.queue)
            continue;
        const QStringList after = counted->mid(qsizetype(*h.queue - *from));
        HandOver missing{{}, h.queue, h.atMs};
        for (const QString& n : h.names)
            if (!after.contains(n))
                missing.names << n;
        if (!missing.names.isEmpty())
            out.append(std::move(missing));
    }
    return out;
}

void WatchRelay::flush()
{
    if (_journalRecords > 0)
        compact();
}

// --- the store --------------------------------------------------------------

QString WatchRelay::storePath() const { return _dataDir + QStringLiteral("/watch_relay.json"); }
QString WatchRelay::journalPath() const { return _dataDir + QStringLiteral("/watch_relay.journal"); }

void WatchRelay::load()
{
    if (_dataDir.isEmpty())
        return;
    const QString path = storePath();
    privatefiles::restrictFile(path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        loadJournal(false);
        return;
    }
    const QByteArray bytes = f.readAll();
    f.close();
    _storeBytes = bytes.size();
    const qint64 now = Clock::instance().nowUtc().toMSecsSinceEpoch();
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        // What the broken file still shows: names in its pending list stay
        // pending, any other name left readable in it counts as delivered
        // (never delivered twice). The file is kept aside.
        const QString text = QString::fromUtf8(bytes);
        const qsizetype pendingFrom = text.indexOf(QStringLiteral("\"pendingEvents\""));
        const qsizetype pendingEnd = pendingFrom < 0 ? -1 : text.indexOf(QLatin1Char(']'), pendingFrom);
        static const QRegularExpression names(QStringLiteral("\"(watch_[a-z0-9_]+)\""));
        QStringList pending;
        for (auto it = names.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString n = m.captured(1);
            if (!isValidEventName(n))
                continue;
            if (pendingFrom >= 0 && m.capturedStart() > pendingFrom && (pendingEnd < 0 || m.capturedStart() < pendingEnd))
                pending << n;
            else
                markDelivered(n);
        }
        storeNames(pending, Record::no);
        const QString aside = path + QStringLiteral(".corrupt-") + QString::number(now);
        const bool moved = QFile::rename(path, aside);
        log::console(kTag + QStringLiteral("the watch event store could not be read (%1); %2; %3 names in it count as "
                                           "delivered, %4 stay pending")
                                .arg(err.error != QJsonParseError::NoError ? err.errorString() : QStringLiteral("not an object"),
                                     moved ? QStringLiteral("moved aside to ") + QFileInfo(aside).fileName()
                                           : QStringLiteral("it could not be moved aside"))
                                .arg(_delivered.size())
                                .arg(_pending.size()));
        loadJournal(true);
        return;
    }
    const QJsonObject o = doc.object();
    // Absent in files written before the journal: none follows them.
    _generation = numbers::toInt64(o.value(QStringLiteral("journal")).toDouble(0)).value_or(0);
    const QJsonValue design = o.value(QStringLiteral("designIndex"));
    if (design.isDouble() && isDesign(design.toInt(-1)))
        _designIndex = design.toInt();
    // In the order they came (the file keeps it), whatever their age: the
    // watch may send any of them again.
    for (const QJsonValue& v : o.value(QStringLiteral("deliveredEvents")).toArray()) {
        // {"name", "at"}; a plain name (older files) counts as delivered now.
        const QString n = v.isObject() ? v.toObject().value(QStringLiteral("name")).toString() : v.toString();
        const double at = v.isObject() ? v.toObject().value(QStringLiteral("at")).toDouble(double(now)) : double(now);
        const auto atMs = numbers::toInt64(at);
        if (!isValidEventName(n) || _delivered.contains(n))
            continue;
        _delivered.insert(n, Delivered{atMs.value_or(now), ++_deliveredSeq});
    }
    trimDelivered();
    // Held to the store's bound as names from the watch are.
    QStringList pending;
    for (const QJsonValue& v : o.value(QStringLiteral("pendingEvents")).toArray())
        if (isValidEventName(v.toString()))
            pending << v.toString();
    storeNames(pending, Record::no);
    loadJournal(false);
}

// Replays the journal that follows the store file (one left from before the
// file was last rewritten is already in it). Names handed over without the
// app's queue showing them afterwards were never counted: they wait again.
void WatchRelay::loadJournal(bool storeUnreadable)
{
    QFile f(journalPath());
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly)) {
        privatefiles::restrictFile(journalPath());
        bytes = f.readAll();
        f.close();
    }
    const QList<QByteArray> lines = bytes.split('\n');
    const QJsonObject first = QJsonDocument::fromJson(lines.first()).object();
    const bool follows = first.value(kGen).isDouble() && (storeUnreadable || qint64(first.value(kGen).toDouble()) == _generation);
    QList<HandOver> handOvers;
    qint64 records = 0;
    const qint64 now = Clock::instance().nowUtc().toMSecsSinceEpoch();
    auto validNames = [](const QJsonValue& v) {
        QStringList out;
        for (const QJsonValue& n : v.toArray())
            if (isValidEventName(n.toString()))
                out << n.toString();
        return out;
    };
    auto atOf = [now](const QJsonObject& r) {
        return std::min(numbers::toInt64(r.value(kAt).toDouble(double(now))).value_or(now), now);
    };
    for (qsizetype i = 1; follows && i < lines.size(); ++i) {
        // A line cut short by a kill reads as nothing.
        const QJsonObject r = QJsonDocument::fromJson(lines[i]).object();
        if (r.isEmpty())
            continue;
        ++records;
        if (r.contains(kDesign) && isDesign(r.value(kDesign).toInt(-1))) {
            _designIndex = r.value(kDesign).toInt();
        } else if (r.contains(kPending)) {
            storeNames(validNames(r.value(kPending)), Record::no);
        } else if (r.contains(kHanded)) {
            const QStringList names = validNames(r.value(kHanded));
            for (const QString& n : names) {
                markDelivered(n, atOf(r));
                if (_pendingSet.remove(n))
                    _pending.removeAll(n);
            }
            const QJsonValue queue = r.value(kQueue);
            handOvers.append({names, queue.isDouble() ? numbers::toInt64(queue.toDouble()) : std::nullopt, atOf(r)});
        } else if (r.contains(kReturned)) {
            const QStringList names = validNames(r.value(kReturned));
            for (const QString& n : names)
                _delivered.remove(n);
            storeNames(names, Record::no);
        } else if (r.contains(kDelivered)) {
            for (const QString& n : validNames(r.value(kDelivered)))
                markDelivered(n, atOf(r));
        }
    }

    QStringList notCounted;
    for (const HandOver& h : uncounted(handOvers))
        for (const QString& n : h.names)
            if (_delivered.remove(n))
                notCounted << n;
    storeNames(notCounted, Record::no);
    if (!notCounted.isEmpty())
        log::console(kTag + QStringLiteral("%1 names handed to the app when the host stopped had not reached it; they "
                                           "wait to be handed over again")
                                .arg(notCounted.size()));

    _journalFollows = follows;
    _journalRecords = follows ? records : 0;
    _journalBytes = follows ? bytes.size() : 0;
    _journalNeedsNewline = follows && !bytes.isEmpty() && !bytes.endsWith('\n');
    // A fresh start from what was found: a journal left over, a damaged
    // file or names that wait again are written down before anything else.
    const bool stale = !bytes.isEmpty() && !follows;
    if (stale || !notCounted.isEmpty() || (storeUnreadable && (!bytes.isEmpty() || !_delivered.isEmpty() || !_pending.isEmpty())))
        compact();
}

bool WatchRelay::openJournal()
{
    if (_journal.isOpen())
        return true;
    privatefiles::ensurePrivateDir(_dataDir);
    _journal.setFileName(journalPath());
    // A journal that does not follow the store file is started afresh.
    if (!_journal.open(QIODevice::WriteOnly | (_journalFollows ? QIODevice::Append : QIODevice::Truncate)))
        return false;
    privatefiles::restrictFile(journalPath());
    if (!_journalFollows || _journal.size() == 0) {
        const QByteArray head = QJsonDocument(QJsonObject{{kGen, double(_generation)}}).toJson(QJsonDocument::Compact) + '\n';
        if (_journal.write(head) != head.size() || !_journal.flush()) {
            _journal.close();
            return false;
        }
        _journalBytes = head.size();
        _journalRecords = 0;
        _bytesWritten += head.size();
        _journalNeedsNewline = false;
        _journalFollows = true;
    }
    return true;
}

void WatchRelay::append(const QJsonObject& record, bool synced)
{
    if (_dataDir.isEmpty())
        return;
    if (!openJournal()) {
        log::console(kTag + QStringLiteral("cannot write the watch event store"));
        return;
    }
    const QByteArray line = (_journalNeedsNewline ? QByteArray("\n") : QByteArray())
                            + QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
    // One write: a kill leaves the line whole or cut short, never half of
    // one and half of another.
    if (_journal.write(line) != line.size() || !_journal.flush() || (synced && ::fdatasync(_journal.handle()) != 0)) {
        log::console(kTag + QStringLiteral("cannot write the watch event store"));
        return;
    }
    _journalNeedsNewline = false;
    _journalBytes += line.size();
    _bytesWritten += line.size();
    ++_journalRecords;
    if (!synced)
        compactIfLarge();
}

void WatchRelay::compactIfLarge()
{
    if (_journalBytes > std::max(kMinJournalBytes, _storeBytes))
        compact();
}

void WatchRelay::compact(bool checkQueue)
{
    if (_dataDir.isEmpty())
        return;
    privatefiles::ensurePrivateDir(_dataDir);
    // Hand-overs the app has not counted yet (it may count them a moment
    // later) are carried over into the next journal, once: what it has still
    // not counted by the next fold it never will (its analytics failing).
    const QList<HandOver> open = checkQueue ? uncounted(_unconfirmed) : QList<HandOver>();
    QList<std::pair<Delivered, QString>> byAge;
    byAge.reserve(_delivered.size());
    for (auto it = _delivered.cbegin(); it != _delivered.cend(); ++it)
        byAge.append({it.value(), it.key()});
    std::sort(byAge.begin(), byAge.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QJsonObject o;
    if (_designIndex)
        o.insert(QStringLiteral("designIndex"), *_designIndex);
    o.insert(QStringLiteral("pendingEvents"), QJsonArray::fromStringList(_pending));
    QJsonArray delivered;
    for (const auto& [d, name] : byAge)
        delivered.append(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("at"), double(d.atMs)}});
    o.insert(QStringLiteral("deliveredEvents"), delivered);
    o.insert(QStringLiteral("journal"), double(_generation + 1));
    const QByteArray bytes = QJsonDocument(o).toJson(QJsonDocument::Compact);
    const QString path = storePath();
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) < 0 || !f.commit()) {
        // The journal goes on growing; the next fold tries again.
        log::console(kTag + QStringLiteral("cannot write the watch event store"));
        return;
    }
    privatefiles::restrictFile(path);
    _bytesWritten += bytes.size();
    _storeBytes = bytes.size();
    // The file now holds what the journal said: a journal of the new
    // generation starts. Killed before it does, the old one reads as stale.
    ++_generation;
    _journal.close();
    _journalFollows = false;
    QFile::remove(journalPath());
    _journalBytes = 0;
    _journalRecords = 0;
    _journalNeedsNewline = false;
    _unconfirmed.clear();
    for (const HandOver& h : open)
        append(handOverRecord(h), true);
}

} // namespace zenvoro::host
