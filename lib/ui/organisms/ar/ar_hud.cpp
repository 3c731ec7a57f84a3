/*
 * Turns the AR views' readings into display strings, a pill state and HUD colours. Nothing is
 * stored between calls: results come from the arguments, the translations and, for colours, the
 * isDark flag. arPillKind picks the state and arPillText then puts it into words, so both need the
 * same relDeg. In the heading, bearing and distance texts a missing or non-finite number becomes a
 * dash.
 */
#include "lib/ui/organisms/ar/ar_hud.h"
#include "lib/generated/translations.h"
#include "lib/ui/organisms/shell_rules.h"
#include "lib/utils/sensor_extension.h"

#include <algorithm>
#include <cmath>

namespace zenvoro {

namespace {
const QString kDash = QStringLiteral("\u2014");
const QString kDegree = QStringLiteral("\u00B0");
} // namespace

QString arHeadingText(std::optional<double> heading)
{
    if (!heading || !std::isfinite(*heading))
        return kDash;
    // Rounding comes before folding: 359.6 rounds to 360 and folds to 0, while folding first would
    // leave 359.6 to round up to 360.
    const double folded = positiveModulo(std::round(*heading), 360);
    return QString::number(qint64(folded)) + kDegree;
}

QString arBearingText(double bearing)
{
    if (!std::isfinite(bearing))
        return kDash;
    return bearingText(bearing);
}

QString arDistanceText(std::optional<double> km, const QString& unit)
{
    if (!km || !std::isfinite(*km))
        return kDash;
    return QString::number(qint64(std::round(*km))) + QLatin1Char(' ') + unit;
}

int arTurnDegrees(double relDeg) { return int(std::round(std::abs(relDeg))); }

ArPillKind arPillKind(bool hasReading, bool aligned, double relDeg)
{
    if (!hasReading)
        return ArPillKind::finding;
    // The aligned flag wins over the angle; without it, zero and negative angles both turn left.
    if (aligned)
        return ArPillKind::found;
    return relDeg > 0 ? ArPillKind::turnRight : ArPillKind::turnLeft;
}

QString arPillText(ArPillKind kind, double relDeg)
{
    switch (kind) {
    case ArPillKind::finding: return tr(QStringLiteral("arFindingDirection"));
    case ArPillKind::found: return tr(QStringLiteral("QiblaDirectionFoundAlert"));
    case ArPillKind::turnRight:
        return ShellRules::turnText(tr(QStringLiteral("arTurnRight")), QString::number(arTurnDegrees(relDeg)));
    case ArPillKind::turnLeft:
        return ShellRules::turnText(tr(QStringLiteral("arTurnLeft")), QString::number(arTurnDegrees(relDeg)));
    }
    return {};
}

QColor ArHudColors::surface(double alpha) const
{
    if (isDark) {
        QColor c(0x18, 0x18, 0x18);
        c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
        return c;
    }
    QColor c(Qt::white);
    // On a light theme the surface is 0.32 more opaque than asked, capped at 0.96: 0.5 gives 0.82
    // and 0.8 gives 0.96.
    c.setAlphaF(float(std::clamp(alpha + 0.32, 0.0, 0.96)));
    return c;
}

QColor ArHudColors::panel() const
{
    QColor c = isDark ? QColor(0x18, 0x18, 0x18) : QColor(Qt::white);
    c.setAlphaF(isDark ? 0.95f : 0.96f);
    return c;
}

QColor ArHudColors::chipFill() const
{
    QColor c = isDark ? QColor(Qt::white) : QColor(Qt::black);
    c.setAlphaF(isDark ? 0.10f : 0.05f);
    return c;
}

} // namespace zenvoro
