#pragma once
// What the tours and tests do to the simulated compass besides turning it.
namespace zenvoro {
class Host;
}

namespace zenvoro::host {

// A magnet (+85 uT) held beside the phone from now on, or taken away, as
// the M key in the window does. Nothing without the simulated compass.
void holdMagnet(Host& host, bool held);

} // namespace zenvoro::host
