#pragma once
// The push wiring of the app. Start-up awaits init once; the push events
// carry the open-recency bucket of the local store.
#include "runtime/task.h"

#include <QObject>
#include <QString>
#include <memory>

namespace zenvoro {

class NotificationService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool initialized READ isInitialized NOTIFY changed)
public:
    static NotificationService& instance();
    static void resetForTests();

    // Wires the push handlers, presentation options, opt-in tracking and the
    // token registration; ends once they are wired.
    Task<void> init();
    bool isInitialized() const { return _initialized; }

    // The open_recency parameter of push events: the stored bucket, or "unknown".
    static QString openRecencyParam();

signals:
    void changed();

private:
    NotificationService() = default;
    bool _initialized = false;
};

} // namespace zenvoro
