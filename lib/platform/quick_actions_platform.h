#pragma once
// Home-screen quick actions: the items shown when the user long-presses the
// app icon, and the launches through one of them.
#include "runtime/stream.h"

#include <QList>
#include <QString>

namespace zenvoro {

struct QuickActionItem {
    QString type;  // e.g. "quickactions_rate"
    QString title; // in the app's language
    QString icon;  // an image the host provides, e.g. "right"
    bool operator==(const QuickActionItem&) const = default;
};

class QuickActionsPlatform {
public:
    virtual ~QuickActionsPlatform() = default;
    // Replaces the registered items.
    virtual void setShortcutItems(const QList<QuickActionItem>& items) = 0;
    // The type of each chosen item; a choice that started the app is
    // delivered to the first listener.
    virtual Stream<QString> launches() = 0;
};

} // namespace zenvoro
