/*
 * Lists the drawn images in one place, so that code can go through them without knowing each name.
 * The fixed pictures come first and one flag per language code follows, giving 17 + 16 = 33
 * entries. Paths are only collected here; nothing is loaded or drawn.
 */
#include "lib/core/constants/assets.h"

namespace zenvoro {

QStringList Assets::flagLanguageCodes()
{
    return {QStringLiteral("en"), QStringLiteral("tr"), QStringLiteral("ar"), QStringLiteral("az"),
            QStringLiteral("bg"), QStringLiteral("bn"), QStringLiteral("de"), QStringLiteral("es"),
            QStringLiteral("fa"), QStringLiteral("fr"), QStringLiteral("hi"), QStringLiteral("id"),
            QStringLiteral("nl"), QStringLiteral("pt"), QStringLiteral("ru"), QStringLiteral("ms")};
}

// The fixed part is written by hand, so a new drawn image has to be added here as well as in the
// header. Lottie and HTML files stay out because no painter draws them.
QList<AssetGenImage> Assets::images()
{
    QList<AssetGenImage> out{kaabeicon(),
                             kaabeiconFlat(),
                             mosquePinSelected(),
                             darkMosquePinSelected(),
                             miniMosquePin(),
                             darkMiniMosquePin(),
                             mosqueicon(),
                             zoomoutMap(),
                             zoomIn(),
                             locationIcon(),
                             locationImage(),
                             splashIcon(),
                             bannerEn(),
                             istiwaGuideIllustration(),
                             istiwaCardPattern(),
                             istiwaCardAvatar(),
                             istiwaShareFallback()};
    // Flags follow the code list, so a language added there appears here without another edit.
    for (const QString& code : flagLanguageCodes())
        out.append(flag(code));
    return out;
}

} // namespace zenvoro
