#pragma once
// The stream manager's variant for the other platform: only the base start
// values (no stories, three cards), no player and no work of its own.
#include "lib/managers/live_kaaba_manager.h"

namespace zenvoro {

class LiveKaabaManagerAndroid : public LiveKaabaManager {
    Q_OBJECT
public:
    explicit LiveKaabaManagerAndroid(QObject* parent = nullptr) : LiveKaabaManager(parent) {}
    ~LiveKaabaManagerAndroid() override { stopWatchHeartbeat(); }

    static constexpr const char* kDefaultVideoId = "-VsnhrnIAko";
    static QString currentVideoId();
    // No player: only notes the id it would play.
    void updateVideo() override;
};

} // namespace zenvoro
