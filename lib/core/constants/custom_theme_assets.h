#pragma once
// Asset paths that differ between the light and the dark look; like the
// themed colours, every read follows the look in force at that moment.
#include <QString>

namespace zenvoro {

class CustomThemeAssets {
public:
    // The light asset when the look is light, else the dark one.
    static QString themedImageString(const QString& dark, const QString& light);

    static QString mosquePinSelectedString();
    static QString miniMosquePinString();
};

} // namespace zenvoro
