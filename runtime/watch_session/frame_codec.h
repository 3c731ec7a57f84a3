#pragma once
// Length-prefixed frames for the watch session socket: a 4-byte big-endian
// payload length, then the payload. Frames are bounded so a confused or
// hostile peer cannot make us buffer without limit.
#include <QByteArray>
#include <QList>
#include <optional>

namespace zenvoro::watchsession {

inline constexpr qsizetype kMaxFrameBytes = 64 * 1024;

// Answers the framed bytes, or nothing when the payload is too large.
std::optional<QByteArray> encodeFrame(const QByteArray& payload);

class FrameReader {
public:
    // Adds received bytes and moves every complete frame to `out`. Answers
    // false once a frame announces more than kMaxFrameBytes; the stream is then
    // unusable and the connection should be dropped.
    bool feed(const QByteArray& bytes, QList<QByteArray>& out);
    bool failed() const { return _failed; }
    qsizetype buffered() const { return _buffer.size(); }

private:
    QByteArray _buffer;
    bool _failed = false;
};

} // namespace zenvoro::watchsession
