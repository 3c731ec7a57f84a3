#pragma once
// Words another program sent (a watch's error code, the phone's answer, a
// channel's error message), made fit for one log or events-file line.
#include <QString>

namespace zenvoro::log {

// At most kMaxPeerTextChars of `text`, the rest counted, with line breaks,
// control and format characters and the backslash written as escapes, so a
// peer can neither start a line of its own nor fill the log.
inline constexpr qsizetype kMaxPeerTextChars = 300;
QString peerText(const QString& text);

} // namespace zenvoro::log
