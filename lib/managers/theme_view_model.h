/*
 * Flattens the theme record, the named colours and the pin image paths into properties that QML
 * can bind to. Apart from the font family and the accent colour, which are constant, the
 * properties share the one signal changed(). Colours and fonts are not kept here: the root theme's
 * go through theme(), the named ones come straight from CustomThemeColors, and only the dark flag
 * is held. A change enters through changeTheme() or didChangePlatformBrightness(), and both lead
 * to _updateThemeState(), which renews the flag and then emits changed().
 */
#pragma once
// The look of the app as the view tree sees it. The root makes one at start;
// it tells the native host the look at once, follows the platform brightness
// while the user has made no choice, and toggles the look for the settings
// switch. Every colour below is read from the store at the moment QML asks,
// so a view never shows a stale colour; changed() makes bindings ask again.
#include "lib/core/constants/custom_theme_assets.h"
#include "lib/core/constants/custom_theme_colors.h"
#include "lib/core/constants/theme_constants.h"
#include "lib/utils/theme_service.h"
#include "runtime/stream.h"
#include "runtime/task.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <functional>
#include <optional>

namespace zenvoro {

// A new property that depends on the look needs NOTIFY changed, or QML keeps the value it read
// first. CONSTANT suits only values that are the same in dark and light, as QML never asks for
// those again. Property names are looked up by QML at run time, so renaming one here breaks views
// without a C++ compile error.
class ThemeViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isDarkMode READ isDarkMode NOTIFY changed)
    Q_PROPERTY(QString themeMode READ themeModeName NOTIFY changed)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QColor accentColor READ accentColor CONSTANT)
    Q_PROPERTY(QString mosquePinSelectedSource READ mosquePinSelectedSource NOTIFY changed)
    Q_PROPERTY(QString miniMosquePinSource READ miniMosquePinSource NOTIFY changed)
    // Theme of the root.
    Q_PROPERTY(QColor scaffoldBackgroundColor READ scaffoldBackgroundColor NOTIFY changed)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY changed)
    Q_PROPERTY(QColor hintColor READ hintColor NOTIFY changed)
    Q_PROPERTY(QColor surfaceColor READ surfaceColor NOTIFY changed)
    Q_PROPERTY(QColor primaryColor READ primaryColor NOTIFY changed)
    Q_PROPERTY(QColor secondaryColor READ secondaryColor NOTIFY changed)
    Q_PROPERTY(QColor onTertiaryColor READ onTertiaryColor NOTIFY changed)
    Q_PROPERTY(QColor onTertiaryContainerColor READ onTertiaryContainerColor NOTIFY changed)
    Q_PROPERTY(QColor onInverseSurfaceColor READ onInverseSurfaceColor NOTIFY changed)
    Q_PROPERTY(QColor appBarIconColor READ appBarIconColor NOTIFY changed)
    Q_PROPERTY(QColor appBarTitleColor READ appBarTitleColor NOTIFY changed)
    Q_PROPERTY(QColor buttonColor READ buttonColor NOTIFY changed)
    Q_PROPERTY(QColor buttonDisabledColor READ buttonDisabledColor NOTIFY changed)
    Q_PROPERTY(QColor elevatedButtonTextColor READ elevatedButtonTextColor NOTIFY changed)
    Q_PROPERTY(QColor textButtonTextColor READ textButtonTextColor NOTIFY changed)
    Q_PROPERTY(QColor errorColor READ errorColor NOTIFY changed)
    Q_PROPERTY(QColor progressColor READ progressColor NOTIFY changed)
    Q_PROPERTY(QColor selectionHandleColor READ selectionHandleColor NOTIFY changed)
    Q_PROPERTY(QColor tabLabelColor READ tabLabelColor NOTIFY changed)
    Q_PROPERTY(QColor tabUnselectedLabelColor READ tabUnselectedLabelColor NOTIFY changed)
    Q_PROPERTY(QColor bottomSheetSurfaceTintColor READ bottomSheetSurfaceTintColor NOTIFY changed)
    Q_PROPERTY(QColor titleSmallColor READ titleSmallColor NOTIFY changed)
    Q_PROPERTY(QFont bodyLargeFont READ bodyLargeFont NOTIFY changed)
    Q_PROPERTY(QFont bodyMediumFont READ bodyMediumFont NOTIFY changed)
    Q_PROPERTY(QFont displayLargeFont READ displayLargeFont NOTIFY changed)
    Q_PROPERTY(QFont displayMediumFont READ displayMediumFont NOTIFY changed)
    Q_PROPERTY(QFont displaySmallFont READ displaySmallFont NOTIFY changed)
    Q_PROPERTY(QFont headlineLargeFont READ headlineLargeFont NOTIFY changed)
    Q_PROPERTY(QFont headlineMediumFont READ headlineMediumFont NOTIFY changed)
    Q_PROPERTY(QFont headlineSmallFont READ headlineSmallFont NOTIFY changed)
    Q_PROPERTY(QFont titleLargeFont READ titleLargeFont NOTIFY changed)
    Q_PROPERTY(QFont titleMediumFont READ titleMediumFont NOTIFY changed)
    Q_PROPERTY(QFont titleSmallFont READ titleSmallFont NOTIFY changed)
    // Named colours.
    Q_PROPERTY(QColor compassBackgroundColor READ compassBackgroundColor NOTIFY changed)
    Q_PROPERTY(QColor compassDegreeText READ compassDegreeText NOTIFY changed)
    Q_PROPERTY(QColor compassSelectorColor READ compassSelectorColor NOTIFY changed)
    Q_PROPERTY(QColor mapUpperButtonItemsColor READ mapUpperButtonItemsColor NOTIFY changed)
    Q_PROPERTY(QColor bottomNavBarColor READ bottomNavBarColor NOTIFY changed)
    Q_PROPERTY(QColor bottomNavBarItemSelectedColor READ bottomNavBarItemSelectedColor NOTIFY changed)
    Q_PROPERTY(QColor bottomNavBarItemUnselectedColor READ bottomNavBarItemUnselectedColor NOTIFY changed)
    Q_PROPERTY(QColor markerBorderColor READ markerBorderColor NOTIFY changed)
    Q_PROPERTY(QColor mosqueButtoncolor READ mosqueButtoncolor NOTIFY changed)
    Q_PROPERTY(QColor mapButtonShadowColor READ mapButtonShadowColor NOTIFY changed)
    Q_PROPERTY(QColor mosqueHeaderColor READ mosqueHeaderColor NOTIFY changed)
    Q_PROPERTY(QColor mosqueHeaderTextColor READ mosqueHeaderTextColor NOTIFY changed)
    Q_PROPERTY(QColor mosqueHeaderTextThinColor READ mosqueHeaderTextThinColor NOTIFY changed)
    Q_PROPERTY(QColor settingsDividerColor READ settingsDividerColor NOTIFY changed)
    Q_PROPERTY(QColor settingsArrowColor READ settingsArrowColor NOTIFY changed)
    Q_PROPERTY(QColor dialogCancelButtonColor READ dialogCancelButtonColor NOTIFY changed)
    Q_PROPERTY(QColor updateGateTitleColor READ updateGateTitleColor NOTIFY changed)
    Q_PROPERTY(QColor updateGateBodyColor READ updateGateBodyColor NOTIFY changed)
    Q_PROPERTY(QColor updateGateIconColor READ updateGateIconColor NOTIFY changed)
    Q_PROPERTY(QColor updateGateCardColor READ updateGateCardColor NOTIFY changed)
    Q_PROPERTY(QColor notificationPermissionBg READ notificationPermissionBg NOTIFY changed)
    Q_PROPERTY(QColor notificationPermissionTitle READ notificationPermissionTitle NOTIFY changed)
    Q_PROPERTY(QColor notificationPermissionDescription READ notificationPermissionDescription NOTIFY changed)
    Q_PROPERTY(QColor notificationPermissionNotNow READ notificationPermissionNotNow NOTIFY changed)
    Q_PROPERTY(QColor notificationPermissionBody READ notificationPermissionBody NOTIFY changed)
    Q_PROPERTY(QColor notificationPermissionCardBg READ notificationPermissionCardBg NOTIFY changed)
    Q_PROPERTY(QColor notificationPermissionCardBorder READ notificationPermissionCardBorder NOTIFY changed)
    Q_PROPERTY(QColor notificationPermissionCardShadow READ notificationPermissionCardShadow NOTIFY changed)
    Q_PROPERTY(QColor istiwaGuideBg READ istiwaGuideBg NOTIFY changed)
    Q_PROPERTY(QColor istiwaGuideHeaderBg READ istiwaGuideHeaderBg NOTIFY changed)
    Q_PROPERTY(QColor istiwaGuideText READ istiwaGuideText NOTIFY changed)
    Q_PROPERTY(QColor istiwaGuideSubtitle READ istiwaGuideSubtitle NOTIFY changed)
    Q_PROPERTY(QColor istiwaGuideBrandGreen READ istiwaGuideBrandGreen NOTIFY changed)
    Q_PROPERTY(QColor istiwaGuideStepIconBg READ istiwaGuideStepIconBg NOTIFY changed)
    Q_PROPERTY(QColor istiwaGuideCardBg READ istiwaGuideCardBg NOTIFY changed)
    Q_PROPERTY(QColor istiwaGuideCardBorder READ istiwaGuideCardBorder NOTIFY changed)
    Q_PROPERTY(QColor istiwaGuideIllustrationFade READ istiwaGuideIllustrationFade NOTIFY changed)
    Q_PROPERTY(QColor istiwaShareBg READ istiwaShareBg NOTIFY changed)
    Q_PROPERTY(QColor istiwaShareTitleGreen READ istiwaShareTitleGreen NOTIFY changed)
    Q_PROPERTY(QColor istiwaShareSubtitle READ istiwaShareSubtitle NOTIFY changed)
    Q_PROPERTY(QColor istiwaShareDownloadBorder READ istiwaShareDownloadBorder NOTIFY changed)

public:
    // Reads the stored look before it subscribes to the platform brightness, so the first event is
    // compared with a real value and not with the default false. Without a DeviceInfoPlatform
    // there is no subscription, and the look then changes only through changeTheme() or a direct
    // call to didChangePlatformBrightness().
    explicit ThemeViewModel(QObject* parent = nullptr);
    // Goes through dispose(), so the brightness subscription, whose callback captures this object,
    // is cancelled before the members are destroyed. An earlier explicit dispose() does no harm:
    // the flag is set again and cancel() is called once more.
    ~ThemeViewModel() override;

    // Hands out the shared service itself, not a copy. A look stored through it directly reaches
    // the views only when _updateThemeState() runs next, since nothing here listens to the
    // service.
    ThemeService& service() const { return _service; }
    // The effective dark flag as last observed.
    bool isDarkMode() const { return _isDarkMode; }
    // Asks the service at each call, unlike isDarkMode(), which returns the held flag. During
    // changeTheme() the two may differ for a moment: the new look is already stored while the flag
    // waits for _updateThemeState(). Bindings settle when changed() is emitted.
    ThemeMode themeMode() const { return _service.getTheme(); }
    // Gives only two names: a mode other than Dark reads as "light", the same split that theme()
    // makes between its two records. QML compares these strings, so they must stay as they are.
    QString themeModeName() const { return themeMode() == ThemeMode::Dark ? QStringLiteral("dark") : QStringLiteral("light"); }
    // The theme record of the look in force.
    const AppTheme& theme() const;

    // The settings switch: stores the opposite of the look in force, then
    // applies it. The switch's own value is not consulted.
    Task<void> changeTheme();
    // The entry for QML, which cannot await a Task. It starts changeTheme() and returns at once,
    // so the new look is not yet guaranteed to be in force when the call comes back; views should
    // wait for changed(). The text given to detach() names the task.
    Q_INVOKABLE void toggleDarkMode();
    // The platform brightness changed (also wired to the platform's stream).
    Q_INVOKABLE void didChangePlatformBrightness();
    // Stops following the platform brightness.
    void dispose();

    // What runs after a change of look when a page context exists: the nearby
    // mosque pins are reloaded for the new look. The hook answers nothing when
    // there is no current context, and then the map style is not re-sent
    // either; the next change does both.
    using MarkerReloader = std::function<std::optional<Task<void>>()>;
    // Replaces the hook held before; an empty function switches the reload off. Without a hook
    // _updateThemeState() still notifies the views and the host but stops before the map style is
    // sent. Setting a hook runs nothing by itself: it is first called at the next real change of
    // look.
    void setMosqueMarkerReloader(MarkerReloader reloader) { _reloadMosqueMarkers = std::move(reloader); }

    // The common end of both kinds of change. It takes no argument and reads the look from the
    // service, so callers must store a new choice before they call it. When the stored look equals
    // the held flag it does nothing, which makes extra calls harmless: no signal, no message to
    // the host, no pin reload.
    Task<void> _updateThemeState();

    QString fontFamily() const { return QString::fromLatin1(ThemeConstants::fontFamily); }
    // fromRgba() takes the alpha from the constant's top byte; building a QColor directly from the
    // number would ignore that byte and give an opaque colour.
    QColor accentColor() const { return QColor::fromRgba(ColorConstants::accentGreen); }
    QString mosquePinSelectedSource() const { return QStringLiteral("image://asset/") + CustomThemeAssets::mosquePinSelectedString(); }
    QString miniMosquePinSource() const { return QStringLiteral("image://asset/") + CustomThemeAssets::miniMosquePinString(); }
    // From here to titleSmallColor() the getters pick one field of the record that theme()
    // selects, and the mode is looked up again at each call. Several property names differ from
    // the field they read, so check the field before changing a colour in the theme.
    QColor scaffoldBackgroundColor() const { return theme().scaffoldBackground; }
    QColor textColor() const { return theme().textColor; }
    QColor hintColor() const { return theme().hintColor; }
    QColor surfaceColor() const { return theme().surface; }
    QColor primaryColor() const { return theme().primary; }
    QColor secondaryColor() const { return theme().secondary; }
    QColor onTertiaryColor() const { return theme().onTertiary; }
    QColor onTertiaryContainerColor() const { return theme().onTertiaryContainer; }
    QColor onInverseSurfaceColor() const { return theme().onInverseSurface; }
    QColor appBarIconColor() const { return theme().appBarIconColor; }
    QColor appBarTitleColor() const { return theme().appBarTitleColor; }
    // Reads buttonBackground, the fill of the button; the colour of its label is
    // elevatedButtonTextColor().
    QColor buttonColor() const { return theme().buttonBackground; }
    QColor buttonDisabledColor() const { return theme().buttonDisabledBackground; }
    QColor elevatedButtonTextColor() const { return theme().elevatedButtonText; }
    QColor textButtonTextColor() const { return theme().textButtonText; }
    // Served by the button's error colour, so changing that field in the theme also changes
    // whatever else binds to errorColor.
    QColor errorColor() const { return theme().buttonErrorColor; }
    QColor progressColor() const { return theme().progressIndicator; }
    QColor selectionHandleColor() const { return theme().selectionHandle; }
    QColor tabLabelColor() const { return theme().tabLabel; }
    QColor tabUnselectedLabelColor() const { return theme().tabUnselectedLabel; }
    QColor bottomSheetSurfaceTintColor() const { return theme().bottomSheetSurfaceTint; }
    // A QFont carries no colour, so the colour of this text style needs a property of its own
    // beside titleSmallFont().
    QColor titleSmallColor() const { return theme().titleSmall.color; }
    // The font getters turn a text style of the current record into a QFont. Only what a QFont can
    // hold reaches QML this way; the text colour has to be bound separately.
    QFont bodyLargeFont() const { return theme().bodyLarge.font(); }
    QFont bodyMediumFont() const { return theme().bodyMedium.font(); }
    QFont displayLargeFont() const { return theme().displayLarge.font(); }
    QFont displayMediumFont() const { return theme().displayMedium.font(); }
    QFont displaySmallFont() const { return theme().displaySmall.font(); }
    QFont headlineLargeFont() const { return theme().headlineLarge.font(); }
    QFont headlineMediumFont() const { return theme().headlineMedium.font(); }
    QFont headlineSmallFont() const { return theme().headlineSmall.font(); }
    QFont titleLargeFont() const { return theme().titleLarge.font(); }
    QFont titleMediumFont() const { return theme().titleMedium.font(); }
    QFont titleSmallFont() const { return theme().titleSmall.font(); }
    // From here on the named colours bypass theme(). They are static calls without arguments, so
    // neither the held flag nor the record chosen here is passed to them; this class adds only the
    // property and its changed() signal.
    QColor compassBackgroundColor() const { return CustomThemeColors::compassBackgroundColor(); }
    QColor compassDegreeText() const { return CustomThemeColors::compassDegreeText(); }
    QColor compassSelectorColor() const { return CustomThemeColors::compassSelectorColor(); }
    QColor mapUpperButtonItemsColor() const { return CustomThemeColors::mapUpperButtonItemsColor(); }
    QColor bottomNavBarColor() const { return CustomThemeColors::bottomNavBarColor(); }
    QColor bottomNavBarItemSelectedColor() const { return CustomThemeColors::bottomNavBarItemSelectedColor(); }
    QColor bottomNavBarItemUnselectedColor() const { return CustomThemeColors::bottomNavBarItemUnselectedColor(); }
    QColor markerBorderColor() const { return CustomThemeColors::markerBorderColor(); }
    QColor mosqueButtoncolor() const { return CustomThemeColors::mosqueButtoncolor(); }
    QColor mapButtonShadowColor() const { return CustomThemeColors::mapButtonShadowColor(); }
    QColor mosqueHeaderColor() const { return CustomThemeColors::mosqueHeaderColor(); }
    QColor mosqueHeaderTextColor() const { return CustomThemeColors::mosqueHeaderTextColor(); }
    QColor mosqueHeaderTextThinColor() const { return CustomThemeColors::mosqueHeaderTextThinColor(); }
    QColor settingsDividerColor() const { return CustomThemeColors::settingsDividerColor(); }
    QColor settingsArrowColor() const { return CustomThemeColors::settingsArrowColor(); }
    QColor dialogCancelButtonColor() const { return CustomThemeColors::dialogCancelButtonColor(); }
    QColor updateGateTitleColor() const { return CustomThemeColors::updateGateTitleColor(); }
    QColor updateGateBodyColor() const { return CustomThemeColors::updateGateBodyColor(); }
    QColor updateGateIconColor() const { return CustomThemeColors::updateGateIconColor(); }
    QColor updateGateCardColor() const { return CustomThemeColors::updateGateCardColor(); }
    QColor notificationPermissionBg() const { return CustomThemeColors::notificationPermissionBg(); }
    QColor notificationPermissionTitle() const { return CustomThemeColors::notificationPermissionTitle(); }
    QColor notificationPermissionDescription() const { return CustomThemeColors::notificationPermissionDescription(); }
    QColor notificationPermissionNotNow() const { return CustomThemeColors::notificationPermissionNotNow(); }
    QColor notificationPermissionBody() const { return CustomThemeColors::notificationPermissionBody(); }
    QColor notificationPermissionCardBg() const { return CustomThemeColors::notificationPermissionCardBg(); }
    QColor notificationPermissionCardBorder() const { return CustomThemeColors::notificationPermissionCardBorder(); }
    QColor notificationPermissionCardShadow() const { return CustomThemeColors::notificationPermissionCardShadow(); }
    QColor istiwaGuideBg() const { return CustomThemeColors::istiwaGuideBg(); }
    QColor istiwaGuideHeaderBg() const { return CustomThemeColors::istiwaGuideHeaderBg(); }
    QColor istiwaGuideText() const { return CustomThemeColors::istiwaGuideText(); }
    QColor istiwaGuideSubtitle() const { return CustomThemeColors::istiwaGuideSubtitle(); }
    QColor istiwaGuideBrandGreen() const { return CustomThemeColors::istiwaGuideBrandGreen(); }
    QColor istiwaGuideStepIconBg() const { return CustomThemeColors::istiwaGuideStepIconBg(); }
    QColor istiwaGuideCardBg() const { return CustomThemeColors::istiwaGuideCardBg(); }
    QColor istiwaGuideCardBorder() const { return CustomThemeColors::istiwaGuideCardBorder(); }
    QColor istiwaGuideIllustrationFade() const { return CustomThemeColors::istiwaGuideIllustrationFade(); }
    QColor istiwaShareBg() const { return CustomThemeColors::istiwaShareBg(); }
    QColor istiwaShareTitleGreen() const { return CustomThemeColors::istiwaShareTitleGreen(); }
    QColor istiwaShareSubtitle() const { return CustomThemeColors::istiwaShareSubtitle(); }
    QColor istiwaShareDownloadBorder() const { return CustomThemeColors::istiwaShareDownloadBorder(); }

    // Makes QML ask again for every property that names changed(), not just the ones that differ.
    // Call it after the state is updated, as _updateThemeState() does, since a directly connected
    // listener reads the getters before this returns.
    void notifyListeners() { emit changed(); }

signals:
    // Carries no value: a listener reads the getters it needs. One signal for the whole look means
    // that colours, fonts and pin images are refreshed together.
    void changed();

private:
    // The shared instance, bound in the constructor and not owned. As a reference it cannot be
    // pointed at another service later, and it has to outlive this object.
    ThemeService& _service;
    // The look last announced, against which _updateThemeState() compares the stored one. Writing
    // it elsewhere without notifying would make the next update see no difference and skip the
    // views, the host and the map.
    bool _isDarkMode = false;
    // Set by dispose() and not cleared again. It makes didChangePlatformBrightness() return early,
    // which also covers direct calls from QML that cancelling the subscription would not stop.
    bool _disposed = false;
    // Stays in its default state when the platform offers no device information; dispose() cancels
    // it in either case.
    Subscription _brightness;
    // Empty until setMosqueMarkerReloader() is called, so it is tested before use; calling an
    // empty std::function would throw.
    MarkerReloader _reloadMosqueMarkers;
};

} // namespace zenvoro
