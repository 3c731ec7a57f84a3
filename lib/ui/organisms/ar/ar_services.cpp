/*
 * Makes the AR controllers and items creatable from QML as the module Zenvoro.Ar 1.0, and holds
 * the single ArServices object through which the views reach the app. Registration runs by itself
 * when the application object is constructed, so QML that imports the module has to be loaded
 * after that.
 */
#include "lib/ui/organisms/ar/ar_services.h"
#include "lib/ui/organisms/ar/ar_full_arkit_view_controller.h"
#include "lib/ui/organisms/ar/ar_items.h"
#include "lib/ui/organisms/ar/ar_pseudo_view_controller.h"
#include "lib/ui/organisms/ar/ar_qibla_page_controller.h"
#include "lib/ui/organisms/ar/qibla_compass_strip.h"

#include <QCoreApplication>
#include <QQmlEngine>

namespace zenvoro {

ArServices& ArServices::current()
{
    // Built on the first call with null pointers; install() assigns over this same object, so
    // references taken earlier see the new services.
    static ArServices services;
    return services;
}

namespace {
void registerArTypes()
{
    qmlRegisterType<ArQiblaPageController>("Zenvoro.Ar", 1, 0, "ArQiblaPageState");
    qmlRegisterType<ArPseudoViewController>("Zenvoro.Ar", 1, 0, "ArCameraViewState");
    qmlRegisterType<ArFullArkitViewController>("Zenvoro.Ar", 1, 0, "ArFullArkitViewState");
    qmlRegisterType<ArSceneViewItem>("Zenvoro.Ar", 1, 0, "ArSceneView");
    qmlRegisterType<ArCameraPreview>("Zenvoro.Ar", 1, 0, "ArCameraPreview");
    qmlRegisterType<ArSeccadeItem>("Zenvoro.Ar", 1, 0, "ArSeccadeItem");
    qmlRegisterType<ArNavIcon>("Zenvoro.Ar", 1, 0, "ArNavIcon");
    qmlRegisterType<ArGlyph>("Zenvoro.Ar", 1, 0, "ArGlyph");
    qmlRegisterType<QiblaCompassStripItem>("Zenvoro.Ar", 1, 0, "QiblaCompassStrip");
}
} // namespace

} // namespace zenvoro

static void zenvoroRegisterArTypes() { zenvoro::registerArTypes(); }
Q_COREAPP_STARTUP_FUNCTION(zenvoroRegisterArTypes)
