#pragma once
// The camera view's heads-up display, as values the views bind to: the texts
// of the heading, the qibla bearing, the distance and the direction pill;
// the vertical reserves that keep the mat and the HUD apart (ar_layout); and
// the theme-dependent surfaces (ArHudColors).
#include <QColor>
#include <QString>
#include <optional>

namespace zenvoro {

// --- texts -------------------------------------------------------------------

// A heading rounded to a whole degree (halves away from zero) and folded into
// [0, 360): 359.5 shows as "0°", never "360°". "—" without a heading.
QString arHeadingText(std::optional<double> heading);
// A bearing with one decimal, folded the same way: 359.95 shows "0.0°".
QString arBearingText(double bearing);
// The distance to the Kaaba: whole kilometres and the unit, or "—".
QString arDistanceText(std::optional<double> km, const QString& unit);
// |relDeg| rounded half away from zero.
int arTurnDegrees(double relDeg);

enum class ArPillKind { finding, found, turnRight, turnLeft };
ArPillKind arPillKind(bool hasReading, bool aligned, double relDeg);
// The pill's text: "arFindingDirection", "QiblaDirectionFoundAlert", or
// "arTurnRight"/"arTurnLeft", two spaces, the degrees and "°".
QString arPillText(ArPillKind kind, double relDeg);

// --- layout, in logical pixels from the bottom of the screen -------------------

struct ArLayout {
    double screenHeight = 1792;
    double h(double designUnits) const { return designUnits * screenHeight / 1792.0; }

    double arStatBarBottom() const { return h(180) - h(28); }
    double arMatNearReserve() const { return arStatBarBottom() + 94; }
    double arDockedMatReserve() const { return h(180) + 6; }
    double arBottomBarReserve() const { return h(270) + h(24); }
};

// --- colours ---------------------------------------------------------------------

struct ArHudColors {
    bool isDark = true;
    QColor surface(double alpha) const;
    QColor panel() const;
    QColor chipFill() const;
};

} // namespace zenvoro
