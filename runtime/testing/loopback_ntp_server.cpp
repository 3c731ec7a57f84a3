/*
 * Builds a 48-byte reply field by field for each request of at least that size, with the mode
 * deciding which fields are spoilt. The clock is read per request, so a change of offset, mode or
 * clock shows in the next reply.
 */
#include "runtime/testing/loopback_ntp_server.h"
#include "runtime/clock.h"

#include <QNetworkDatagram>
#include <QtEndian>

namespace zenvoro::testing {

namespace {
// Seconds since 1900 go in the high 32 bits, the fraction of a second in the low 32. 1500 ms gives
// 2208988801 and 500 * 2^32 / 1000 = 2147483648, half a second; shifting before dividing keeps the
// precision.
quint64 ntpStamp(qint64 msSinceEpoch)
{
    const quint64 secs = quint64(msSinceEpoch / 1000) + 2208988800ULL;
    return (secs << 32) | ((quint64(msSinceEpoch % 1000) << 32) / 1000);
}
} // namespace

LoopbackNtpServer::LoopbackNtpServer(QObject* parent) : QObject(parent)
{
    connect(&_socket, &QUdpSocket::readyRead, this, &LoopbackNtpServer::onReadyRead);
}

bool LoopbackNtpServer::start(const QHostAddress& loopback) { return loopback.isLoopback() && _socket.bind(loopback, 0); }

QString LoopbackNtpServer::address() const
{
    const QHostAddress a = _socket.localAddress();
    const QString host = a.protocol() == QAbstractSocket::IPv6Protocol ? QLatin1Char('[') + a.toString() + QLatin1Char(']') : a.toString();
    return host + QStringLiteral(":%1").arg(port());
}

void LoopbackNtpServer::onReadyRead()
{
    while (_socket.hasPendingDatagrams()) {
        const QNetworkDatagram in = _socket.receiveDatagram();
        // Counted before the checks, so requests that are too short or met with silence count too.
        ++_requests;
        const QByteArray req = in.data();
        if (_mode == Mode::silent || req.size() < 48)
            continue;
        QByteArray out(48, '\0');
        out[0] = char(_mode == Mode::kiss ? 0xE4 : 0x24); // leap: alarm for a kiss, else none; version 4, server
        out[1] = char(_mode == Mode::unsynchronised || _mode == Mode::kiss ? 0 : 2);
        if (_mode == Mode::kiss)
            out.replace(12, 4, _kissCode);
        const quint64 now = ntpStamp(Clock::instance().nowUtc().toMSecsSinceEpoch() + _offsetMs);
        const quint64 origin = qFromBigEndian<quint64>(req.constData() + 40);
        // The client's transmit time at byte 40 comes back as the origin at byte 24, by which it
        // matches a reply to its request.
        qToBigEndian<quint64>(_mode == Mode::wrongOrigin ? origin + 1 : origin, out.data() + 24);
        qToBigEndian<quint64>(now, out.data() + 32);
        qToBigEndian<quint64>(now, out.data() + 40);
        if (_mode == Mode::shortReply)
            out.truncate(20);
        _socket.writeDatagram(out, in.senderAddress(), quint16(in.senderPort()));
    }
}

} // namespace zenvoro::testing
