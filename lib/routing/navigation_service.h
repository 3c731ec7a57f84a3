#pragma once
// The app's one navigator: a stack of page routes held here in C++ and
// mirrored by the page stack of the root view. Pages are reached only by route
// name (push, or push and clear the stack). Observers (the analytics route
// observer) hear every push and pop.
//
// The navigator "exists" once the root view has attached its page stack; until
// then navigateToPage does nothing and `context` is null.
#include "lib/routing/navigation_route.h"
#include "runtime/task.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace zenvoro {

class NavigatorObserver {
public:
    virtual ~NavigatorObserver() = default;
    // previous: the route that was on top before (absent for the first).
    virtual void didPush(const PageRoute& route, const PageRoute* previous) = 0;
    // previous: the route that is on top again.
    virtual void didPop(const PageRoute& route, const PageRoute* previous) = 0;
};

class NavigationService : public QObject {
    Q_OBJECT
    Q_PROPERTY(int depth READ depth NOTIFY changed)
    Q_PROPERTY(QString topRouteName READ topRouteName NOTIFY changed)
    Q_PROPERTY(QVariantList routes READ routesVariant NOTIFY changed)

public:
    static NavigationService& instance();
    static void resetForTests();

    // The root view's page stack (the navigator's "current state").
    Q_INVOKABLE void attachNavigator(QObject* navigatorView);
    Q_INVOKABLE void detachNavigator();
    bool hasNavigator() const { return !_navigator.isNull(); }
    // The navigator's context: the app's global context, null before the
    // navigator is built.
    QObject* context() const { return _navigator.data(); }

    // Pushes the named route; completes when it is popped (with its result).
    // Before the navigator exists: completes at once, pushes nothing.
    Task<QVariant> navigateToPage(const QString& name, const QVariant& arguments = {});
    // Pushes the named route and removes every route below it.
    Task<QVariant> navigateToPageClear(const QString& name);
    // A direct push of route settings (the update gate's push awaits this).
    Task<QVariant> push(const RouteSettings& settings);

    Q_INVOKABLE bool pop(const QVariant& result = {});
    // Pops routes until one whose settings name is `name` is on top; false
    // when none is found (nothing is popped then).
    Q_INVOKABLE bool popUntil(const QString& name);
    Q_INVOKABLE void navigateTo(const QString& name) { detach(navigateToPage(name), QStringLiteral("[Navigation]")); }

    int depth() const { return int(_stack.size()); }
    QString topRouteName() const;
    const PageRoute* top() const { return _stack.empty() ? nullptr : &_stack.back().route; }
    QList<PageRoute> routes() const;
    QVariantList routesVariant() const;

    void addObserver(std::shared_ptr<NavigatorObserver> observer) { _observers.push_back(std::move(observer)); }

signals:
    void changed();
    // For the page stack that mirrors the routes.
    void routePushed(const QVariantMap& route);
    void routePopped(const QVariantMap& route);
    void stackCleared(const QVariantMap& route); // new sole route

private:
    struct Entry {
        quint64 id;
        PageRoute route;
        std::shared_ptr<Completer<QVariant>> done;
    };
    NavigationService() = default;
    Task<QVariant> _push(PageRoute route, bool clear);

    std::vector<Entry> _stack;
    QPointer<QObject> _navigator;
    std::vector<std::shared_ptr<NavigatorObserver>> _observers;
    quint64 _nextId = 1;
};

} // namespace zenvoro
