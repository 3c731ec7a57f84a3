/*
 * Works out what the app shell shows around its pages: the blocking overlay, the top bar, the menu
 * entries, and the text and place of the turn pill. Each rule is a pure function of its arguments,
 * with names and keys returned for the caller to act on and an empty string meaning nothing to
 * show. The pill's width depends on its top position, so both must be given the same measurements.
 */
#include "lib/ui/organisms/shell_rules.h"

#include <algorithm>
#include <cmath>

namespace zenvoro {

QString ShellRules::overlayFor(bool isOnboarding, bool online, bool serviceEnabled, bool permissionDeniedForever, int currentIndex)
{
    // The first match wins, so a location service that is off hides a denied permission. Offline
    // comes first only during onboarding; afterwards it comes last, and page 1 (the compass) is
    // exempt from it.
    if (isOnboarding && !online)
        return QStringLiteral("noInternetPlain");
    if (!serviceEnabled)
        return QStringLiteral("noLocationService");
    if (!isOnboarding && permissionDeniedForever)
        return QStringLiteral("noPermission");
    if (online || currentIndex == 1)
        return QString();
    return QStringLiteral("noInternet");
}

QString ShellRules::appBarFor(int currentIndex, bool mosquesVisible, bool mosqueSelected, bool online)
{
    if (currentIndex != 0)
        return QString();
    if (mosquesVisible)
        return mosqueSelected ? QStringLiteral("mosqueHeader") : QString();
    return online ? QString() : QStringLiteral("offline");
}

QVariantList ShellRules::menuItems(bool arActive, bool liveActive)
{
    auto item = [](int page, const char* key, const char* icon) {
        return QVariantMap{{QStringLiteral("page"), page},
                           {QStringLiteral("titleKey"), QString::fromLatin1(key)},
                           {QStringLiteral("icon"), QString::fromLatin1(icon)}};
    };
    QVariantList out;
    // The page numbers are identifiers, not positions: AR is page 4 but stands before live, page
    // 2.
    out << item(0, "FlyingMenuMap", "map") << item(1, "FlyingMenuCompass", "compass");
    if (arActive)
        out << item(4, "flyingMenuAR", "ar");
    if (liveActive)
        out << item(2, "FlyingMenuLive", "live");
    out << item(3, "FlyingMenuSettings", "settings");
    return out;
}

QString ShellRules::turnText(const QString& words, const QString& number)
{
    // Left-to-right marks on both sides keep the number and its degree sign in order inside
    // right-to-left text.
    const QChar ltr(0x200E);
    return words + QStringLiteral("  ") + ltr + number + QStringLiteral("\u00B0") + ltr;
}

QString ShellRules::turnPillLabel(const QVariant& reading, bool found, const QString& foundText, const QString& findingText,
                                  const QString& rightText, const QString& leftText)
{
    if (found)
        return foundText;
    if (!reading.isValid() || reading.isNull())
        return findingText;
    const int v = reading.toInt();
    // At least 1 is shown, so a reading of 0 becomes 1 to the right, and -7 becomes 7 to the left.
    const int degrees = std::max(std::abs(v), 1);
    QString number = QString::number(degrees);
    // Padded to three places with figure spaces, which are as wide as a digit, so the pill keeps
    // its width as the number changes.
    while (number.size() < 3)
        number.prepend(QChar(0x2007));
    return turnText(v >= 0 ? rightText : leftText, number);
}

namespace {
double railBottom(double topInset, double sw, double sh)
{
    const double button = 50 * sw + 30 * sh + 12 * sw;
    return topInset + 16 * sh + 230 * sw + 50 * sh + button + 14 * sh + button;
}
} // namespace

double ShellRules::turnPillTop(double layerHeight, double pixelRatio, double topInset, double sw, double sh)
{
    const double r = pixelRatio > 0 ? pixelRatio : 1;
    double top = layerHeight / 2 - 190 + 110 / r / 2 + 34;
    top = std::max(top, railBottom(topInset, sw, sh) + 6);
    // Applied last, so this upper limit beats the rail. With height 800, ratio 2, no inset and
    // both scales 1, the rail asks for 500 but the result is 325.5.
    return std::min(top, layerHeight / 2 - 130 / r / 2 - 34 - 8);
}

double ShellRules::turnPillMaxWidth(double layerWidth, double layerHeight, double pixelRatio, double topInset, double sw, double sh)
{
    const double edge = 25 * sw;
    const double top = turnPillTop(layerHeight, pixelRatio, topInset, sw, sh);
    // When the pill starts above the rail's bottom, its width is twice the room left on one side
    // of the centre. At width 400 and scale 1 that is 50, raised to the minimum of 120; clear of
    // the rail it would be 350.
    if (railBottom(topInset, sw, sh) > top)
        return std::max(120.0, std::min(layerWidth - 2 * edge, (layerWidth - 150 * sw - edge - layerWidth / 2) * 2));
    return std::max(120.0, layerWidth - 2 * edge);
}

} // namespace zenvoro
