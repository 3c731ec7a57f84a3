#pragma once
// The watch's usage events, relayed by the host over the compass channel and
// sent on to analytics. An event string is a bare name, or a name, "|", and
// key=value pairs joined by "&". Everything that arrives from the watch is
// bounded before it reaches analytics.
#include "runtime/task.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace zenvoro {

class BinaryMessenger;

struct WatchEvent {
    QString name;
    QVariantMap parameters; // texts and 64-bit integers
};

// Reads a watch event string; a string that cannot be read becomes the
// event's whole name. Names and keys are cut to 40 characters, text values to
// 100, at most 25 parameters are kept, and a string longer than 4096
// characters is cut before it is read.
WatchEvent parseWatchEventString(const QString& raw);

// Reads the string and sends the event to analytics under its own name.
void sendWatchEventString(const QString& raw);

class WatchManager {
public:
    static constexpr int kMaxRawLength = 4096;
    static constexpr int kMaxNameLength = 40;
    static constexpr int kMaxParameters = 25;
    static constexpr int kMaxValueLength = 100;

    static WatchManager& instance();

    // Asks the host for the events the watch stored, sends each to analytics
    // and answers the list (empty when the call fails). messenger defaults to
    // the host's.
    Task<QStringList> sendWatchEvent(BinaryMessenger* messenger = nullptr);

private:
    WatchManager() = default;
    static WatchManager* _instance;
};

} // namespace zenvoro
