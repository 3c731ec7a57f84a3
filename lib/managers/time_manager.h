#pragma once
// A network-corrected clock for time stamps that the device clock may get
// wrong. One SNTP query (UDP, 3 s) gives the offset of the device clock; its
// answer is reused for an hour, advanced by monotonic time so that a change
// of the wall clock in between cannot move it. Without an answer the device
// clock is used and the next call asks again.
#include "runtime/task.h"

#include <QDateTime>
#include <QHostAddress>
#include <QObject>
#include <memory>
#include <optional>

namespace zenvoro {

// One network time query.
class NetworkTime {
public:
    virtual ~NetworkTime() = default;
    // The network's current UTC time as measured against the device clock
    // (device clock now plus the measured offset); nothing on failure.
    virtual Task<std::optional<QDateTime>> query() = 0;
};

// SNTP (RFC 4330) client over QUdpSocket. The server is configuration
// (ZENVORO_NTP_SERVER: "host", "host:port", an IPv6 address, or one in
// brackets with a port, "[::1]:123"), else a public pool.
//
// A server that answers with a kiss-o'-death is left alone for a while: for
// RATE (we ask too often) as long as an answer would have been reused, for
// DENY and RSTR (we may not ask) a day. Meanwhile queries fail at once,
// without a datagram, and the caller keeps to the device clock. The server,
// the end of its quiet time and its length are kept in the local store, so
// that a later start of the app leaves it alone too, for no longer than the
// quiet time's own length of device clock however the clock was set.
class SntpClient final : public NetworkTime {
public:
    static constexpr qint64 kTimeoutMs = 3000;
    static constexpr qint64 kRateBackoffMs = 3600 * 1000;
    static constexpr qint64 kDenyBackoffMs = 24 * 3600 * 1000;
    // Keys of the local store's general box: the server that sent the last
    // kiss-o'-death (as configured), the end of its quiet time (device
    // clock, ms since the epoch) and the quiet time's length (ms).
    static constexpr const char* kQuietServerKey = "ntpQuietServer";
    static constexpr const char* kQuietUntilKey = "ntpQuietUntil";
    static constexpr const char* kQuietLengthKey = "ntpQuietLength";
    static QString configuredServer();

    struct Server {
        QString host;
        quint16 port = 123;
        bool operator==(const Server&) const = default;
    };
    // Nothing when the text names no server or a port out of range.
    static std::optional<Server> parseServer(const QString& text);

    explicit SntpClient(QString server = configuredServer()) : _server(std::move(server)) {}
    Task<std::optional<QDateTime>> query() override;

    // The 48-byte request carrying `transmit` (NTP era-0 time) as its own time.
    static QByteArray request(quint64 transmit);
    // The offset (ms) from a reply to a request sent with t1 and received at
    // t4 (device clock, ms since the epoch); nothing when the reply is not a
    // server answer to that request.
    static std::optional<qint64> offsetMs(const QByteArray& reply, quint64 sentTransmit, qint64 t1, qint64 t4);
    // The code of a kiss-o'-death the server sent in answer to our request
    // ("RATE", "DENY", "RSTR"); nothing for any other reply.
    static std::optional<QString> kissCode(const QByteArray& reply, quint64 sentTransmit);
    static quint64 toNtp(qint64 msSinceEpoch);
    static qint64 fromNtp(quint64 ntp);

private:
    // Takes up a quiet time that an earlier run stored for this server.
    void _readStoredQuiet();
    // The stored end of this server's quiet time, brought to what this run
    // knows: no later than `leftMs` from now on the device clock (a clock
    // set back since must not stretch it for a later start); none once
    // the quiet time is over (leftMs 0).
    void _keepStoredQuietWithin(qint64 leftMs);

    QString _server;
    bool _storedQuietRead = false;
    // Monotonic time until which the server is left alone; shared with the
    // query's socket, which may hear the kiss-o'-death.
    std::shared_ptr<std::optional<qint64>> _quietUntilMs = std::make_shared<std::optional<qint64>>();
};

class TimeManager : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kReuseMs = 3600 * 1000;

    static TimeManager& instance();
    // Tests: a time manager with its own network time (nullptr: SNTP).
    static void resetForTests(NetworkTime* network = nullptr);

    struct Both {
        QDateTime local;
        QDateTime utc;
    };

    QDateTime getLocalTime() const;
    Task<QDateTime> getRealUtcTime();
    Task<Both> getBothTimes();

private:
    explicit TimeManager(NetworkTime* network);
    NetworkTime* _network;
    std::unique_ptr<NetworkTime> _ownNetwork;
    std::optional<QDateTime> _held; // network UTC time when taken
    qint64 _heldAtMono = 0;
    std::optional<Task<std::optional<QDateTime>>> _pending;
};

} // namespace zenvoro
