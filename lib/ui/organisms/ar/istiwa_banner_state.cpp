/*
 * Loads the banner's HTML from the app's resources at construction and grants its web view a
 * single navigation.
 */
#include "lib/ui/organisms/ar/istiwa_banner_state.h"

#include "runtime/log.h"

#include <QCoreApplication>
#include <QFile>

namespace zenvoro {

IstiwaBannerState::IstiwaBannerState(QObject* parent) : QObject(parent)
{
    QFile f(QStringLiteral(":/assets/istiwa_card.html"));
    if (f.open(QIODevice::ReadOnly))
        _html = QString::fromUtf8(f.readAll());
    else
        log::d(QStringLiteral("[Istiwa] banner page missing; the banner stays empty"));
}

bool IstiwaBannerState::webViewsAvailable() { return QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts); }

bool IstiwaBannerState::allowNavigation(const QUrl& url)
{
    // The first request passes whatever its URL and sets the flag for good, so a reload is refused
    // as well.
    if (_pageLoaded) {
        log::d(QStringLiteral("[Istiwa] banner navigation refused: %1").arg(url.scheme()));
        return false;
    }
    _pageLoaded = true;
    return true;
}

} // namespace zenvoro
