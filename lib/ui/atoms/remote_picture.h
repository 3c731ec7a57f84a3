#pragma once
// A picture from the web, filling its box (cropped to keep its proportions),
// with the load's state as a QML Image shows it (`status`: 0 none, 1 ready,
// 2 loading, 3 failed; `progress` 0 to 1), so a view can show a ring while
// it loads and its own picture when it fails.
//
// A picture that cannot be had (no network, an address the device does not
// reach) is an expected state of such a view: it is logged as one line of
// the app's log, where Qt's Image would print a warning of its own.
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QUrl>

class QNetworkReply;

namespace zenvoro {

class RemotePicture : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(int status READ status NOTIFY statusChanged)
    Q_PROPERTY(qreal progress READ progress NOTIFY progressChanged)

public:
    enum Status { Null = 0, Ready = 1, Loading = 2, Error = 3 };

    explicit RemotePicture(QQuickItem* parent = nullptr);
    ~RemotePicture() override;
    void paint(QPainter* painter) override;

    QUrl source() const { return _source; }
    void setSource(const QUrl& source);
    int status() const { return _status; }
    qreal progress() const { return _progress; }

signals:
    void sourceChanged();
    void statusChanged();
    void progressChanged();

protected:
    void componentComplete() override;

private:
    void load();
    void finished();
    void setStatus(Status s);
    void setProgress(qreal p);

    QUrl _source;
    Status _status = Null;
    qreal _progress = 0;
    QImage _image;
    QPointer<QNetworkReply> _reply;
};

} // namespace zenvoro
