#include "lib/managers/notification_service.h"
#include "lib/utils/cache_helper.h"

namespace zenvoro {

namespace {
std::unique_ptr<NotificationService>& holder()
{
    static std::unique_ptr<NotificationService> p;
    return p;
}
} // namespace

NotificationService& NotificationService::instance()
{
    auto& p = holder();
    if (!p)
        p.reset(new NotificationService);
    return *p;
}

void NotificationService::resetForTests() { holder().reset(); }

Task<void> NotificationService::init()
{
    // The push platform's handlers are wired here once it is in place.
    if (!_initialized) {
        _initialized = true;
        emit changed();
    }
    return Task<void>::done();
}

QString NotificationService::openRecencyParam()
{
    return CacheHelper::instance().openRecency().value_or(QStringLiteral("unknown"));
}

} // namespace zenvoro
