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
// (ZENVORO_NTP_SERVER, "host" or "host:port"), else a public pool.
class SntpClient final : public NetworkTime {
public:
    static constexpr qint64 kTimeoutMs = 3000;
    static QString configuredServer();

    explicit SntpClient(QString server = configuredServer()) : _server(std::move(server)) {}
    Task<std::optional<QDateTime>> query() override;

    // The 48-byte request carrying `transmit` (NTP era-0 time) as its own time.
    static QByteArray request(quint64 transmit);
    // The offset (ms) from a reply to a request sent with t1 and received at
    // t4 (device clock, ms since the epoch); nothing when the reply is not a
    // server answer to that request.
    static std::optional<qint64> offsetMs(const QByteArray& reply, quint64 sentTransmit, qint64 t1, qint64 t4);
    static quint64 toNtp(qint64 msSinceEpoch);
    static qint64 fromNtp(quint64 ntp);

private:
    QString _server;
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
