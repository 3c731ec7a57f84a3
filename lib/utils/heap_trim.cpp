/*
 * Each after() call restarts one shared single-shot timer, whose timeout runs now() to ask glibc
 * for a trim.
 */
#include "lib/utils/heap_trim.h"
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zenvoro {

namespace {
QTimer& timer()
{
    static QPointer<QTimer> t;
    // The application owns the timer; once it is deleted, QPointer reads null instead of dangling.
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

} // namespace zenvoro
