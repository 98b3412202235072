// mpg123's remote-control answers: any line parses to one kind without
// reading past it, numbers come out in range, and the texts that may reach
// the status line hold no control characters.
#include "player/mpg123_replies.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (;;) {
        const size_t newline = rest.find('\n');
        const std::string_view line = rest.substr(0, newline);
        const Mpg123Reply reply = parseMpg123Line(line);
        using Kind = Mpg123Reply::Kind;
        if (reply.kind != Kind::Garbage && (line.empty() || line[0] != '@'))
            std::abort();
        if (reply.kind == Kind::State && (reply.state < 0 || reply.state > 3))
            std::abort();
        if (reply.kind == Kind::Stream &&
            (reply.sampleRate < 1 || (reply.samplesPerFrame != 384 && reply.samplesPerFrame != 576 &&
                                      reply.samplesPerFrame != 1152)))
            std::abort();
        if (reply.kind == Kind::Sample && reply.samples < 0)
            std::abort();
        if ((reply.kind == Kind::Jump || reply.kind == Kind::Frame) && reply.frame < 0)
            std::abort();
        for (char c : reply.text)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                std::abort();
        const std::string stripped = withoutSourceLocation(line);
        if (stripped.size() > line.size() || line.find(stripped) == std::string_view::npos)
            std::abort();  // only ever a prefix taken off
        if (fitsOneMpg123Command(line) != (line.find_first_of(std::string_view("\r\0", 2)) == std::string_view::npos))
            std::abort();
        if (newline == std::string_view::npos)
            break;
        rest.remove_prefix(newline + 1);
    }
    return 0;
}
