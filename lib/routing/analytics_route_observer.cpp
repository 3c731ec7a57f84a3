/*
 * Turns route changes into screen views: the route callbacks decide whether a page has come into
 * view, and _sendScreenView passes its name on. The callbacks return without waiting for the
 * answer, and a failure ends in the log, so navigation never depends on analytics.
 */
#include "lib/routing/analytics_route_observer.h"
#include "lib/platform/analytics_platform.h"
#include "lib/platform/host.h"
#include "runtime/log.h"

namespace zenvoro {

void AnalyticsRouteObserver::didPush(const ObservedRoute& route, const std::optional<ObservedRoute>&)
{
    if (route.isPageRoute)
        _sendScreenView(route);
}

void AnalyticsRouteObserver::didReplace(const std::optional<ObservedRoute>& newRoute, const std::optional<ObservedRoute>&)
{
    if (newRoute && newRoute->isPageRoute)
        _sendScreenView(*newRoute);
}

void AnalyticsRouteObserver::didPop(const ObservedRoute& route, const std::optional<ObservedRoute>& previousRoute)
{
    // Both routes must be pages: closing a dialog over /home gives route.isPageRoute false, so
    // /home, visible all along, is not counted twice.
    if (previousRoute && previousRoute->isPageRoute && route.isPageRoute)
        _sendScreenView(*previousRoute);
}

void AnalyticsRouteObserver::_sendScreenView(const ObservedRoute& route)
{
    if (route.name.isEmpty())
        return;
    // The try covers a throw while the call is started; an error that arrives later is read in the
    // callback.
    try {
        auto* a = platform<AnalyticsPlatform>();
        if (!a)
            return;
        auto st = a->logScreenView(route.name).state();
        // Not owning: a call that never answers must not keep itself alive.
        st->addCallback([weak = std::weak_ptr(st)] {
            const auto st = weak.lock();
            if (st && st->error)
                log::d(QStringLiteral("[Analytics] screen view failed: ") + describeException(st->error));
        });
    } catch (...) {
        log::d(QStringLiteral("[Analytics] screen view failed: ") + describeException(std::current_exception()));
    }
}

} // namespace zenvoro
