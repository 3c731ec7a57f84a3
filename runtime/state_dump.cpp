/*
 * Keeps named readers in one process-wide map and calls them on every dump, in name order.
 */
#include "runtime/state_dump.h"
#include <QMap>
#include <QPointer>

namespace zenvoro {

namespace {
struct Reader {
    std::function<QJsonValue()> fn;
    QPointer<QObject> owner;
    // Tells a reader registered without an owner from one whose owner is gone, since the pointer
    // is null in both cases.
    bool hasOwner;
};
QMap<QString, Reader>& readers()
{
    static QMap<QString, Reader> r;
    return r;
}
} // namespace

void StateDump::add(const QString& name, std::function<QJsonValue()> reader, QObject* owner)
{
    readers().insert(name, Reader{std::move(reader), owner, owner != nullptr});
}

QJsonObject StateDump::dump()
{
    QJsonObject o;
    for (auto it = readers().cbegin(); it != readers().cend(); ++it) {
        if (it->hasOwner && !it->owner)
            continue;
        o.insert(it.key(), it->fn());
    }
    return o;
}

} // namespace zenvoro
