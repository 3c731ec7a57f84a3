#pragma once
// HTTP over one shared QNetworkAccessManager. Every request has a time-out on
// the app clock and answers an HttpResponse; nothing throws. Log lines show
// URLs without their query (keys and tokens travel there).
#include "runtime/task.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

class QNetworkAccessManager;

namespace zenvoro {

struct HttpResponse {
    int status = 0;          // 0 when no HTTP answer came
    QByteArray body;
    QString error;           // empty when the exchange completed
    bool timedOut = false;
    QList<QPair<QByteArray, QByteArray>> headers;

    bool ok() const { return error.isEmpty() && status >= 200 && status < 300; }
};

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

class HttpClient {
public:
    static constexpr qint64 kDefaultTimeoutMs = 15000;

    explicit HttpClient(QString logTag = QStringLiteral("[HTTP] ")) : _tag(std::move(logTag)) {}

    static QNetworkAccessManager& manager();

    Task<HttpResponse> get(const QUrl& url, const HttpHeaders& headers = {}, qint64 timeoutMs = kDefaultTimeoutMs) const;
    Task<HttpResponse> post(const QUrl& url, const QByteArray& body, const HttpHeaders& headers = {},
                            qint64 timeoutMs = kDefaultTimeoutMs) const;
    Task<HttpResponse> send(const QByteArray& verb, const QUrl& url, const QByteArray& body, const HttpHeaders& headers,
                            qint64 timeoutMs) const;

private:
    QString _tag;
};

} // namespace zenvoro
