#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for wire tests. Each request is handed
// to the handler, which answers a response or asks to hang (never answer, for
// time-out tests). Requests are recorded.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>
#include <functional>

namespace zenvoro::testing {

struct HttpRequestRecord {
    QByteArray method;
    QString path;      // path only
    QUrl url;          // path and query, relative
    QHash<QByteArray, QByteArray> headers; // lower-cased names
    QByteArray body;
};

struct HttpAnswer {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    bool hang = false;
    static HttpAnswer json(const QByteArray& body, int status = 200) { return {status, body, "application/json", false}; }
    static HttpAnswer hanging() { HttpAnswer a; a.hang = true; return a; }
};

class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpAnswer(const HttpRequestRecord&)>;
    explicit LoopbackHttpServer(Handler handler = {}, QObject* parent = nullptr);
    ~LoopbackHttpServer() override;

    bool start();
    void stop();
    void setHandler(Handler h) { _handler = std::move(h); }
    quint16 port() const;
    QUrl baseUrl() const; // http://127.0.0.1:PORT
    const QList<HttpRequestRecord>& requests() const { return _requests; }

private:
    void onReadyRead(QTcpSocket* socket);
    QTcpServer _server;
    Handler _handler;
    QList<HttpRequestRecord> _requests;
    QHash<QTcpSocket*, QByteArray> _buffers;
};

} // namespace zenvoro::testing
