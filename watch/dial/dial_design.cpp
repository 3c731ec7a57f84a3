/*
 * Keeps the colours and shapes of the watch dials in one table and hands out entries by index.
 * Both at() and count() go through designs(), which builds the table on first use and returns the
 * same array afterwards. Rows are filled by position, so a field moved or inserted in DialDesign
 * must be moved or inserted in each row too. Row order matters as well, because a design is stored
 * and requested by its index.
 */
#include "watch/dial/dial_design.h"
#include "lib/generated/draw_kit.h"

#include <array>

namespace zenvoro::watch {

namespace {
using O = DialDesign::Ornament;
using N = DialDesign::Needle;
namespace pal = draw::palette;

// Splits a 0xRRGGBB number into channels: 0x3A8F66 gives 58, 143 and 102. Higher bits are masked
// away, so transparency must come through alpha; 110 of 255 is about 43 percent opaque.
QColor rgb(int v, int alpha = 255) { return QColor((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF, alpha); }

// The row comments count from 1 and the array from 0: row 7, Girih, is index 6.
const std::array<DialDesign, 9>& designs()
{
    // The size is part of the type. A tenth row does not compile until the 9 is raised, here and
    // in the return type, while a missing row would compile and leave a default-filled design at
    // the end.
    static const std::array<DialDesign, 9> d = {{
        // 1 Ivory: light face, ink ticks, green north.
        {rgb(0xFFFFFF), rgb(0xF1EEE6), pal::ink, rgb(0x3A4640), 22, pal::ink, rgb(0x8A928D), pal::ink, pal::accent, false,
         O::Octagram, rgb(0xD9D3C4), pal::gold, pal::accent, N::Slim, pal::ink, rgb(0x9AA39E), pal::accent, pal::accentLight,
         pal::ink, pal::accent, false},
        // 2 Graphite: dark face, white ticks.
        {rgb(0x3C3C3C), rgb(0x262626), rgb(0x5A5A5A), rgb(0x303030), 26, rgb(0xF2F2F2), rgb(0x8C8C8C), Qt::white,
         pal::accentLight, false, O::Rings, rgb(0x555555), rgb(0x6A6A6A), pal::accentLight, N::Broad, Qt::white,
         rgb(0x9A9A9A), pal::accentLight, pal::accent, rgb(0x1A1A1A), pal::accentLight, false},
        // 3 Emerald: green face, gold ring and star.
        {rgb(0x3A8F66), rgb(0x1C4F37), pal::gold, pal::goldDeep, 28, pal::gold, rgb(0xC9E4D3), pal::cream, pal::gold, false,
         O::Octagram, rgb(0xE8C56A, 110), pal::gold, pal::accentLight, N::Slim, pal::gold, pal::cream, rgb(0xFFE38A),
         pal::accentLight, pal::goldDeep, pal::gold, false},
        // 4 Walnut and brass.
        {rgb(0x9A6636), rgb(0x5F3C20), rgb(0xD9B05C), rgb(0x8E682A), 30, rgb(0xF3E2BE), rgb(0xD9BD8A), rgb(0xF3E2BE),
         rgb(0xFFD27A), false, O::Wood, rgb(0x4A2C14, 70), rgb(0xD9B05C), rgb(0xF3E2BE), N::Broad, rgb(0xE2BB66),
         rgb(0x7A5226), pal::accentLight, pal::accent, rgb(0x3B2410), rgb(0xD9B05C), true},
        // 5 Minimal: white, hairlines, one green line.
        {rgb(0xFFFFFF), rgb(0xFAFAFA), rgb(0xDDDDDD), rgb(0xDDDDDD), 4, rgb(0x222222), rgb(0xB8B8B8), rgb(0x222222),
         pal::accent, true, O::Minimal, rgb(0xEEEEEE), pal::accent, pal::ink, N::Line, rgb(0x222222), rgb(0xC8C8C8),
         pal::accent, pal::accentLight, rgb(0x222222), pal::accent, false},
        // 6 Nautical: navy face, compass rose, gold.
        {rgb(0x23375E), rgb(0x0F1A30), pal::gold, rgb(0x8C6A2C), 26, pal::gold, rgb(0xAFBED8), pal::cream, rgb(0xFF8A65),
         false, O::Rose, pal::cream, pal::gold, rgb(0x3A5588), N::Chevron, rgb(0xFF8A65), pal::cream, pal::accentLight,
         pal::accent, pal::gold, pal::gold, false},
        // 7 Girih: cream face with a band of interlaced stars, teal and gold.
        {rgb(0xFBF7EC), rgb(0xEEE4CC), rgb(0x2A7F7A), rgb(0x1B5C58), 24, rgb(0x1B5C58), rgb(0x6FA8A3), rgb(0x1B5C58),
         pal::goldDeep, false, O::Girih, rgb(0x2A7F7A), pal::gold, rgb(0xFBF7EC), N::Slim, rgb(0x1B5C58), rgb(0x9CC4C0),
         pal::accent, pal::gold, pal::goldDeep, rgb(0x2A7F7A), true},
        // 8 Midnight: indigo sky, stars and a crescent, mint glow.
        {rgb(0x2A2F6B), rgb(0x0B0E26), rgb(0x3D448F), rgb(0x161A45), 20, rgb(0x9FF4D6), rgb(0x6C74B8), rgb(0xE6EAFF),
         pal::gold, false, O::Sky, rgb(0xE6EAFF), pal::gold, rgb(0x9FF4D6), N::Broad, rgb(0x9FF4D6), rgb(0x4A529C),
         pal::gold, rgb(0xFFE38A), rgb(0x0B0E26), rgb(0x9FF4D6), false},
        // 9 Desert: sand face, terracotta ticks, a sun.
        {rgb(0xF6E6C4), rgb(0xE2C28C), rgb(0xB5562F), rgb(0x8A3E20), 24, rgb(0x8A3E20), rgb(0xC78A5C), rgb(0x6B2E16),
         pal::accentDeep, false, O::Sun, rgb(0xE99A3C), rgb(0xD97A3A, 90), rgb(0xC99A5C, 120), N::Chevron, rgb(0xB5562F),
         rgb(0xE3B78A), pal::accent, pal::accentLight, rgb(0x6B2E16), rgb(0xB5562F), false},
    }};
    return d;
}
} // namespace

// The returned reference points into the static table, so it stays valid until the program exits
// and nothing is copied.
const DialDesign& DialDesign::at(int index)
{
    // The size is cast to int to keep the comparison signed. Index 8 passes; 9 and -1 both become
    // 0.
    if (index < 0 || index >= int(designs().size()))
        index = 0;
    return designs()[size_t(index)];
}

// Taken from the array, so it follows the declared size.
int DialDesign::count() { return int(designs().size()); }

} // namespace zenvoro::watch
