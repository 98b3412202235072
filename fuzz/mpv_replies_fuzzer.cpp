// mpv's IPC lines: any bytes parse to a reply, an event or garbage through
// Qt's JSON reader, the texts kept hold no control characters, and a
// command line written for any request id is one JSON line that reads back.
#include "player/mpv_replies.h"

#include <QJsonArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (;;) {
        const size_t newline = rest.find('\n');
        const MpvMessage message = parseMpvLine(rest.substr(0, newline));
        for (const std::string* text : {&message.event, &message.reason, &message.fileError})
            for (char c : *text)
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                    std::abort();
        if (message.kind == MpvMessage::Kind::Garbage &&
            (message.number || message.flag || !message.event.empty()))
            std::abort();
        if (newline == std::string_view::npos)
            break;
        rest.remove_prefix(newline + 1);
    }
    std::int64_t id = 0;
    std::memcpy(&id, data, std::min(size, sizeof id));
    id &= (std::int64_t(1) << 52) - 1;  // exact in a JSON number
    const std::string line = mpvCommandLine(id, QJsonArray{QStringLiteral("get_property"),
                                                           QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size))});
    if (line.empty() || line.back() != '\n' || line.find('\n') != line.size() - 1)
        std::abort();
    const MpvMessage back = parseMpvLine(std::string_view(line).substr(0, line.size() - 1));
    if (back.kind != MpvMessage::Kind::Garbage)
        std::abort();  // a command is neither a reply nor an event
    return 0;
}
