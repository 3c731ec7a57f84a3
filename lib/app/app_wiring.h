#pragma once
// The app root's hand-over of collaborators: makes the real implementation of
// every collaborator interface (lib/collaborators/) from the root's objects
// and the app-wide services, and hands them to the managers that use them.
//
// Every collaborator a manager declares must be set here. The few whose
// implementation is still being built are listed in waiting(); any other
// unset one is a wiring error, logged at start-up (and failing the app-root
// composition test).
#include "lib/collaborators/ad_slots.h"
#include "lib/collaborators/app_state_source.h"
#include "lib/collaborators/compass_feed.h"
#include "lib/collaborators/current_page.h"
#include "lib/collaborators/deep_links.h"
#include "lib/collaborators/dial_designs.h"
#include "lib/collaborators/engagement_content.h"
#include "lib/collaborators/found_state.h"
#include "lib/collaborators/full_screen_ad_state.h"
#include "lib/collaborators/live_video_control.h"
#include "lib/collaborators/location_access.h"
#include "lib/collaborators/location_permission_helper.h"
#include "lib/collaborators/magnetometer_control.h"
#include "lib/collaborators/map_control.h"
#include "lib/collaborators/navigator.h"
#include "lib/collaborators/notification_permission.h"
#include "lib/collaborators/quick_actions.h"
#include "lib/collaborators/remote_value_listener.h"
#include "lib/collaborators/remote_values.h"
#include "lib/collaborators/review_flow.h"
#include "lib/collaborators/review_prompt.h"
#include "lib/collaborators/review_triggers.h"
#include "lib/collaborators/screen_orientation.h"
#include "lib/collaborators/start_experience.h"
#include "lib/collaborators/translator.h"
#include "lib/collaborators/user_records.h"
#include "lib/collaborators/watch_link.h"
#include "lib/managers/full_screen_ads.h"
#include "lib/utils/qibla_found_gate.h"

#include <QMap>
#include <QObject>
#include <QStringList>
#include <memory>
#include <vector>

namespace zenvoro {

class AppProviders;

class AppWiring : public QObject {
    Q_OBJECT
public:
    // The one implementation of each interface that the managers receive.
    struct Provided {
        RemoteValues* remoteValues = nullptr;
        RemoteValueListener* remoteValueListener = nullptr;
        CurrentPage* currentPage = nullptr;
        Navigator* navigator = nullptr;
        Translator* translator = nullptr;
        MagnetometerControl* magnetometer = nullptr;
        LocationAccess* location = nullptr;
        LocationPermissionHelper* locationPermissionHelper = nullptr;
        NotificationPermission* notificationPermission = nullptr;
        LiveVideoControl* liveVideo = nullptr;
        ScreenOrientation* orientation = nullptr;
        FullScreenAds* fullScreenAds = nullptr;
        AdSlots* adSlots = nullptr;
        AppStateSource* appState = nullptr;
        AdScreenLink* adScreenLink = nullptr;
        FullScreenAdState* fullScreenAd = nullptr;
        ReviewPrompt* reviewPrompt = nullptr;
        ReviewFlow* reviewFlow = nullptr;
        ReviewTriggers* reviewTriggers = nullptr;
        EngagementContent* engagement = nullptr;
        QuickActions* quickActions = nullptr;
        DeepLinks* deepLinks = nullptr;
        UserRecords* userRecords = nullptr;
        MapControl* map = nullptr;
        StartExperience* startExperience = nullptr;
        WatchLink* watch = nullptr;
        CompassFeed* compassFeed = nullptr;
        FoundState* foundState = nullptr;
        DialDesigns* dialDesigns = nullptr;
        QiblaFoundGate* compassGate = nullptr;
    };

    explicit AppWiring(AppProviders& root);
    ~AppWiring() override;

    // Hands the collaborators to every manager (again after a change).
    void install();

    const Provided& provided() const { return _p; }

    // "Manager.collaborator" names that are unset after install(), sorted.
    QStringList unset() const;
    // Unset collaborators that wait for an implementation still being built,
    // with what they wait for. Shrinks as the implementations land.
    static QMap<QString, QString> waiting();
    // Unset collaborators that are not waiting: each is a wiring error.
    QStringList errors() const;

private:
    template <typename T, typename... A> T* make(A&&... a)
    {
        auto owned = std::make_unique<T>(std::forward<A>(a)...);
        T* raw = owned.get();
        _owned.push_back(std::shared_ptr<void>(owned.release(), [](void* p) { delete static_cast<T*>(p); }));
        return raw;
    }
    void _uninstall();

    AppProviders& _root;
    Provided _p;
    std::vector<std::shared_ptr<void>> _owned;
    // The compass page's gate attached to the found state (ends before the
    // gate goes).
    Subscription _compassGateLink;
    bool _installed = false;
};

} // namespace zenvoro
