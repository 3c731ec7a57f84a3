#include "lib/utils/heap_trim.h"
#include "lib/managers/app_manager.h"
#include "lib/routing/navigation_service.h"
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <utility>

namespace zenvoro {

namespace {
QTimer& timer()
{
    static QPointer<QTimer> t;
    if (!t) {
        t = new QTimer(QCoreApplication::instance());
        t->setSingleShot(true);
        QObject::connect(t, &QTimer::timeout, [] { HeapTrim::now(); });
    }
    return *t;
}
} // namespace

void HeapTrim::after(int quietMs)
{
    if (!QCoreApplication::instance())
        return;
    timer().start(quietMs);
}

bool HeapTrim::now()
{
#if defined(__GLIBC__)
    return malloc_trim(0) != 0;
#else
    return false;
#endif
}

void HeapTrim::followApp()
{
    after();
    QObject* ctx = &timer();
    NavigationService& nav = NavigationService::instance();
    QObject::connect(&nav, &NavigationService::routePushed, ctx, [] { after(); });
    QObject::connect(&nav, &NavigationService::routePopped, ctx, [] { after(); });
    QObject::connect(&nav, &NavigationService::stackCleared, ctx, [] { after(); });
    AppManager& app = AppManager::instance();
    QObject::connect(&app, &AppManager::changed, ctx, [&app, last = app.currentIndex()]() mutable {
        if (app.currentIndex() != std::exchange(last, app.currentIndex()))
            after();
    });
}

} // namespace zenvoro
