// The engagement views' state types, registered for QML as Zenvoro.Engage.
#include "lib/managers/banner_manager.h"
#include "lib/managers/in_app_event_manager.h"
#include "lib/managers/in_app_update.h"
#include "lib/ui/atoms/crescent_star_icon.h"
#include "lib/ui/atoms/remote_picture.h"
#include "lib/ui/organisms/in_app_event_modal_controller.h"
#include "lib/ui/pages/notification_permission_controller.h"
#include "lib/ui/pages/update_gate_controller.h"

#include <QCoreApplication>
#include <QQmlEngine>

// Fills the Zenvoro.Engage 1.0 module with types that QML creates itself, singletons backed by the
// process-wide C++ instances, and one type that QML may name but not create.
static void zenvoroRegisterEngageTypes()
{
    qRegisterMetaType<zenvoro::UpdateGateDecision>();
    qmlRegisterType<zenvoro::UpdateGateController>("Zenvoro.Engage", 1, 0, "UpdateGateState");
    qmlRegisterSingletonType<zenvoro::InAppUpdate>("Zenvoro.Engage", 1, 0, "InAppUpdate", [](QQmlEngine*, QJSEngine*) -> QObject* {
        QObject* o = &zenvoro::InAppUpdate::instance();
        // An object returned from a singleton callback belongs to the engine by default. Without
        // this call the engine would delete the C++ instance when it goes; the two singletons
        // below need the same.
        QQmlEngine::setObjectOwnership(o, QQmlEngine::CppOwnership);
        return o;
    });
    qmlRegisterSingletonType<zenvoro::InAppEventManager>("Zenvoro.Engage", 1, 0, "InAppEvents", [](QQmlEngine*, QJSEngine*) -> QObject* {
        QObject* o = &zenvoro::InAppEventManager::instance();
        QQmlEngine::setObjectOwnership(o, QQmlEngine::CppOwnership);
        return o;
    });
    qmlRegisterSingletonType<zenvoro::BannerManager>("Zenvoro.Engage", 1, 0, "BannerCards", [](QQmlEngine*, QJSEngine*) -> QObject* {
        QObject* o = &zenvoro::BannerManager::instance();
        QQmlEngine::setObjectOwnership(o, QQmlEngine::CppOwnership);
        return o;
    });
    // Creating this type in QML fails with the given text.
    qmlRegisterUncreatableType<zenvoro::InAppEventModalController>("Zenvoro.Engage", 1, 0, "InAppEventModalState", QStringLiteral("made by InAppEvents"));
    qmlRegisterType<zenvoro::CrescentStarIcon>("Zenvoro.Engage", 1, 0, "CrescentStarIcon");
    qmlRegisterType<zenvoro::RemotePicture>("Zenvoro.Engage", 1, 0, "RemotePicture");
    qmlRegisterType<zenvoro::NotificationPermissionController>("Zenvoro.Engage", 1, 0, "NotificationPermissionState");
}
// Runs the registration when the QCoreApplication object is constructed, so the names exist before
// an engine made after it loads any QML.
Q_COREAPP_STARTUP_FUNCTION(zenvoroRegisterEngageTypes)
