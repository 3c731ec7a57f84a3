// The session's frame reader fed what a broken or hostile peer might send, in
// pieces of the sizes the first input byte chooses: it never buffers more
// than one frame's bound, never hands out a frame above the bound, and once
// it has refused a stream it stays refused.
#include "fuzz/fuzz_support.h"
#include "runtime/watch_session/frame_codec.h"
#include "runtime/watch_session/session_envelope.h"

#include <cstdlib>

using namespace zenvoro;
using namespace zenvoro::watchsession;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype piece = 1 + data[0] % 64;
    const QByteArray in = fuzz::bytesOf(data + 1, size - 1);
    FrameReader reader;
    bool refused = false;
    for (qsizetype pos = 0; pos < in.size(); pos += piece) {
        QList<QByteArray> frames;
        const bool ok = reader.feed(in.mid(pos, piece), frames);
        if (refused && ok)
            std::abort();
        refused = !ok;
        if (reader.buffered() > kMaxFrameBytes + 4)
            std::abort();
        for (const QByteArray& f : frames) {
            if (f.size() > kMaxFrameBytes)
                std::abort();
            (void)decodeEnvelope(f);
        }
    }
    return 0;
}
