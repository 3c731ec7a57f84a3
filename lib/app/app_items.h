#pragma once

#include <QList>

class QQuickItem;

namespace zenvoro {

// The visual children of an item that a walk over the app's items visits:
// none inside a web view. What lies there is the web engine's own (the page
// it draws), not the app's, and its classes carry no run-time type
// information: the undefined-behaviour checks of a sanitized build take any
// call on one of them from our code for a call on an object of a wrong type.
QList<QQuickItem*> appChildItems(const QQuickItem* item);

} // namespace zenvoro
