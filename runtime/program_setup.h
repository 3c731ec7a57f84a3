#pragma once
// What the phone host and the watch program do before their QGuiApplication
// exists: read the command line, answer --help or a bad option, and choose
// the offscreen platform when asked or when there is no display.
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace zenvoro {

QStringList argumentsOf(int argc, char** argv);

// Prints the error (unless it is "help") and the usage; answers the exit code.
int reportOptionError(const char* program, const QString& error, const QString& usage);

// Sets the Qt platform before the application is made; answers whether the
// program runs offscreen.
bool prepareDisplay(bool offscreenAsked);

// "LAT,LON" in degrees, finite and inside -90..90 and -180..180; nothing
// otherwise.
std::optional<std::pair<double, double>> parseLatLon(const QString& text);
inline const QString kLatLonError =
    QStringLiteral("%1 needs LAT,LON: finite numbers, latitude -90..90, longitude -180..180");
// A time in ms given to an option: a whole number in 0..2^63-1 (the longest
// never comes). Anything else is nothing, and sets `error` (when it is still
// empty) to a refusal that names the value and the range.
std::optional<qint64> parseMs(const QString& option, const QString& text, QString& error);
// A heading in degrees: any finite number (it is taken modulo 360).
std::optional<double> parseHeading(const QString& text);
inline const QString kHeadingError = QStringLiteral("%1 needs a finite number of degrees");

} // namespace zenvoro
