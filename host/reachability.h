#pragma once
// What a finger meets: every control a person can see on the window lies
// inside it, and a tap at its centre reaches it (the item that takes the tap
// there is the control or one of its children). Tours run it on each page.
//
// A control is a shown, enabled item that takes taps: a mouse area with a
// handler, a button or switch, an item with a tap handler. Mouse areas without
// a handler only keep taps from what lies below and are not controls. A
// control scrolled out of its list is reached by scrolling and is skipped; one
// cut off by any other clipping item is not reachable. Controls below a shown
// modal layer (an item whose `modal` property is true: a sheet, a dialog, a
// blocking card, a full-screen ad) are meant to be out of reach. A notice
// (an item whose `notice` property is true: a toast, a snack bar) may lie over
// a page's content but not over a control: it hides what a person must tap,
// even where taps pass through it.
#include <QPointF>
#include <QStringList>

class QQuickItem;
class QQuickWindow;

namespace zenvoro::host {

struct ReachabilityFault {
    QString control; // a path of object names (and the type where unnamed)
    QString problem; // "outside the window", "cut off by ...", "covered by ...", "hidden by ..."
};

QList<ReachabilityFault> auditReachability(QQuickWindow* window);
// The item that a press at scenePos would reach first (nullptr: none).
QQuickItem* tapReceiverAt(QQuickWindow* window, const QPointF& scenePos);
// For messages: the item's object name and those of its named ancestors.
QString describeItem(const QQuickItem* item);

} // namespace zenvoro::host
