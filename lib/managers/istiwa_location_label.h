#pragma once
// Texts of the sun-shadow share card: the place ("Konya, TR") from reverse
// geocoding, and the moment in the app language's own month-day and
// hour-minute forms.
#include "lib/platform/geocoding_platform.h"
#include "runtime/task.h"

#include <QDateTime>
#include <QString>

namespace zenvoro {

class IstiwaLocationLabel {
public:
    IstiwaLocationLabel() = delete;
    // Never fails: empty text when nothing is known or geocoding errs.
    static Task<QString> resolve(double latitude, double longitude);
    // Place (locality, else district) and country code, joined by ", ".
    static QString format(const Placemark& placemark);
};

class IstiwaDateLabel {
public:
    IstiwaDateLabel() = delete;
    // "July 16 - 12:27 PM" in English, "16 Temmuz - 12:27" in Turkish ...
    static QString format(const QDateTime& local, const QString& languageCode);
    // The month-day and hour-minute patterns of a language; English for an
    // unknown one.
    static QPair<QString, QString> patterns(const QString& languageCode);
};

} // namespace zenvoro
