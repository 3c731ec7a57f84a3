#pragma once
// What the tours and tests do to the simulated compass besides turning it.
#include <optional>

namespace zenvoro {
class Host;
}

namespace zenvoro::host {

// A magnet (+85 uT) held beside the phone from now on, or taken away, as
// the M key in the window does. Nothing without the simulated compass.
void holdMagnet(Host& host, bool held);
// Where the simulated phone points now (true north, as its next reading
// reports it); nothing without the simulated compass.
std::optional<double> phoneHeading(Host& host);

} // namespace zenvoro::host
