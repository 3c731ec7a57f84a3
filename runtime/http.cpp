/*
 * Runs HTTP exchanges and delivers their outcome, failures included, through a Task. get() and
 * post() go through send(), which starts the request, arms a timer on the app clock and lets the
 * reply's finished handler complete the task. The timer only aborts the reply, so a time-out
 * reaches that same handler.
 */
#include "runtime/http.h"
#include "runtime/log.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace zenvoro {

QNetworkAccessManager& HttpClient::manager()
{
    // Created on first use and never deleted, so it is not torn down with the static objects at
    // exit. The redirect policy refuses a step from https down to http.
    static QNetworkAccessManager* nam = [] {
        auto* m = new QNetworkAccessManager;
        m->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        return m;
    }();
    return *nam;
}

Task<HttpResponse> HttpClient::get(const QUrl& url, const HttpHeaders& headers, qint64 timeoutMs) const
{
    return send("GET", url, {}, headers, timeoutMs);
}

Task<HttpResponse> HttpClient::post(const QUrl& url, const QByteArray& body, const HttpHeaders& headers,
                                    qint64 timeoutMs) const
{
    return send("POST", url, body, headers, timeoutMs);
}

Task<HttpResponse> HttpClient::send(const QByteArray& verb, const QUrl& url, const QByteArray& body,
                                    const HttpHeaders& headers, qint64 timeoutMs) const
{
    Completer<HttpResponse> done;
    // Fails without touching the network: the returned task is already complete and status stays
    // 0.
    if (!url.isValid() || url.scheme().isEmpty()) {
        HttpResponse r;
        r.error = QStringLiteral("invalid url");
        log::d(_tag + QStringLiteral("invalid url"));
        done.complete(r);
        return done.task();
    }
    QNetworkRequest req(url);
    req.setTransferTimeout(0); // our own clock bounds the exchange
    for (const auto& [k, v] : headers)
        req.setRawHeader(k, v);
    // A caller's own Content-Type wins, and an empty body gets none.
    if (!body.isEmpty() && !req.hasRawHeader("Content-Type"))
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));

    QNetworkReply* reply = nullptr;
    if (verb == "GET")
        reply = manager().get(req);
    else if (verb == "POST")
        reply = manager().post(req, body);
    else if (verb == "PUT")
        reply = manager().put(req, body);
    else if (verb == "PATCH" || verb == "DELETE")
        reply = manager().sendCustomRequest(req, verb, body);
    else
        reply = manager().sendCustomRequest(req, verb, body);

    // Shared by both lambdas and set before abort(), which emits finished at once: the handler
    // must already see it.
    auto timedOut = std::make_shared<bool>(false);
    Clock* clock = &Clock::instance();
    const TimerId timer = clock->singleShot(reply, timeoutMs, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    const QString tag = _tag;
    // Paths carry identifiers (a project, a device): the line names the host only.
    const QString safeUrl = log::hostOnly(url.toString());
    QObject::connect(reply, &QNetworkReply::finished, reply, [=]() mutable {
        // A timer id means something only to the clock that issued it, and another clock may have
        // been installed since.
        if (clock == &Clock::instance())
            clock->cancel(timer);
        HttpResponse r;
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.body = reply->readAll();
        r.headers = reply->rawHeaderPairs();
        // A time-out is an error even if a status had arrived. Otherwise a status means the server
        // answered: a 404 leaves error empty and only ok() is false.
        if (*timedOut) {
            r.timedOut = true;
            r.error = QStringLiteral("timed out");
        } else if (reply->error() != QNetworkReply::NoError && r.status == 0) {
            r.error = reply->errorString();
        }
        if (!r.error.isEmpty())
            log::d(tag + QString::fromLatin1(verb) + QLatin1Char(' ') + safeUrl + QStringLiteral(" failed: ") +
                   (r.timedOut ? QStringLiteral("timed out") : QStringLiteral("network error")));
        reply->deleteLater();
        done.complete(std::move(r));
    });
    return done.task();
}

} // namespace zenvoro
