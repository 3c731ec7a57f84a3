/*
 * Keeps the fixed table of mat palettes and converts a theme to and from its stored text. Both the
 * lookup by id and the decoder scan the same table, so a palette added there is known to both. The
 * motifs have no such table: the two name switches and the decoder's range check each spell them
 * out, so a new motif has to be added in all three.
 */
#include "lib/ui/organisms/ar/seccade_theme.h"

#include <cmath>

namespace zenvoro {

namespace {
QColor argb(quint32 v) { return QColor::fromRgba(v); }
} // namespace

const QList<SeccadePalette>& SeccadePalettes::all()
{
    // Built on the first call and kept for the rest of the process, so the references byId returns
    // stay valid. The first entry doubles as the fallback, because emerald() simply takes the
    // front.
    static const QList<SeccadePalette> palettes{
        {QStringLiteral("emerald"), QStringLiteral("paletteEmerald"), argb(0xFF0E5E45), argb(0xFF1B7A5A), argb(0xFFD9B872),
         argb(0xFFFFE9A8), argb(0xFF65CC96), argb(0xFFEAF3EE)},
        {QStringLiteral("crimson"), QStringLiteral("paletteCrimson"), argb(0xFF7A1F2B), argb(0xFF9A2A38), argb(0xFFE0C07A),
         argb(0xFFFFEEC0), argb(0xFFE6B35A), argb(0xFFF1E6CB)},
        {QStringLiteral("indigo"), QStringLiteral("paletteIndigo"), argb(0xFF152149), argb(0xFF2C3A78), argb(0xFFD9B872),
         argb(0xFFFFE9A8), argb(0xFF7E8FD6), argb(0xFFE7DDC4)},
        {QStringLiteral("ivory"), QStringLiteral("paletteIvory"), argb(0xFFECE3CC), argb(0xFFDDD0AD), argb(0xFF8A6A2E),
         argb(0xFFC9A156), argb(0xFFB8893F), argb(0xFF5E4A24)},
    };
    return palettes;
}

const SeccadePalette& SeccadePalettes::byId(const QString& id)
{
    for (const SeccadePalette& p : all())
        if (p.id == id)
            return p;
    return emerald();
}

QString seccadeMotifName(SeccadeMotifStyle motif)
{
    switch (motif) {
    case SeccadeMotifStyle::sade: return QStringLiteral("sade");
    case SeccadeMotifStyle::girih: return QStringLiteral("girih");
    case SeccadeMotifStyle::arabesk: return QStringLiteral("arabesk");
    }
    return QStringLiteral("sade");
}

QString seccadeMotifLabelKey(SeccadeMotifStyle motif)
{
    switch (motif) {
    case SeccadeMotifStyle::sade: return QStringLiteral("arMotifSade");
    case SeccadeMotifStyle::girih: return QStringLiteral("arMotifGirih");
    case SeccadeMotifStyle::arabesk: return QStringLiteral("arMotifArabesk");
    }
    return QStringLiteral("arMotifSade");
}

QString SeccadeTheme::encode() const { return paletteId + QLatin1Char('|') + QString::number(int(motif)); }

SeccadeTheme SeccadeTheme::decode(const std::optional<QString>& text)
{
    // Begins with the defaults and replaces only the readable parts: "crimson|9" gives crimson
    // with sade, "foo|1" gives emerald with girih. Text without a bar is ignored whole, even if it
    // is a palette id.
    SeccadeTheme theme;
    if (!text || !text->contains(QLatin1Char('|')))
        return theme;
    const QStringList pieces = text->split(QLatin1Char('|'));
    for (const SeccadePalette& p : SeccadePalettes::all())
        if (p.id == pieces[0])
            theme.paletteId = p.id;
    int index = 0;
    if (pieces.size() > 1) {
        bool ok = false;
        const int v = pieces[1].toInt(&ok);
        index = ok ? v : 0;
    }
    // The range is tested before the cast, so the enum never holds a value the switches above
    // don't list.
    theme.motif = index >= 0 && index <= 2 ? SeccadeMotifStyle(index) : SeccadeMotifStyle::sade;
    return theme;
}

SeccadeTheme SeccadeTheme::copyWith(std::optional<QString> newPaletteId, std::optional<SeccadeMotifStyle> newMotif) const
{
    SeccadeTheme t = *this;
    if (newPaletteId)
        t.paletteId = *newPaletteId;
    if (newMotif)
        t.motif = *newMotif;
    return t;
}

double relativeLuminance(const QColor& c)
{
    // Undoes the sRGB transfer curve, which is linear near black and a power above that. The
    // weights below sum to 1, so black gives 0 and white gives 1.
    auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

} // namespace zenvoro
