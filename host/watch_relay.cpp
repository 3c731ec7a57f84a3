#include "host/watch_relay.h"
#include "host/sim_map_view.h"
#include "host/events_log.h"
#include "runtime/log.h"
#include "runtime/numbers.h"
#include "runtime/private_files.h"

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

namespace zenvoro::host {

namespace {
const QString kTag = QStringLiteral("[WatchRelay] ");
const QString kRequest = QStringLiteral("request");
const QString kWatchEvent = QStringLiteral("watchEvent");
const QString kAllWatchEvents = QStringLiteral("allWatchEvents");
const QString kSelectedCompass = QStringLiteral("selectedCompass");

bool isDesign(qint64 v) { return v >= 0 && v <= 8; }
} // namespace

WatchRelay::WatchRelay(BinaryMessenger* hostMessenger, BinaryMessenger* appMessenger, QString dataDir, QString socketName,
                       QObject* parent)
    : QObject(parent), _hostMessenger(hostMessenger), _appMessenger(appMessenger), _channel(hostMessenger, kChannel),
      _dataDir(std::move(dataDir)), _server(socketName.isEmpty() ? watchsession::kDefaultSocketName : socketName)
{
    load();
    _server.endpoint().setMessageHandler(
        [this](const QCborMap& body, watchsession::SessionEndpoint::ReplyHandler reply) { handleWatchMessage(body, std::move(reply)); });
    connect(&_server, &watchsession::SessionServer::peerConnected, this, [this] {
        log::d(kTag + QStringLiteral("watch connected"));
        checkAppRunning();
        sendReachable();
        detach(pullWatchEvents(), QStringLiteral("watch relay pull"));
    });
}

WatchRelay::~WatchRelay()
{
    flush();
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
        scheduleSave();
        auto& ep = _server.endpoint();
        if (ep.isConnected()) {
            sendReachable();
            QCborMap msg;
            msg.insert(QStringLiteral("compassChanged"), _designIndex.value());
            ep.sendMessage(msg, nullptr, [](const QString& code) {
                log::d(kTag + QStringLiteral("compassChanged not answered: ") + code);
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
        log::d(kTag + QStringLiteral("the watch did not answer getAllEvents: ") + describeException(std::current_exception()));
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
    // On disk before the library has them (see deliverWatchEvent).
    save();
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
        // Answered once the name is handed over and recorded: what the watch
        // sees acknowledged is saved.
        detach(deliverWatchEvent(name, std::move(reply)), QStringLiteral("watch relay event"));
        return;
    }
    const QCborValue all = body.value(kAllWatchEvents);
    if (all.isArray()) {
        reply(QCborMap());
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
        storeNames(names);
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

Task<void> WatchRelay::deliverWatchEvent(QString name, watchsession::SessionEndpoint::ReplyHandler reply)
{
    co_await bindTo(this);
    EventsLog::instance().write(QStringLiteral("watch_event"), {{QStringLiteral("name"), name}});
    // A name is recorded as delivered, on disk, right before it is handed
    // over, never a moment after: a host killed after the hand-over would
    // otherwise meet the name again in the watch's re-sent list and deliver
    // it twice.
    const bool isNew = !_delivered.contains(name);
    if (isNew) {
        markDelivered(name);
        if (_pendingSet.remove(name))
            _pending.removeAll(name);
        save();
    }
    const QString method = QStringLiteral("watchEventReceived");
    const QCborValue argument(name);
    const Task<MethodResult> delivering = _channel.invokeMethod(method, argument);
    const MethodResult r = co_await delivering;
    if (r.isSuccess()) {
        if (!isNew) {
            markDelivered(name); // delivered again: remembered from now
            scheduleSave();
        }
    } else {
        // Kept for the next pull by the app library.
        if (isNew)
            _delivered.remove(name);
        storeNames({name});
        save();
    }
    reply(QCborMap());
}

void WatchRelay::storeNames(const QStringList& names)
{
    bool changedStore = false;
    for (const QString& n : names) {
        if (_delivered.contains(n) || _pendingSet.contains(n))
            continue;
        if (_pending.size() >= kMaxStoredNames) {
            log::console(kTag + QStringLiteral("watch event store full; newer names dropped"));
            break;
        }
        _pending.append(n);
        _pendingSet.insert(n);
        changedStore = true;
    }
    if (changedStore)
        scheduleSave();
}

void WatchRelay::markDelivered(const QString& name)
{
    _delivered.insert(name, Delivered{Clock::instance().nowUtc().toMSecsSinceEpoch(), ++_deliveredSeq});
    trimDelivered();
}

void WatchRelay::trimDelivered()
{
    if (_delivered.size() <= kMaxDeliveredNames)
        return;
    // Over the cap: forget the names delivered longest ago (a tenth at once,
    // so the sort is not paid for every name).
    QList<std::pair<Delivered, QString>> byAge;
    byAge.reserve(_delivered.size());
    for (auto it = _delivered.cbegin(); it != _delivered.cend(); ++it)
        byAge.append({it.value(), it.key()});
    std::sort(byAge.begin(), byAge.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const qsizetype drop = _delivered.size() - kMaxDeliveredNames + kMaxDeliveredNames / 10;
    for (qsizetype i = 0; i < drop && i < byAge.size(); ++i)
        _delivered.remove(byAge[i].second);
}

void WatchRelay::scheduleSave()
{
    if (_dataDir.isEmpty() || _saveTimer.isActive())
        return;
    _saveTimer.start(kSaveDelayMs, [this] { save(); });
}

void WatchRelay::flush()
{
    if (!_saveTimer.isActive())
        return;
    _saveTimer.cancel();
    save();
}

// --- the store --------------------------------------------------------------

QString WatchRelay::storePath() const { return _dataDir + QStringLiteral("/watch_relay.json"); }

void WatchRelay::load()
{
    if (_dataDir.isEmpty())
        return;
    const QString path = storePath();
    privatefiles::restrictFile(path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = f.readAll();
    f.close();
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
        storeNames(pending);
        const QString aside = path + QStringLiteral(".corrupt-") + QString::number(now);
        const bool moved = QFile::rename(path, aside);
        log::console(kTag + QStringLiteral("the watch event store could not be read (%1); %2; %3 names in it count as "
                                           "delivered, %4 stay pending")
                                .arg(err.error != QJsonParseError::NoError ? err.errorString() : QStringLiteral("not an object"),
                                     moved ? QStringLiteral("moved aside to ") + QFileInfo(aside).fileName()
                                           : QStringLiteral("it could not be moved aside"))
                                .arg(_delivered.size())
                                .arg(_pending.size()));
        if (!_delivered.isEmpty())
            scheduleSave();
        return;
    }
    const QJsonObject o = doc.object();
    const QJsonValue design = o.value(QStringLiteral("designIndex"));
    if (design.isDouble() && isDesign(design.toInt(-1)))
        _designIndex = design.toInt();
    const qint64 oldest = now - qint64(kDeliveredKeepDays) * 24 * 3600 * 1000;
    for (const QJsonValue& v : o.value(QStringLiteral("deliveredEvents")).toArray()) {
        // {"name", "at"}; a plain name (older files) counts as delivered now.
        const QString n = v.isObject() ? v.toObject().value(QStringLiteral("name")).toString() : v.toString();
        const double at = v.isObject() ? v.toObject().value(QStringLiteral("at")).toDouble(double(now)) : double(now);
        const auto atMs = numbers::toInt64(at);
        if (!isValidEventName(n) || !atMs || *atMs < oldest)
            continue;
        _delivered.insert(n, Delivered{std::min(*atMs, now), ++_deliveredSeq});
    }
    trimDelivered();
    // Held to the store's bound as names from the watch are.
    QStringList pending;
    for (const QJsonValue& v : o.value(QStringLiteral("pendingEvents")).toArray())
        if (isValidEventName(v.toString()))
            pending << v.toString();
    storeNames(pending);
}

void WatchRelay::save()
{
    _saveTimer.cancel();
    if (_dataDir.isEmpty())
        return;
    privatefiles::ensurePrivateDir(_dataDir);
    // Names delivered longer ago than the keep time are let go here too.
    const qint64 oldest = Clock::instance().nowUtc().toMSecsSinceEpoch() - qint64(kDeliveredKeepDays) * 24 * 3600 * 1000;
    QList<std::pair<Delivered, QString>> byAge;
    byAge.reserve(_delivered.size());
    for (auto it = _delivered.begin(); it != _delivered.end();) {
        if (it.value().atMs < oldest) {
            it = _delivered.erase(it);
            continue;
        }
        byAge.append({it.value(), it.key()});
        ++it;
    }
    std::sort(byAge.begin(), byAge.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QJsonObject o;
    if (_designIndex)
        o.insert(QStringLiteral("designIndex"), *_designIndex);
    o.insert(QStringLiteral("pendingEvents"), QJsonArray::fromStringList(_pending));
    QJsonArray delivered;
    for (const auto& [d, name] : byAge)
        delivered.append(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("at"), double(d.atMs)}});
    o.insert(QStringLiteral("deliveredEvents"), delivered);
    const QString path = storePath();
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(o).toJson(QJsonDocument::Compact)) < 0 || !f.commit())
        log::console(kTag + QStringLiteral("cannot write the watch event store"));
    else
        privatefiles::restrictFile(path);
}

} // namespace zenvoro::host
