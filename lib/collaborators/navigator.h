#pragma once
// Opening pages by route name.
#include <QString>

namespace zenvoro {

class Navigator {
public:
    virtual ~Navigator() = default;
    // A page is on screen that routes can be pushed over.
    virtual bool hasContext() = 0;
    virtual void pushRoute(const QString& route) = 0;
    // Replaces the whole stack with the route.
    virtual void pushRouteClearingStack(const QString& route) = 0;
};

} // namespace zenvoro
