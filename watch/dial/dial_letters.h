#pragma once
// The watch's dial letters (N, E, S, W) drawn from outlines kept in the
// program instead of from the designs' fonts: nothing else on the compass
// pages is text, so the watch then loads no font at all (the font database,
// fontconfig's caches and the font files are about a fifth of its memory).
// The outlines are the fonts' own, written by bench/dial_letter_outlines.
#include "lib/generated/dial_kit.h"

namespace zenvoro::watch {

class DialLetters : public dial::LetterPainter {
public:
    static const DialLetters& instance();
    bool paintLetter(QPainter& p, const QRectF& box, const QFont& font, const QString& letter) const override;
};

} // namespace zenvoro::watch
