#pragma once
// Remote values below the pinned map: the synced value when its kind matches
// exactly, else the built-in default of that kind, else false, 0 or "".
#include <QString>

namespace zenvoro {

class FirestoreDataHelper {
public:
    static bool getBool(const QString& key);
    static int getInt(const QString& key); // a value beyond int is clamped
    static QString getString(const QString& key);
};

} // namespace zenvoro
