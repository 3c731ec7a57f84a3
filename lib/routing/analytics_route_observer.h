#pragma once
// Reports a screen view to the analytics service whenever a named page route
// comes to the top of the navigator: pushed, put in place of another, or
// uncovered by a pop. Routes without a name (dialogs, sheets) report nothing.
#include <QString>
#include <optional>

namespace zenvoro {

struct ObservedRoute {
    QString name;            // the route settings' name; empty when unnamed
    bool isPageRoute = true; // false for dialogs, popups and sheets
};

class AnalyticsRouteObserver {
public:
    void didPush(const ObservedRoute& route, const std::optional<ObservedRoute>& previousRoute = std::nullopt);
    void didReplace(const std::optional<ObservedRoute>& newRoute, const std::optional<ObservedRoute>& oldRoute = std::nullopt);
    void didPop(const ObservedRoute& route, const std::optional<ObservedRoute>& previousRoute);

private:
    void _sendScreenView(const ObservedRoute& route);
};

} // namespace zenvoro
