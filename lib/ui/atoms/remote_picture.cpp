#include "lib/ui/atoms/remote_picture.h"
#include "runtime/log.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QQmlEngine>

namespace zenvoro {

RemotePicture::RemotePicture(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

RemotePicture::~RemotePicture()
{
    if (_reply) {
        _reply->disconnect(this);
        _reply->abort();
    }
}

void RemotePicture::setSource(const QUrl& source)
{
    if (_source == source)
        return;
    _source = source;
    emit sourceChanged();
    if (isComponentComplete())
        load();
}

void RemotePicture::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    load();
}

void RemotePicture::load()
{
    if (_reply) {
        _reply->disconnect(this);
        _reply->abort();
        _reply->deleteLater();
        _reply = nullptr;
    }
    _image = QImage();
    update();
    setProgress(0);
    if (_source.isEmpty()) {
        setStatus(Null);
        return;
    }
    // The views' own network access (the engine's), so the rules a host
    // sets for the views' pictures hold here too.
    QQmlEngine* engine = qmlEngine(this);
    QNetworkAccessManager* nam = engine ? engine->networkAccessManager() : nullptr;
    if (!nam) {
        setStatus(Error);
        return;
    }
    setStatus(Loading);
    QNetworkRequest request(_source);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    _reply = nam->get(request);
    _reply->setParent(this);
    connect(_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        if (total > 0)
            setProgress(double(received) / double(total));
    });
    connect(_reply, &QNetworkReply::finished, this, &RemotePicture::finished);
}

void RemotePicture::finished()
{
    QNetworkReply* reply = _reply;
    _reply = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    // The address without its query: keys travel there.
    const QString where = reply->url().adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
    if (reply->error() != QNetworkReply::NoError) {
        log::d(QStringLiteral("[Picture] %1 not loaded: %2").arg(where, reply->errorString()));
        setStatus(Error);
        return;
    }
    QImage image;
    if (!image.loadFromData(reply->readAll())) {
        log::d(QStringLiteral("[Picture] %1 is no picture").arg(where));
        setStatus(Error);
        return;
    }
    _image = std::move(image);
    setProgress(1);
    setStatus(Ready);
    update();
}

void RemotePicture::paint(QPainter* painter)
{
    if (_image.isNull() || width() <= 0 || height() <= 0)
        return;
    // Cropped to fill the box, centred.
    const QSizeF box(width(), height());
    QSizeF shown = QSizeF(_image.size()).scaled(box, Qt::KeepAspectRatioByExpanding);
    const QRectF target((box.width() - shown.width()) / 2, (box.height() - shown.height()) / 2, shown.width(), shown.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, _image);
}

void RemotePicture::setStatus(Status s)
{
    if (_status == s)
        return;
    _status = s;
    emit statusChanged();
}

void RemotePicture::setProgress(qreal p)
{
    if (qFuzzyCompare(_progress + 1, p + 1))
        return;
    _progress = p;
    emit progressChanged();
}

} // namespace zenvoro
