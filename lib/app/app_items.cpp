/*
 * Lists an item's direct child items, answering none for a web view.
 */
#include "lib/app/app_items.h"

#include <QQuickItem>

namespace zenvoro {

QList<QQuickItem*> appChildItems(const QQuickItem* item)
{
    if (item->inherits("QQuickWebEngineView"))
        return {};
    return item->childItems();
}

} // namespace zenvoro
