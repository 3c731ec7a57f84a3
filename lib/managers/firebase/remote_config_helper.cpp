// Temporary minimal remote values (everything reads as its zero value) so
// that every component links; replaced by the full remote-value store.
#include "lib/managers/firebase/remote_config_helper.h"

namespace zenvoro {

RemoteConfigHelper& RemoteConfigHelper::instance()
{
    static RemoteConfigHelper r;
    return r;
}

bool RemoteConfigHelper::getBool(const QString&) const { return false; }
int RemoteConfigHelper::getInt(const QString&) const { return 0; }
QString RemoteConfigHelper::getString(const QString&) const { return {}; }

} // namespace zenvoro
