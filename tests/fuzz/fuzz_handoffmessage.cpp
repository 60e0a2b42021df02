// Decodes any bytes as a hand-off message, the way the running player reads what a second start
// sends. The reader works on a buffer, so no socket is needed to reach it.
#include "fuzzcheck.h"
#include "platform/localchannel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using Status = localchannel::Decoded::Status;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const localchannel::Decoded decoded = localchannel::decodeMessage(bytes);
    if (decoded.status != Status::Complete) {
        FUZZ_CHECK(decoded.byteCount == 0);
        return 0;
    }

    FUZZ_CHECK(
        decoded.byteCount >= localchannel::kHeaderBytes && decoded.byteCount <= bytes.size());
    FUZZ_CHECK(decoded.byteCount <= localchannel::kHeaderBytes + localchannel::kMaxMessageBytes);
    FUZZ_CHECK(!decoded.text.contains(QChar(0)));
    // What was accepted is exactly what the sender frames for that text, so a path survives the
    // trip byte for byte.
    FUZZ_CHECK(localchannel::encodeMessage(decoded.text) == bytes.left(decoded.byteCount));

    // A message that arrives in pieces is waited for until its last byte, never misread.
    for (qsizetype cut : { qsizetype(0), localchannel::kHeaderBytes, decoded.byteCount - 1 }) {
        if (cut < 0 || cut >= decoded.byteCount)
            continue;
        FUZZ_CHECK(localchannel::decodeMessage(bytes.left(cut)).status == Status::Incomplete);
    }
    return 0;
}
