/*
 * Gives each asset path one compile-checked name, so callers don't repeat path strings. Each
 * accessor builds a fresh AssetGenImage around its path and does no lookup, so a misspelt path
 * shows up only when the picture is asked for. The path text is the key by which a drawn image is
 * found, and images() gathers the drawn ones into a list.
 */
#pragma once
// The assets that code names, other than the dial and marker sets of
// ApplicationConstants.
#include "lib/core/constants/asset_gen_image.h"

#include <QList>
#include <QStringList>

namespace zenvoro {

// There is no state here: every member is static and answers by value, so calls need no set-up or
// order.
class Assets {
public:
    static AssetGenImage kaabeicon() { return AssetGenImage(QStringLiteral("asset/image/kaabeicon.png")); }
    static AssetGenImage kaabeiconFlat() { return AssetGenImage(QStringLiteral("asset/image/kaabeicon_flat.png")); }
    // The plain name is the light variant and the dark_ file its dark counterpart;
    // CustomThemeAssets picks between the two by the current look.
    static AssetGenImage mosquePinSelected() { return AssetGenImage(QStringLiteral("asset/image/mosquePinSelected.png")); }
    static AssetGenImage darkMosquePinSelected()
    {
        return AssetGenImage(QStringLiteral("asset/image/dark_mosquePinSelected.png"));
    }
    static AssetGenImage miniMosquePin() { return AssetGenImage(QStringLiteral("asset/image/miniMosquePin.png")); }
    static AssetGenImage darkMiniMosquePin() { return AssetGenImage(QStringLiteral("asset/image/dark_miniMosquePin.png")); }
    static AssetGenImage mosqueicon() { return AssetGenImage(QStringLiteral("asset/image/mosqueicon.png")); }
    static AssetGenImage zoomoutMap() { return AssetGenImage(QStringLiteral("asset/image/zoomout_map.png")); }
    // The extension is part of the key, so this one must stay .jpg although its neighbours are
    // .png.
    static AssetGenImage zoomIn() { return AssetGenImage(QStringLiteral("asset/image/zoom_in.jpg")); }
    // This file name has a hyphen where the others use underscores or capitals; the spelling has
    // to match exactly.
    static AssetGenImage locationIcon() { return AssetGenImage(QStringLiteral("asset/image/location-icon.png")); }
    static AssetGenImage locationImage() { return AssetGenImage(QStringLiteral("asset/image/locationImage.png")); }
    static AssetGenImage splashIcon() { return AssetGenImage(QStringLiteral("asset/image/splashIcon.png")); }
    static AssetGenImage bannerEn() { return AssetGenImage(QStringLiteral("asset/image/banner_en.png")); }
    static AssetGenImage istiwaGuideIllustration()
    {
        return AssetGenImage(QStringLiteral("asset/image/istiwa_guide_illustration.png"));
    }
    static AssetGenImage istiwaCardPattern() { return AssetGenImage(QStringLiteral("asset/image/istiwa_card_pattern.png")); }
    static AssetGenImage istiwaCardAvatar() { return AssetGenImage(QStringLiteral("asset/image/istiwa_card_avatar.png")); }
    static AssetGenImage istiwaShareFallback()
    {
        return AssetGenImage(QStringLiteral("asset/image/istiwa_share_fallback.png"));
    }
    // Flag of a language of the app: "asset/image/flags/<code>.png".
    static AssetGenImage flag(const QString& languageCode)
    {
        // The code goes in unchecked: "tr" gives "asset/image/flags/tr.png", and a code outside
        // flagLanguageCodes() still gives a path.
        return AssetGenImage(QStringLiteral("asset/image/flags/") + languageCode + QStringLiteral(".png"));
    }
    // The 16 language codes that have a flag.
    static QStringList flagLanguageCodes();

    // Bundled files (not drawn): the earth animation and the local pages.
    static AssetGenImage earthLottie() { return AssetGenImage(QStringLiteral("asset/lottie/earth.json")); }
    // The pages sit directly under asset/, not in a subfolder like the images and the animation.
    static AssetGenImage arUprightCardPage() { return AssetGenImage(QStringLiteral("asset/ar_upright_card.html")); }
    static AssetGenImage istiwaCardPage() { return AssetGenImage(QStringLiteral("asset/istiwa_card.html")); }

    // Every drawn image named above (flags included).
    static QList<AssetGenImage> images();
};

} // namespace zenvoro
