#include "host/reachability.h"
#include "host/host_runner.h"

#include <QMetaMethod>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <functional>

namespace zenvoro::host {

namespace {

// QObject::isSignalConnected is protected; a member pointer taken through a
// derived class reaches it without a cast (QML signal handlers count).
struct ConnectionPeek : QObject {
    static bool connected(const QObject* o, const char* signature)
    {
        const int index = o->metaObject()->indexOfSignal(signature);
        if (index < 0)
            return false;
        auto isConnected = &ConnectionPeek::isSignalConnected;
        return (o->*isConnected)(o->metaObject()->method(index));
    }
};

bool hasPointerHandler(const QQuickItem* item)
{
    for (const QObject* c : item->children())
        if (c->inherits("QQuickPointerHandler") && c->property("enabled").toBool())
            return true;
    return false;
}

bool hasTapHandler(const QQuickItem* item)
{
    for (const QObject* c : item->children())
        if (c->inherits("QQuickTapHandler") && c->property("enabled").toBool())
            return true;
    return false;
}

bool takesPresses(const QQuickItem* item)
{
    // A text takes presses only on a link, and passes the rest on.
    if (item->inherits("QQuickText"))
        return false;
    return (item->acceptedMouseButtons() & Qt::LeftButton) || hasPointerHandler(item);
}

bool isControl(const QQuickItem* item)
{
    if (item->inherits("QQuickMouseArea")) {
        for (const char* s : {"clicked(QQuickMouseEvent*)", "pressed(QQuickMouseEvent*)", "released(QQuickMouseEvent*)",
                              "doubleClicked(QQuickMouseEvent*)", "pressAndHold(QQuickMouseEvent*)"})
            if (ConnectionPeek::connected(item, s))
                return true;
        return false;
    }
    return item->inherits("QQuickAbstractButton") || hasTapHandler(item);
}

// Children in the order they are painted (and hit last to first).
QList<QQuickItem*> paintOrder(const QQuickItem* item)
{
    QList<QQuickItem*> children = appChildItems(item);
    std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    return children;
}

QQuickItem* receiverIn(QQuickItem* item, const QPointF& scenePos)
{
    if (!item->isVisible() || !item->isEnabled())
        return nullptr;
    const QPointF local = item->mapFromScene(scenePos);
    if (item->clip() && !item->contains(local))
        return nullptr;
    const QList<QQuickItem*> children = paintOrder(item);
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (QQuickItem* r = receiverIn(*it, scenePos))
            return r;
    return takesPresses(item) && item->contains(local) ? item : nullptr;
}

double shownOpacity(const QQuickItem* item)
{
    double o = 1;
    for (; item; item = item->parentItem())
        o *= item->opacity();
    return o;
}

// A modal layer (a sheet, a dialog) lies over other controls on purpose.
bool coversOnPurpose(const QQuickItem* item)
{
    return item->isVisible() && item->property("modal").toBool();
}

// The layer, if any, that holds `receiver` but not `control`.
bool underCoveringLayer(const QQuickItem* control, const QQuickItem* receiver)
{
    for (const QQuickItem* m = receiver; m; m = m->parentItem())
        if (coversOnPurpose(m) && !m->isAncestorOf(control) && m != control)
            return true;
    return false;
}

QRectF sceneRect(const QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

} // namespace

QString describeItem(const QQuickItem* item)
{
    QStringList parts;
    for (const QQuickItem* i = item; i; i = i->parentItem()) {
        if (!i->objectName().isEmpty())
            parts.prepend(i->objectName());
        else if (i == item)
            parts.prepend(QString::fromLatin1(i->metaObject()->className()));
    }
    return parts.join(QLatin1Char('/'));
}

QQuickItem* tapReceiverAt(QQuickWindow* window, const QPointF& scenePos)
{
    return window ? receiverIn(window->contentItem(), scenePos) : nullptr;
}

namespace {

bool reaches(QQuickWindow* window, const QQuickItem* control, const QPointF& at, QString* cover)
{
    QQuickItem* receiver = tapReceiverAt(window, at);
    if (receiver == control || (receiver && control->isAncestorOf(receiver)))
        return true;
    if (receiver && underCoveringLayer(control, receiver))
        return true;
    if (cover)
        *cover = receiver ? describeItem(receiver) : QStringLiteral("nothing");
    return false;
}

// The part of the control that its lists show (nothing when a list has
// scrolled it away); a clip by anything else that cuts the control is noted.
QRectF shownPart(const QQuickItem* control, QQuickItem** scroller, QString* cutBy)
{
    QRectF rect = sceneRect(control);
    for (const QQuickItem* a = control->parentItem(); a; a = a->parentItem()) {
        if (!a->clip())
            continue;
        const QRectF clipRect = sceneRect(a);
        if (a->inherits("QQuickFlickable")) {
            if (!*scroller)
                *scroller = const_cast<QQuickItem*>(a);
            rect = rect.intersected(clipRect);
            if (rect.width() < 1 || rect.height() < 1)
                return {};
        } else if (!clipRect.adjusted(-0.5, -0.5, 0.5, 0.5).contains(rect)) {
            *cutBy = describeItem(a);
            return rect;
        }
    }
    return rect;
}

// A person scrolls a list until the row is in sight, a third from the top.
bool reachesAfterScrolling(QQuickWindow* window, QQuickItem* control, QQuickItem* flick)
{
    const qreal y = flick->property("contentY").toReal();
    const qreal maxY = flick->property("contentHeight").toReal() - flick->height() + flick->property("originY").toReal();
    auto* content = flick->property("contentItem").value<QQuickItem*>();
    if (!content || maxY <= 0)
        return false;
    const qreal top = control->mapToItem(content, QPointF(0, 0)).y();
    flick->setProperty("contentY", std::clamp<qreal>(top - flick->height() / 3, 0, maxY));
    QQuickItem* dummyScroller = nullptr;
    QString cut;
    const QRectF part = shownPart(control, &dummyScroller, &cut);
    const bool ok = !part.isEmpty() && cut.isEmpty() && reaches(window, control, part.center(), nullptr);
    flick->setProperty("contentY", y);
    return ok;
}

} // namespace

QList<ReachabilityFault> auditReachability(QQuickWindow* window)
{
    QList<ReachabilityFault> faults;
    if (!window)
        return faults;
    const QRectF bounds(QPointF(0, 0), window->size());
    // Controls and notices with their place in the painting order: what is
    // painted later lies above.
    QList<std::pair<QQuickItem*, int>> controls;
    QList<std::pair<QQuickItem*, int>> notices;
    int order = 0;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible() || item->opacity() <= 0)
            return;
        const int at = order++;
        if (item->property("notice").toBool() && shownOpacity(item) >= 0.05)
            notices.append({item, at});
        if (!item->isEnabled())
            return;
        for (QQuickItem* c : paintOrder(item))
            walk(c);
        if (isControl(item) && item->width() > 0 && item->height() > 0 && shownOpacity(item) >= 0.05)
            controls.append({item, at});
    };
    walk(window->contentItem());
    for (const auto& [item, at] : controls) {
        QQuickItem* scroller = nullptr;
        QString cutBy;
        const QRectF rect = shownPart(item, &scroller, &cutBy);
        if (rect.isEmpty())
            continue; // scrolled out of its list: reached by scrolling
        if (!cutBy.isEmpty()) {
            faults.append({describeItem(item), QStringLiteral("cut off by ") + cutBy});
            continue;
        }
        if (!bounds.adjusted(-0.5, -0.5, 0.5, 0.5).contains(rect)) {
            faults.append({describeItem(item), QStringLiteral("outside the window")});
            continue;
        }
        QString cover;
        const bool reached = reaches(window, item, rect.center(), &cover);
        // A notice (a toast, a snack bar) keeps off the controls that are in
        // reach: one over a control hides it, whether or not taps pass
        // through it.
        QQuickItem* receiver = tapReceiverAt(window, rect.center());
        const bool outOfReachOnPurpose = receiver && receiver != item && !item->isAncestorOf(receiver) && underCoveringLayer(item, receiver);
        const auto hiding = std::find_if(notices.cbegin(), notices.cend(), [&, item = item, at = at](const auto& n) {
            return n.second > at && !n.first->isAncestorOf(item) && sceneRect(n.first).contains(rect.center());
        });
        if (!outOfReachOnPurpose && hiding != notices.cend()) {
            faults.append({describeItem(item), QStringLiteral("hidden by ") + describeItem(hiding->first)});
            continue;
        }
        if (reached)
            continue;
        // A backdrop (the dimmed surround of a sheet) is reached wherever
        // nothing lies over it.
        if (rect.width() * rect.height() >= 0.9 * bounds.width() * bounds.height()) {
            bool any = false;
            for (const QPointF& f : {QPointF(0.1, 0.1), QPointF(0.9, 0.1), QPointF(0.1, 0.9), QPointF(0.9, 0.9)})
                any = any || reaches(window, item, QPointF(rect.left() + f.x() * rect.width(), rect.top() + f.y() * rect.height()), nullptr);
            if (any)
                continue;
        }
        if (scroller && reachesAfterScrolling(window, item, scroller))
            continue;
        faults.append({describeItem(item), QStringLiteral("covered by ") + cover});
    }
    return faults;
}

} // namespace zenvoro::host
