#pragma once
// Remote values by key: the compiled-in pinned map wins, then the synced
// values, then the built-in defaults, then false, 0 or the empty text.
#include <QString>

namespace zenvoro {

class RemoteConfigHelper {
public:
    static RemoteConfigHelper& instance();
    bool getBool(const QString& key) const;
    int getInt(const QString& key) const;
    QString getString(const QString& key) const;
};

} // namespace zenvoro
