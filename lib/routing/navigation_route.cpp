/*
 * Maps a route name to a description of the page to show: its view, transition, timing and
 * arguments. generateRoute compares the name with the constants in turn and builds the result
 * through normalNavigate, transparentNavigate or by hand. It changes no stack; the resulting value
 * is pushed elsewhere, and toVariant flattens it into a map with string keys for the page stack in
 * the view.
 */
#include "lib/routing/navigation_route.h"

#include <QFile>

namespace zenvoro {

QUrl PageRoute::viewUrl() const
{
    if (hasOwnView())
        return QUrl(QStringLiteral("qrc:/ui/pages/%1.qml").arg(page));
    return QUrl(QStringLiteral("qrc:/ui/pages/PlaceholderPage.qml"));
}

// The ":/" path and the "qrc:/" URL in viewUrl name the same resource, so the two patterns must
// change together. For page "HomeView", ":/ui/pages/HomeView.qml" is looked up.
bool PageRoute::hasOwnView() const { return QFile::exists(QStringLiteral(":/ui/pages/%1.qml").arg(page)); }

QVariantMap PageRoute::toVariant() const
{
    // A route without a name gets an empty string here, so the receiver cannot tell it from one
    // whose name is empty.
    return {
        {QStringLiteral("page"), page},
        {QStringLiteral("name"), settings.name.value_or(QString())},
        {QStringLiteral("url"), viewUrl()},
        {QStringLiteral("fade"), transition == RouteTransition::Fade},
        {QStringLiteral("opaque"), opaque},
        {QStringLiteral("forwardMs"), forwardMs},
        {QStringLiteral("reverseMs"), reverseMs},
        {QStringLiteral("arguments"), settings.arguments},
    };
}

NavigationRoute& NavigationRoute::instance()
{
    static NavigationRoute r;
    return r;
}

PageRoute NavigationRoute::normalNavigate(const QString& page, const QString& name, const QVariant& arguments) const
{
    PageRoute r;
    r.page = page;
    r.settings.name = name;
    r.settings.arguments = arguments;
    return r;
}

// Carries no arguments: whatever the caller of generateRoute passed for this name is dropped.
PageRoute NavigationRoute::transparentNavigate() const
{
    PageRoute r;
    r.page = QStringLiteral("CalibrateInAppView");
    r.settings.name = QString::fromLatin1(calibrateInApp);
    r.transition = RouteTransition::Fade;
    r.opaque = false;
    r.forwardMs = 220;
    r.reverseMs = 180;
    return r;
}

PageRoute NavigationRoute::generateRoute(const RouteSettings& settings) const
{
    // A missing name is treated as an empty one, which equals none of the constants and so ends at
    // the splash fallback.
    const QString name = settings.name.value_or(QString());
    auto is = [&name](const char* n) { return name == QLatin1String(n); };
    // The route asked for as "/" carries "/splash" as its name, and that is what topRouteName and
    // popUntil work with afterwards.
    if (is(splash))
        return normalNavigate(QStringLiteral("SplashView"), QStringLiteral("/splash"));
    if (is(locateMe))
        return normalNavigate(QStringLiteral("LocateMeView"), name);
    if (is(calibrate))
        return normalNavigate(QStringLiteral("CalibrateView"), name);
    if (is(home))
        return normalNavigate(QStringLiteral("AppScreenView"), name);
    if (is(calibrateInApp))
        return transparentNavigate();
    if (is(locationRationale))
        return normalNavigate(QStringLiteral("LocationPermissionRationaleView"), name);
    if (is(notificationPermission))
        return normalNavigate(QStringLiteral("NotificationPermissionView"), name);
    // Arguments are handed on just here and for the update gate; a page that starts to need them
    // must have them passed in its own branch.
    if (is(arQibla))
        return normalNavigate(QStringLiteral("ArQiblaView"), name, settings.arguments);
    if (is(istiwaGuide))
        return normalNavigate(QStringLiteral("IstiwaGuideView"), name);
    if (is(istiwaShareSuccess))
        return normalNavigate(QStringLiteral("IstiwaShareSuccessView"), name);
    // Built by hand because it needs both the arguments and the see-through fade, which neither
    // helper combines.
    if (is(updateGate)) {
        PageRoute r;
        r.page = QStringLiteral("UpdateGateView");
        r.settings.name = name;
        r.settings.arguments = settings.arguments;
        r.transition = RouteTransition::Fade;
        r.opaque = false;
        r.forwardMs = 200;
        r.reverseMs = 160;
        return r;
    }
    // Unknown names: a fresh splash without a name or arguments.
    PageRoute r;
    // settings.name stays unset rather than empty, so popUntil cannot match this route, whatever
    // name it is given.
    r.page = QStringLiteral("SplashView");
    return r;
}

} // namespace zenvoro
