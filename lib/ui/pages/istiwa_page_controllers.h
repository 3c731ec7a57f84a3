#pragma once
// The sun-shadow event's two pages behind their views: the how-to guide and
// the share-success page with its card, poster, share and save.
#include "lib/ui/organisms/ar/istiwa_share_poster.h"
#include "runtime/task.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <optional>
#include <utility>

namespace zenvoro {

// What the sun-shadow pages need of the rest of the app.
class IstiwaPageHost {
public:
    virtual ~IstiwaPageHost() = default;
    // Latitude and longitude of this run's fix; nothing before one.
    virtual std::optional<std::pair<double, double>> fixedPosition() = 0;
    virtual void showToast(const QString& text) = 0;
    // Leaves the page when there is one below it.
    virtual bool pop() = 0;
    virtual bool darkMode() = 0;
};

// The pages' host when a controller was handed none: the app root installs
// its own (the location manager, the root's toast and the navigator).
class IstiwaPages {
public:
    static void setHost(IstiwaPageHost* host);
    static IstiwaPageHost* host();
};

class IstiwaGuideController : public QObject {
    Q_OBJECT
public:
    explicit IstiwaGuideController(QObject* parent = nullptr) : QObject(parent) {}
    void setHost(IstiwaPageHost* host) { _host = host; }
    // Each opening of the page.
    Q_INVOKABLE void opened();
    Q_INVOKABLE void back();

private:
    IstiwaPageHost* _host = nullptr;
};

class IstiwaShareSuccessController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString placeLabel READ placeLabel NOTIFY changed)
    Q_PROPERTY(QString dateTimeLabel READ dateTimeLabel NOTIFY changed)
    Q_PROPERTY(QByteArray photo READ photo CONSTANT)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    explicit IstiwaShareSuccessController(QObject* parent = nullptr);
    void setHost(IstiwaPageHost* host) { _host = host; }

    // The page is on screen: sends its event and looks the place up.
    Q_INVOKABLE void start();
    Q_INVOKABLE void share();
    Q_INVOKABLE void download();
    Q_INVOKABLE void returnToDashboard();
    Q_INVOKABLE void refreshTexts() { emit changed(); }

    QString placeLabel() const { return _placeLabel; }
    QString dateTimeLabel() const;
    QByteArray photo() const { return _photo; }
    bool dark() const;
    bool busy() const { return _busy; }
    IstiwaShareContent content() const;

    Task<void> shareNow();
    Task<void> downloadNow();

signals:
    void changed();

private:
    IstiwaPageHost* host() const { return _host ? _host : IstiwaPages::host(); }
    void toast(const QString& text) const;
    Task<void> _resolveLocation();

    IstiwaPageHost* _host = nullptr;
    QString _placeLabel;
    QDateTime _openedAt;
    QByteArray _photo;
    bool _busy = false;
};

// The last verification's photo, for the share-success page; empty when the
// capture gave nothing.
class IstiwaPreview {
public:
    static QByteArray bytes();
    static void set(const QByteArray& png);
};

} // namespace zenvoro
