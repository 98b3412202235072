// What mpv says over its JSON IPC channel, one line (one JSON object) at a
// time, and the command lines Quaverly sends it. Pure functions, parsed and
// written with Qt's JSON classes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QJsonArray;

struct MpvMessage {
    enum class Kind {
        Reply,    // the answer to a command: {"request_id":N,"error":"success",...}
        Event,    // {"event":"seek"}, {"event":"end-file","reason":"error",...}
        Garbage,  // not a JSON object of either kind
    };
    Kind kind = Kind::Garbage;
    std::int64_t requestId = 0;   // Reply
    bool success = false;         // Reply: "error" is "success"
    std::optional<double> number;  // Reply: a numeric "data"
    std::optional<bool> flag;     // Reply: a true/false "data"
    std::string event;            // Event: its name
    std::string reason;           // end-file: "eof", "error", "stop", ...
    std::string fileError;        // end-file with reason "error": mpv's text
};

// One line without its line end.
MpvMessage parseMpvLine(std::string_view line);

// The line that sends command with request_id requestId, ending in "\n".
std::string mpvCommandLine(std::int64_t requestId, const QJsonArray& command);
