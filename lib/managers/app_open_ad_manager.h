#pragma once
// Class-wide state of the app-open ads that other parts read: whether an
// app-open ad is on screen, and whether one is loading or about to show. The
// "app_open" load slot is registered on first use; it serves the latest show
// request (none yet: an attempt fails at once with "no requester").
#include "lib/managers/ad_load_slot.h"

#include <functional>

namespace zenvoro {

class AppOpenAdManager {
public:
    static AdLoadSlot& slot();

    // An app-open ad is on screen (from its impression to dismissal or a
    // failure to show or load).
    static bool appOpenAdShown();
    static void setAppOpenAdShown(bool on);
    // The ad was told to show and its impression has not arrived yet.
    static bool appOpenAboutToShow();
    static void setAppOpenAboutToShow(bool on);
    // The 2 s retry of a show request is scheduled.
    static bool appOpenRetryPending();
    static void setAppOpenRetryPending(bool on);

    // True while the slot has an attempt in flight or a retry timer, or a
    // retry is pending, or an ad is about to show.
    static bool isLoadingOrAboutToShow();

    // The requester of the show request the slot serves (set per request).
    static void setActiveRequester(std::function<void(std::shared_ptr<AdLoadAttempt>)> requester);

    static void resetForTests();
};

} // namespace zenvoro
