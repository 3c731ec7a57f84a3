// The method codec and the watch session's envelopes: any bytes from a peer
// decode to a value or to nothing (a reply that does not decode reads as a
// decode error), and what decodes can be encoded again. Every number in it
// reads as an integer only through the checked conversion (as the relay
// reads the watch's event count), never converted unchecked.
#include "fuzz/fuzz_support.h"
#include "runtime/codec.h"
#include "runtime/numbers.h"
#include "runtime/watch_session/session_envelope.h"

#include <QCborArray>
#include <QCborMap>
#include <cstdlib>

using namespace zenvoro;

namespace {
void readNumbers(const QCborValue& v, int depth = 0)
{
    if (depth > 16)
        return;
    if (v.isDouble()) {
        const auto n = numbers::toInt64(v);
        const double d = v.toDouble();
        if (n.has_value() != (d >= -9223372036854775808.0 && d < 9223372036854775808.0))
            std::abort();
    } else if (v.isArray()) {
        for (const QCborValue& e : v.toArray())
            readNumbers(e, depth + 1);
    } else if (v.isMap()) {
        const QCborMap m = v.toMap();
        for (auto it = m.cbegin(); it != m.cend(); ++it)
            readNumbers(it.value(), depth + 1);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray in = fuzz::bytesOf(data, size);
    if (const auto v = codec::decodeValue(in)) {
        (void)codec::decodeValue(codec::encodeValue(*v));
        readNumbers(*v);
    }
    if (const auto call = codec::decodeMethodCall(in))
        (void)codec::decodeMethodCall(codec::encodeMethodCall(*call));
    (void)codec::decodeResult(codec::encodeResult(codec::decodeResult(in)));
    if (const auto env = watchsession::decodeEnvelope(in))
        (void)watchsession::decodeEnvelope(watchsession::encodeEnvelope(*env));
    return 0;
}
