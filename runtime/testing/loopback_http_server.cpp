/*
 * Gathers each accepted socket's bytes in its own entry of _buffers until a whole request is
 * there, which is then parsed, recorded and answered on the same connection. start() must succeed
 * before port() and baseUrl() name something reachable. stop() drops the open connections and
 * their buffers but keeps the recorded requests.
 */
#include "runtime/testing/loopback_http_server.h"
#include <QTcpSocket>

namespace zenvoro::testing {

LoopbackHttpServer::LoopbackHttpServer(Handler handler, QObject* parent) : QObject(parent), _handler(std::move(handler))
{
    connect(&_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = _server.nextPendingConnection()) {
            connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadyRead(s); });
            connect(s, &QTcpSocket::disconnected, this, [this, s] {
                _buffers.remove(s);
                s->deleteLater();
            });
        }
    });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    stop();
    // Connections still open (keep-alive) die with _server, after _buffers;
    // their disconnected handler must not reach this half-destroyed server.
    for (QTcpSocket* s : _server.findChildren<QTcpSocket*>())
        QObject::disconnect(s, nullptr, this, nullptr);
}

// Port 0 lets the system pick a free port, so servers running side by side do not collide.
bool LoopbackHttpServer::start() { return _server.listen(QHostAddress::LocalHost, 0); }

void LoopbackHttpServer::stop()
{
    _server.close();
    // Close open connections now, while the buffers they refer to still exist.
    const auto sockets = _buffers.keys();
    _buffers.clear();
    for (QTcpSocket* s : sockets) {
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    // A socket gets its buffer entry with its first bytes, so one that has sent nothing is found
    // only here, as a child of _server.
    for (QTcpSocket* s : _server.findChildren<QTcpSocket*>()) {
        s->disconnect(this);
        s->abort();
    }
}

quint16 LoopbackHttpServer::port() const { return _server.serverPort(); }

QUrl LoopbackHttpServer::baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port())); }

void LoopbackHttpServer::onReadyRead(QTcpSocket* s)
{
    QByteArray& buf = _buffers[s];
    buf += s->readAll();
    for (;;) {
        const int headerEnd = buf.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buf.left(headerEnd).split('\n');
        if (lines.isEmpty())
            return;
        const QList<QByteArray> first = lines.first().trimmed().split(' ');
        HttpRequestRecord rec;
        rec.method = first.value(0);
        rec.url = QUrl(QString::fromUtf8(first.value(1)));
        rec.path = rec.url.path();
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const int colon = line.indexOf(':');
            if (colon > 0)
                rec.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        const int length = rec.headers.value("content-length", "0").toInt();
        // An incomplete body stays buffered for the next readyRead. For `POST /a HTTP/1.1` with
        // the one header `Content-Length: 2`, headerEnd is 35, so the request is whole at 35 + 4 +
        // 2 = 41 bytes; bytes beyond that begin the next request.
        if (buf.size() < headerEnd + 4 + length)
            return;
        rec.body = buf.mid(headerEnd + 4, length);
        buf.remove(0, headerEnd + 4 + length);
        _requests.append(rec);
        HttpAnswer a = _handler ? _handler(rec) : HttpAnswer::json("{}", 404);
        // A hanging request is already recorded and taken off the buffer; its connection stays
        // open and later requests on it are still handled.
        if (a.hang)
            continue;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + " X\r\n";
        out += "Content-Type: " + a.contentType + "\r\n";
        out += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
        out += "Connection: keep-alive\r\n\r\n";
        out += a.body;
        s->write(out);
    }
}

} // namespace zenvoro::testing
