#pragma once
// A small SNTP server on the loopback (127.0.0.1, or ::1) for time tests:
// answers each request with the device clock shifted by an offset, or stays
// silent, or sends replies that a client must not take. Requests are counted.
#include <QObject>
#include <QUdpSocket>

namespace zenvoro::testing {

class LoopbackNtpServer : public QObject {
public:
    enum class Mode {
        answer,        // a proper server reply
        silent,        // never answers
        wrongOrigin,   // a server reply that does not echo the request
        shortReply,    // 20 bytes
        unsynchronised, // stratum 0 without a kiss code
        kiss            // a kiss-o'-death with the code of setKissCode
    };

    explicit LoopbackNtpServer(QObject* parent = nullptr);
    bool start(const QHostAddress& loopback = QHostAddress::LocalHost);
    quint16 port() const { return _socket.localPort(); }
    QString address() const; // "127.0.0.1:PORT" or "[::1]:PORT"

    void setMode(Mode m) { _mode = m; }
    void setOffsetMs(qint64 ms) { _offsetMs = ms; }
    void setKissCode(const QByteArray& code) { _kissCode = code.leftJustified(4, '\0', true); }
    int requests() const { return _requests; }

private:
    void onReadyRead();
    QUdpSocket _socket;
    Mode _mode = Mode::answer;
    qint64 _offsetMs = 0;
    QByteArray _kissCode = QByteArrayLiteral("RATE");
    int _requests = 0;
};

} // namespace zenvoro::testing
