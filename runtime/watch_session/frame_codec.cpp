/*
 * Writes frames and cuts them out of a byte stream again, whatever pieces it arrives in.
 */
#include "runtime/watch_session/frame_codec.h"
#include <QtEndian>

namespace zenvoro::watchsession {

std::optional<QByteArray> encodeFrame(const QByteArray& payload)
{
    if (payload.size() > kMaxFrameBytes)
        return std::nullopt;
    QByteArray out(4, Qt::Uninitialized);
    // The payload `hi` is framed as the bytes 00 00 00 02 68 69.
    qToBigEndian<quint32>(quint32(payload.size()), out.data());
    out.append(payload);
    return out;
}

bool FrameReader::feed(const QByteArray& bytes, QList<QByteArray>& out)
{
    if (_failed)
        return false;
    _buffer.append(bytes);
    qsizetype pos = 0;
    while (_buffer.size() - pos >= 4) {
        const quint32 len = qFromBigEndian<quint32>(_buffer.constData() + pos);
        // Checked before waiting for the payload, so an oversized one is not collected; frames
        // completed earlier in this call stay in `out`.
        if (len > quint32(kMaxFrameBytes)) {
            _failed = true;
            _buffer.clear();
            return false;
        }
        if (_buffer.size() - pos - 4 < qsizetype(len))
            break;
        out.append(_buffer.mid(pos + 4, len));
        pos += 4 + len;
    }
    // What remains is at most one unfinished frame, which the next call continues.
    _buffer.remove(0, pos);
    return true;
}

} // namespace zenvoro::watchsession
