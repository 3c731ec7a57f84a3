#pragma once
// The prayer mat's look: four colour palettes and three motif styles. The
// chosen pair is a SeccadeTheme, stored under `seccadeTheme` as
// "<paletteId>|<motif index>" (crimson with girih: "crimson|1").
#include <QColor>
#include <QList>
#include <QString>
#include <optional>

namespace zenvoro {

struct SeccadePalette {
    QString id;
    QString nameKey;
    QColor base;      // mat body
    QColor mid;       // middle of the body gradient
    QColor gold;      // outlines, lamp chain
    QColor goldLight; // lamp flame, inner outline, motif on dark mats
    QColor accent;    // found state, lamp glow
    QColor ink;       // motif on light mats
};

class SeccadePalettes {
public:
    static const QList<SeccadePalette>& all();
    // The palette with exactly this id; emerald for any other.
    static const SeccadePalette& byId(const QString& id);
    static const SeccadePalette& emerald() { return all().front(); }
};

enum class SeccadeMotifStyle { sade = 0, girih = 1, arabesk = 2 };

QString seccadeMotifName(SeccadeMotifStyle motif);
QString seccadeMotifLabelKey(SeccadeMotifStyle motif);

enum class SeccadeMode { grounded = 0, docked = 1 };

struct SeccadeTheme {
    QString paletteId = QStringLiteral("emerald");
    SeccadeMotifStyle motif = SeccadeMotifStyle::sade;

    bool operator==(const SeccadeTheme&) const = default;

    const SeccadePalette& palette() const { return SeccadePalettes::byId(paletteId); }
    QString encode() const;
    // Never fails: anything it cannot read gives the default's parts.
    static SeccadeTheme decode(const std::optional<QString>& text);
    SeccadeTheme copyWith(std::optional<QString> newPaletteId, std::optional<SeccadeMotifStyle> newMotif = std::nullopt) const;
};

// WCAG 2.0 relative luminance of an sRGB colour.
double relativeLuminance(const QColor& c);

} // namespace zenvoro
