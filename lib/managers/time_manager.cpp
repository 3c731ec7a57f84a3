#include "lib/managers/time_manager.h"
#include "lib/core/env/env.h"
#include "lib/utils/cache_helper.h"
#include "runtime/clock.h"
#include "runtime/log.h"

#include <QHostInfo>
#include <algorithm>
#include <QPointer>
#include <QUdpSocket>
#include <QtEndian>
#include <memory>

namespace zenvoro {

namespace {
const QString kTag = QStringLiteral("[TimeManager] ");
constexpr quint64 kEpochDeltaSecs = 2208988800ULL; // 1900-01-01 to 1970-01-01

quint64 readStamp(const QByteArray& b, int at) { return qFromBigEndian<quint64>(b.constData() + at); }

TimeManager* g_instance = nullptr;
} // namespace

QString SntpClient::configuredServer()
{
    const QString configured = Env::ntpServer().trimmed();
    return configured.isEmpty() ? QStringLiteral("pool.ntp.org") : configured;
}

quint64 SntpClient::toNtp(qint64 ms)
{
    const quint64 secs = quint64(ms / 1000) + kEpochDeltaSecs;
    const quint64 frac = (quint64(ms % 1000) << 32) / 1000;
    return (secs << 32) | frac;
}

qint64 SntpClient::fromNtp(quint64 ntp)
{
    const qint64 secs = qint64(ntp >> 32) - qint64(kEpochDeltaSecs);
    const qint64 ms = qint64(((ntp & 0xFFFFFFFFULL) * 1000 + (1ULL << 31)) >> 32); // rounded
    return secs * 1000 + ms;
}

QByteArray SntpClient::request(quint64 transmit)
{
    QByteArray b(48, '\0');
    b[0] = char(0x23); // no leap warning, version 4, client
    qToBigEndian<quint64>(transmit, b.data() + 40);
    return b;
}

std::optional<qint64> SntpClient::offsetMs(const QByteArray& reply, quint64 sentTransmit, qint64 t1, qint64 t4)
{
    if (reply.size() < 48)
        return std::nullopt;
    const int mode = reply[0] & 0x07;
    const int leap = (quint8(reply[0]) >> 6) & 0x03;
    const int stratum = quint8(reply[1]);
    // A server answer, synchronised, to our request (the origin echoes our
    // transmit time, so a stray or forged datagram is not taken).
    if (mode != 4 || leap == 3 || stratum == 0 || stratum > 15)
        return std::nullopt;
    if (readStamp(reply, 24) != sentTransmit)
        return std::nullopt;
    const quint64 rx = readStamp(reply, 32);
    const quint64 tx = readStamp(reply, 40);
    if (rx == 0 || tx == 0)
        return std::nullopt;
    const qint64 t2 = fromNtp(rx);
    const qint64 t3 = fromNtp(tx);
    return ((t2 - t1) + (t3 - t4)) / 2;
}

std::optional<QString> SntpClient::kissCode(const QByteArray& reply, quint64 sentTransmit)
{
    // A server answer, unsynchronised, to our own request: a forged
    // datagram cannot silence the server for us.
    if (reply.size() < 48 || (reply[0] & 0x07) != 4 || quint8(reply[1]) != 0 || readStamp(reply, 24) != sentTransmit)
        return std::nullopt;
    const QString code = QString::fromLatin1(reply.constData() + 12, 4);
    for (const char* kiss : {"RATE", "DENY", "RSTR"})
        if (code == QLatin1String(kiss))
            return code;
    return std::nullopt;
}

std::optional<SntpClient::Server> SntpClient::parseServer(const QString& text)
{
    const QString t = text.trimmed();
    Server server;
    std::optional<QString> port;
    if (t.startsWith(QLatin1Char('['))) {
        // An IPv6 address in brackets, maybe with a port after them.
        const int close = t.indexOf(QLatin1Char(']'));
        if (close < 0)
            return std::nullopt;
        server.host = t.mid(1, close - 1);
        const QString rest = t.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return std::nullopt;
            port = rest.mid(1);
        }
        if (QHostAddress(server.host).protocol() != QAbstractSocket::IPv6Protocol)
            return std::nullopt;
    } else if (t.count(QLatin1Char(':')) == 1) {
        const int colon = t.indexOf(QLatin1Char(':'));
        server.host = t.left(colon);
        port = t.mid(colon + 1);
    } else {
        server.host = t; // a name, an IPv4 address or a bare IPv6 address
    }
    if (server.host.isEmpty())
        return std::nullopt;
    if (port) {
        bool ok = false;
        const uint n = port->toUInt(&ok);
        if (!ok || n == 0 || n > 65535)
            return std::nullopt;
        server.port = quint16(n);
    }
    return server;
}

Task<std::optional<QDateTime>> SntpClient::query()
{
    const std::optional<Server> server = parseServer(_server);
    if (!server) {
        log::d(kTag + QStringLiteral("the time server's address is not understood"));
        co_return std::nullopt;
    }
    _readStoredQuiet();
    if (*_quietUntilMs) {
        const qint64 left = **_quietUntilMs - Clock::instance().monotonicMs();
        _keepStoredQuietWithin(std::max<qint64>(0, left));
        if (left > 0)
            co_return std::nullopt;
        _quietUntilMs->reset();
    }
    const QString host = server->host;
    const quint16 port = server->port;
    Completer<std::optional<QDateTime>> done;
    // Freed later, never here: the answer completes this query from inside
    // the socket's own signal.
    QPointer<QUdpSocket> socket = new QUdpSocket;
    auto state = std::make_shared<quint64>(0);
    auto t1 = std::make_shared<qint64>(0);

    // The lambdas hold the socket only by its pointer, with the socket as
    // their context: they die with it when this query ends.
    QUdpSocket* sock = socket.data();
    auto send = [done, sock, state, t1, port, quiet = _quietUntilMs, configured = _server](const QHostAddress& address) mutable {
        if (address.isNull()) {
            done.complete(std::nullopt);
            return;
        }
        QObject::connect(sock, &QUdpSocket::readyRead, sock, [done, sock, state, t1, quiet, configured]() mutable {
            while (sock->hasPendingDatagrams()) {
                QByteArray datagram(int(std::max<qint64>(0, sock->pendingDatagramSize())), '\0');
                sock->readDatagram(datagram.data(), datagram.size());
                const qint64 t4 = Clock::instance().nowUtc().toMSecsSinceEpoch();
                if (const auto offset = SntpClient::offsetMs(datagram, *state, *t1, t4)) {
                    done.complete(QDateTime::fromMSecsSinceEpoch(t4 + *offset, QTimeZone::utc()));
                    return;
                }
                if (const auto code = SntpClient::kissCode(datagram, *state)) {
                    const qint64 backoff = *code == QLatin1String("RATE") ? kRateBackoffMs : kDenyBackoffMs;
                    *quiet = Clock::instance().monotonicMs() + backoff;
                    // A later start honours it too: the monotonic clock
                    // starts afresh with the process, the device clock not.
                    CacheHelper& store = CacheHelper::instance();
                    if (store.isOpen()) {
                        store.write(QString::fromLatin1(kQuietServerKey), configured);
                        store.write(QString::fromLatin1(kQuietUntilKey), Clock::instance().nowUtc().toMSecsSinceEpoch() + backoff);
                        store.write(QString::fromLatin1(kQuietLengthKey), backoff);
                    }
                    log::console(kTag + QStringLiteral("the time server sent a kiss-o'-death (%1): not asking it again for "
                                                       "%2 h; the device clock is used meanwhile")
                                            .arg(*code)
                                            .arg(backoff / 3600000));
                    done.complete(std::nullopt);
                    return;
                }
            }
        });
        *t1 = Clock::instance().nowUtc().toMSecsSinceEpoch();
        *state = SntpClient::toNtp(*t1);
        if (sock->writeDatagram(SntpClient::request(*state), address, port) < 0)
            done.complete(std::nullopt);
    };

    const QHostAddress literal(host);
    if (!literal.isNull()) {
        send(literal);
    } else {
        QHostInfo::lookupHost(host, sock, [send](const QHostInfo& info) mutable {
            QHostAddress chosen;
            for (const QHostAddress& a : info.addresses())
                if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                    chosen = a;
                    break;
                }
            if (chosen.isNull() && !info.addresses().isEmpty())
                chosen = info.addresses().first();
            send(chosen);
        });
    }
    Task<std::optional<QDateTime>> inner = done.task();
    std::optional<QDateTime> answer;
    try {
        answer = co_await timeout(std::move(inner), kTimeoutMs);
    } catch (const TimeoutError&) {
        answer.reset();
    }
    if (socket)
        socket->deleteLater();
    co_return answer;
}

void SntpClient::_readStoredQuiet()
{
    if (_storedQuietRead)
        return;
    const CacheHelper& store = CacheHelper::instance();
    if (!store.isOpen())
        return; // asked again once the store is open
    _storedQuietRead = true;
    if (store.read(QString::fromLatin1(kQuietServerKey)).toString() != _server)
        return;
    bool ok = false;
    const qint64 until = store.read(QString::fromLatin1(kQuietUntilKey)).toLongLong(&ok);
    const qint64 now = Clock::instance().nowUtc().toMSecsSinceEpoch();
    if (!ok || until <= now)
        return;
    // A device clock set back since would stretch the quiet time: it lasts
    // no longer than its own length from now, and that end is kept, so the
    // next start (the clock maybe set back again) counts from it. A store
    // from before the length was kept allows the longest.
    bool lengthOk = false;
    qint64 length = store.read(QString::fromLatin1(kQuietLengthKey)).toLongLong(&lengthOk);
    if (!lengthOk || length <= 0 || length > kDenyBackoffMs)
        length = kDenyBackoffMs;
    qint64 left = until - now;
    if (left > length) {
        left = length;
        CacheHelper::instance().write(QString::fromLatin1(kQuietUntilKey), now + left);
    }
    *_quietUntilMs = Clock::instance().monotonicMs() + left;
    log::console(kTag + QStringLiteral("the time server asked an earlier run to leave it alone: not asking it again for "
                                       "%1 min; the device clock is used meanwhile")
                            .arg((left + 59999) / 60000));
}

void SntpClient::_keepStoredQuietWithin(qint64 leftMs)
{
    CacheHelper& store = CacheHelper::instance();
    if (!store.isOpen() || store.read(QString::fromLatin1(kQuietServerKey)).toString() != _server)
        return;
    bool ok = false;
    const qint64 stored = store.read(QString::fromLatin1(kQuietUntilKey)).toLongLong(&ok);
    if (!ok)
        return;
    const qint64 now = Clock::instance().nowUtc().toMSecsSinceEpoch();
    if (leftMs <= 0) {
        // Over: an end still ahead on a clock set back binds no later start.
        store.remove(QString::fromLatin1(kQuietUntilKey));
        return;
    }
    if (stored > now + leftMs + 1000) // a clock set back in this run (not the drift of a second)
        store.write(QString::fromLatin1(kQuietUntilKey), now + leftMs);
}

TimeManager::TimeManager(NetworkTime* network) : _network(network)
{
    if (!_network) {
        _ownNetwork = std::make_unique<SntpClient>();
        _network = _ownNetwork.get();
    }
}

TimeManager& TimeManager::instance()
{
    if (!g_instance)
        g_instance = new TimeManager(nullptr);
    return *g_instance;
}

void TimeManager::resetForTests(NetworkTime* network)
{
    delete g_instance;
    g_instance = new TimeManager(network);
}

QDateTime TimeManager::getLocalTime() const { return Clock::instance().now(); }

Task<QDateTime> TimeManager::getRealUtcTime()
{
    co_await bindTo(this);
    const qint64 mono = Clock::instance().monotonicMs();
    // Without a network answer the device clock counts as of the request, so
    // a record's time stamp and its local time stay the same moment however
    // long the query took to fail.
    const QDateTime askedAt = Clock::instance().nowUtc();
    if (_held && mono - _heldAtMono < kReuseMs)
        co_return _held->addMSecs(mono - _heldAtMono);
    // Callers arriving while a query runs share its answer.
    if (!_pending)
        _pending = _network->query();
    Task<std::optional<QDateTime>> pending = *_pending;
    std::optional<QDateTime> answer;
    try {
        answer = co_await pending;
    } catch (const std::exception& e) {
        log::d(kTag + QStringLiteral("network time failed: ") + QString::fromLatin1(e.what()));
    }
    _pending.reset();
    if (!answer) {
        log::d(kTag + QStringLiteral("no network time; the device clock is used"));
        _held.reset();
        co_return askedAt;
    }
    _held = answer->toUTC();
    _heldAtMono = Clock::instance().monotonicMs();
    co_return *_held;
}

Task<TimeManager::Both> TimeManager::getBothTimes()
{
    Both both;
    both.local = getLocalTime();
    both.utc = co_await getRealUtcTime();
    co_return both;
}

} // namespace zenvoro
