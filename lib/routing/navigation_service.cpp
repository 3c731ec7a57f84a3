/*
 * Keeps the stack of routes and tells the mirroring view, the observers and the awaiting callers
 * about each change. Pushes resolve a name through NavigationRoute and meet in _push, which
 * returns a task that stays open while the route is on the stack. pop, which popUntil repeats, or
 * a clearing push completes that task. The stack is changed before anyone is told, so listeners
 * that read it see the new state.
 */
#include "lib/routing/navigation_service.h"
#include "runtime/log.h"

namespace zenvoro {

namespace {
NavigationService* g_instance = nullptr;
}

NavigationService& NavigationService::instance()
{
    if (!g_instance)
        g_instance = new NavigationService();
    return *g_instance;
}

void NavigationService::resetForTests()
{
    delete g_instance;
    g_instance = nullptr;
}

void NavigationService::attachNavigator(QObject* navigatorView)
{
    // A QPointer holds the view without owning it: if the view is destroyed, hasNavigator turns
    // false by itself.
    _navigator = navigatorView;
    emit changed();
}

void NavigationService::detachNavigator()
{
    _navigator.clear();
    emit changed();
}

Task<QVariant> NavigationService::navigateToPage(const QString& name, const QVariant& arguments)
{
    if (!hasNavigator()) {
        log::d(QStringLiteral("[Navigation] no navigator yet, %1 not pushed").arg(name));
        return Task<QVariant>::fromValue(QVariant());
    }
    return _push(NavigationRoute::instance().generateRoute({name, arguments}), false);
}

Task<QVariant> NavigationService::navigateToPageClear(const QString& name)
{
    if (!hasNavigator()) {
        log::d(QStringLiteral("[Navigation] no navigator yet, %1 not pushed").arg(name));
        return Task<QVariant>::fromValue(QVariant());
    }
    return _push(NavigationRoute::instance().generateRoute({name, {}}), true);
}

Task<QVariant> NavigationService::push(const RouteSettings& settings)
{
    if (!hasNavigator())
        return Task<QVariant>::fromValue(QVariant());
    return _push(NavigationRoute::instance().generateRoute(settings), false);
}

Task<QVariant> NavigationService::_push(PageRoute route, bool clear)
{
    const PageRoute* prev = top();
    // Copied, not kept as a pointer: the swap or a growing vector below would leave prev dangling.
    std::optional<PageRoute> previous = prev ? std::optional<PageRoute>(*prev) : std::nullopt;
    // The completer is shared, so the copy of the entry put on the stack completes the same task
    // that is returned here.
    Entry e{_nextId++, std::move(route), std::make_shared<Completer<QVariant>>()};
    Task<QVariant> result = e.done->task();
    std::vector<Entry> removed;
    if (clear)
        removed.swap(_stack);
    _stack.push_back(e);
    const PageRoute& pushed = _stack.back().route;
    // With A and B on the stack, a clearing push of C leaves just C and emits stackCleared once. A
    // and B get no routePopped or didPop; observers see didPush(C) with B as previous.
    if (clear)
        emit stackCleared(pushed.toVariant());
    else
        emit routePushed(pushed.toVariant());
    // Walks a copy of the list, so an observer may add another one during the call without
    // breaking the loop.
    for (auto& o : std::vector(_observers))
        o->didPush(pushed, previous ? &*previous : nullptr);
    // Routes removed from below complete without a result.
    for (auto& r : removed)
        r.done->complete(QVariant());
    emit changed();
    return result;
}

bool NavigationService::pop(const QVariant& result)
{
    // Also covers an empty stack. The refused route's task stays open and the result is dropped.
    if (_stack.size() <= 1)
        return false; // the last route stays
    Entry e = std::move(_stack.back());
    _stack.pop_back();
    emit routePopped(e.route.toVariant());
    for (auto& o : std::vector(_observers))
        o->didPop(e.route, top());
    emit changed();
    // Completed last, so code that awaits the route and then navigates finds the pop finished and
    // announced.
    e.done->complete(result);
    return true;
}

bool NavigationService::popUntil(const QString& name)
{
    int found = -1;
    // Searches from the top, so the nearest of several equal names wins: with /home, /calibrate,
    // /home, /ar_qibla, asking for /home gives index 2 and one pop.
    for (int i = int(_stack.size()) - 1; i >= 0; --i)
        if (_stack[size_t(i)].route.settings.name == name) {
            found = i;
            break;
        }
    if (found < 0)
        return false;
    // found is at least 0, so the loop runs only with two or more routes, and pop does not refuse.
    // A match already on top pops nothing and still returns true.
    while (int(_stack.size()) - 1 > found)
        pop();
    return true;
}

QString NavigationService::topRouteName() const
{
    const PageRoute* t = top();
    return t ? t->settings.name.value_or(QString()) : QString();
}

QList<PageRoute> NavigationService::routes() const
{
    QList<PageRoute> out;
    for (const auto& e : _stack)
        out << e.route;
    return out;
}

QVariantList NavigationService::routesVariant() const
{
    QVariantList out;
    for (const auto& e : _stack)
        out << e.route.toVariant();
    return out;
}

} // namespace zenvoro
