#pragma once
// The app's ad load slots and the banner they serve: resuming parked loads,
// making the main screen's banner, and its last click.
#include <QString>
#include <QtGlobal>
#include <optional>

namespace zenvoro {

class AdSlots {
public:
    virtual ~AdSlots() = default;
    virtual void resumeAllAdSlots(const QString& reason) = 0;
    virtual void resumeBanner(const QString& reason) = 0;
    virtual void createBannerAd() = 0;
    // Monotonic ms of the last banner click, cleared by the read.
    virtual std::optional<qint64> takeLastBannerClickAtMs() = 0;
};

} // namespace zenvoro
