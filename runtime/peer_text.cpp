/*
 * Copies text up to the limit, escapes what could break a line and notes how much was left out.
 */
#include "runtime/peer_text.h"

#include <algorithm>

namespace zenvoro::log {

QString peerText(const QString& text)
{
    const qsizetype kept = std::min(text.size(), kMaxPeerTextChars);
    QString out;
    out.reserve(kept + 32);
    for (qsizetype i = 0; i < kept; ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        // Escaped too, so a backslash and an n from the peer stay distinct from a real line break.
        case '\\': out += QLatin1String("\\\\"); continue;
        case '\n': out += QLatin1String("\\n"); continue;
        case '\r': out += QLatin1String("\\r"); continue;
        case '\t': out += QLatin1String("\\t"); continue;
        default: break;
        }
        // A surrogate pair is copied whole; one cut by the limit leaves a lone half, which is
        // escaped below.
        if (c.isHighSurrogate() && i + 1 < kept && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        switch (c.category()) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
        case QChar::Other_Surrogate:
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            break;
        default:
            out += c;
        }
    }
    // 450 characters give the first 300, then "... (150 more characters)". The limit counts input,
    // so escapes can make the output longer.
    if (text.size() > kept)
        out += QStringLiteral("... (%1 more characters)").arg(text.size() - kept);
    return out;
}

} // namespace zenvoro::log
