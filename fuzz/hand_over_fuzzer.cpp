// The hand-over message another launch sends: any bytes either frame as
// refused, incomplete or complete without reading past them (an incomplete
// message's stated length, which the receiver sets aside, lies within the
// bound and beyond what arrived), decode only into full paths without NUL
// bytes, and what decodes encodes back to the same bytes. The same bytes as
// the running Quaverly's answer: one that decodes is one line, and encodes
// back to an answer of the same kind and reason.
#include "shell/hand_over_message.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string reason;
    const HandOverFraming framing = handOverFraming(bytes, reason);
    if (framing == HandOverFraming::NeedMore && bytes.size() >= HAND_OVER_HEADER_LENGTH) {
        const auto stated = handOverStatedLength(bytes);
        if (!stated || *stated <= bytes.size() || *stated > MAX_HAND_OVER_BYTES)
            std::abort();
    }
    if (const auto reply = decodeHandOverReply(bytes)) {
        if (bytes.empty() || bytes.back() != '\n' || bytes.find('\n') != bytes.size() - 1)
            std::abort();
        std::string reason = reply->reason;
        for (char& c : reason)
            c = c == '\r' ? ' ' : c;
        const auto again = decodeHandOverReply(encodeHandOverReply(reply->kind, reply->reason));
        if (!again || again->kind != reply->kind || again->reason != reason)
            std::abort();
    }
    const auto decoded = decodeHandOver(bytes, reason);
    if (!decoded)
        return 0;
    if (framing != HandOverFraming::Complete)
        std::abort();  // a message taken whole was framed as something else
    auto fullPath = [](const std::string& path) {
        return !path.empty() && path[0] == '/' && path.find('\0') == std::string::npos &&
               path.size() <= MAX_HAND_OVER_PATH;
    };
    if (!fullPath(decoded->dataFolder))
        std::abort();
    for (const std::string& file : decoded->files)
        if (!fullPath(file))
            std::abort();
    const auto again = encodeHandOver(*decoded, reason);
    if (!again || *again != bytes)
        std::abort();
    return 0;
}
