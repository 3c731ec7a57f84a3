#pragma once
// Reading remote values by key.
#include <QString>

namespace zenvoro {

class RemoteValues {
public:
    virtual ~RemoteValues() = default;
    virtual bool getBool(const QString& key) = 0;
    virtual int getInt(const QString& key) = 0;
    virtual QString getString(const QString& key) = 0;
};

} // namespace zenvoro
