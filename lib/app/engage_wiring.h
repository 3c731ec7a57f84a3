#pragma once
// The engagement pieces' collaborators, made and handed over by the app root:
// the notification page's steps (the system prompt, then the onboarding's
// next step) and where a tapped sun-shadow reminder leads.
#include "runtime/task.h"

#include <QVariant>

namespace zenvoro {

class LocationManager;

struct EngageWiring {
    static void wire(LocationManager* location);
    // The store's review sheet (the screen state's review call).
    static Task<bool> isReviewAvailable();
    static Task<void> requestReview();
    // The app's store listing (the store app, else the web page).
    static Task<bool> openStoreListing();
    // The screen state's banner card and in-app event, rebuilt from the
    // remote values (null when there is none).
    static QVariant bannerCardModel();
    static QVariant inAppEventModel();
};

} // namespace zenvoro
