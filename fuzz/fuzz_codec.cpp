// The method codec and the watch session's envelopes: any bytes from a peer
// decode to a value or to nothing (a reply that does not decode reads as a
// decode error), and what decodes can be encoded again.
#include "fuzz/fuzz_support.h"
#include "runtime/codec.h"
#include "runtime/watch_session/session_envelope.h"

using namespace zenvoro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray in = fuzz::bytesOf(data, size);
    if (const auto v = codec::decodeValue(in))
        (void)codec::decodeValue(codec::encodeValue(*v));
    if (const auto call = codec::decodeMethodCall(in))
        (void)codec::decodeMethodCall(codec::encodeMethodCall(*call));
    (void)codec::decodeResult(codec::encodeResult(codec::decodeResult(in)));
    if (const auto env = watchsession::decodeEnvelope(in))
        (void)watchsession::decodeEnvelope(watchsession::encodeEnvelope(*env));
    return 0;
}
