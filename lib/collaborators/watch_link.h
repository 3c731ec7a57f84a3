#pragma once
// The link to the companion watch.
namespace zenvoro {

class WatchLink {
public:
    virtual ~WatchLink() = default;
    // Sends the watch's pending analytics events on.
    virtual void sendWatchEvents() = 0;
};

} // namespace zenvoro
