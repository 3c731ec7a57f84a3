#pragma once
// The route table: every full-screen page of the app is reached by a route
// name. generateRoute never fails: an unknown name shows the splash with empty
// route settings, so the splash runs its flow again.
#include <QString>
#include <QUrl>
#include <QVariant>
#include <optional>

namespace zenvoro {

// Name and arguments a route carries (what a page reads from its route).
struct RouteSettings {
    std::optional<QString> name;
    QVariant arguments;
};

enum class RouteTransition {
    Standard, // the platform's push transition with the back-swipe
    Fade,     // opacity 0 -> 1 with the route's animation, no slide
};

struct PageRoute {
    QString page; // page type, e.g. "SplashView"
    RouteSettings settings;
    RouteTransition transition = RouteTransition::Standard;
    bool opaque = true; // false leaves the page below painted
    int forwardMs = 300;
    int reverseMs = 300;

    // Where the page's view lives: qrc:/ui/pages/<page>.qml when it is built,
    // else the plain titled placeholder page.
    QUrl viewUrl() const;
    bool hasOwnView() const;
    QVariantMap toVariant() const;
};

class NavigationRoute {
public:
    static NavigationRoute& instance();

    // Route names, exact and case-sensitive.
    static constexpr const char* splash = "/";
    static constexpr const char* locateMe = "/locateme";
    static constexpr const char* calibrate = "/calibrate";
    static constexpr const char* home = "/home";
    static constexpr const char* calibrateInApp = "/calibrateinapp";
    static constexpr const char* locationRationale = "/location_rationale";
    static constexpr const char* notificationPermission = "/notification_permission";
    static constexpr const char* arQibla = "/ar_qibla";
    static constexpr const char* istiwaGuide = "/istiwa_guide";
    static constexpr const char* istiwaShareSuccess = "/istiwa_share_success";
    static constexpr const char* updateGate = "/update_gate";

    PageRoute generateRoute(const RouteSettings& settings) const;
    PageRoute normalNavigate(const QString& page, const QString& name, const QVariant& arguments = {}) const;
    PageRoute transparentNavigate() const;

private:
    NavigationRoute() = default;
};

} // namespace zenvoro
