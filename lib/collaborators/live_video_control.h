#pragma once
// Control of the live-stream player and its viewing time.
#include <QString>
#include <QVariantMap>
#include <optional>

namespace zenvoro {

class LiveVideoControl {
public:
    virtual ~LiveVideoControl() = default;
    // Duration parameters of the viewing that just ended, if one was tracked.
    virtual std::optional<QVariantMap> liveViewDuration() = 0;
    virtual void pauseLiveVideo(bool mute) = 0;
    virtual void resumeLiveVideo() = 0;
    virtual void startLiveViewTracking(const QString& contentType) = 0;
    // The selected story's position and the current stream's id.
    virtual int liveStreamPosition() = 0;
    virtual QString currentStreamId() = 0;
};

} // namespace zenvoro
