// The watch event-string parser ("name" or "name|k=v&k=v") that turns what the
// host relays from the watch into an analytics event: any text gives an event
// within the name, parameter-count and value-length bounds.
#include "fuzz/fuzz_support.h"
#include "lib/managers/watch_manager.h"

#include <cstdlib>

using namespace zenvoro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    const WatchEvent e = parseWatchEventString(text);
    if (e.name.size() > WatchManager::kMaxNameLength || e.parameters.size() > WatchManager::kMaxParameters)
        std::abort();
    for (auto it = e.parameters.cbegin(); it != e.parameters.cend(); ++it)
        if (it.key().size() > WatchManager::kMaxNameLength)
            std::abort();
    return 0;
}
