#include "lib/app/services.h"

namespace zenvoro {

Task<void> Services::init()
{
    co_return;
}

} // namespace zenvoro
