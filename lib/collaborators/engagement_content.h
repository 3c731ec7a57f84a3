#pragma once
// The banner card and the in-app event: their models and the event's modal.
#include <QVariant>

namespace zenvoro {

class EngagementContent {
public:
    virtual ~EngagementContent() = default;
    // Null when there is nothing to show.
    virtual QVariant bannerCardModel() = 0;
    virtual QVariant inAppEventModel() = 0;
    virtual void showInAppEventModal() = 0;
    virtual bool inAppEventModalOpen() = 0;
};

} // namespace zenvoro
