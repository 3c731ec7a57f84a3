#pragma once
// The banner animation's page: read once from the app's own assets, and the
// rule that its web view loads that page alone.
#include <QObject>
#include <QUrl>

namespace zenvoro {

class IstiwaBannerState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    // The web engine was set up before the application object (else a web
    // view cannot be made and the banner stays empty).
    Q_PROPERTY(bool webViewsAvailable READ webViewsAvailable CONSTANT)
    Q_PROPERTY(QString html READ html NOTIFY changed)
    Q_PROPERTY(QUrl baseUrl READ baseUrl CONSTANT)
public:
    explicit IstiwaBannerState(QObject* parent = nullptr);
    bool loaded() const { return !_html.isEmpty(); }
    static bool webViewsAvailable();
    QString html() const { return _html; }
    // An inert base: the page cannot reach anything relative to it.
    QUrl baseUrl() const { return QUrl(QStringLiteral("about:blank")); }
    // The first navigation is the page's own load; every other is refused.
    Q_INVOKABLE bool allowNavigation(const QUrl& url);

signals:
    void changed();

private:
    QString _html;
    bool _pageLoaded = false;
};

} // namespace zenvoro
