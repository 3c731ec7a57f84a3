#include "lib/utils/qibla_declination.h"

namespace zenvoro {

Task<double> QiblaDeclination::forLocation(double, double)
{
    // Answered from the event loop, as a real look-up would be.
    co_await delay(0);
    co_return 0.0;
}

} // namespace zenvoro
