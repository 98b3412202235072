// The message a starting Quaverly sends to the one already running for its
// data folder: what to do with its files, and the files. It comes from
// another process, so decoding trusts nothing in it: every length is
// checked against what arrived, and a message that is too long, cut off or
// malformed in any way is refused whole.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct HandOver {
    // Add the files at the end as dropped files are; with playFirst, also
    // play the first file added when nothing plays (the desktop's Open).
    bool playFirst = false;
    // The data folder the sender means, canonical: the receiver refuses a
    // message meant for another folder.
    std::string dataFolder;
    // Full paths, byte for byte as given.
    std::vector<std::string> files;
};

// Upper bounds for a message: all of it, and one path (a path longer than
// the system's limit cannot name a file).
inline constexpr std::size_t MAX_HAND_OVER_BYTES = 4u << 20;
inline constexpr std::size_t MAX_HAND_OVER_PATH = 4095;

// The message's bytes; nullopt when it would break a bound above (too many
// or too long names, a name that is not a full path or holds a NUL byte).
std::optional<std::string> encodeHandOver(const HandOver& handOver, std::string& reason);

// The header every message starts with: an 8-byte magic and the whole
// message's length.
inline constexpr std::size_t HAND_OVER_HEADER_LENGTH = 12;

// Whether the bytes received so far make a whole message: the message
// states its own length in its header, so the receiver knows when it is
// complete, and refuses one that is too long before reading it.
enum class HandOverFraming { NeedMore, Complete, Refused };
HandOverFraming handOverFraming(const std::string& received, std::string& reason);

// The length the header states, once the whole header has arrived; the
// receiver checks it with handOverFraming first.
std::optional<std::size_t> handOverStatedLength(const std::string& received);

// The message in bytes, or nullopt with the reason it is refused.
std::optional<HandOver> decodeHandOver(const std::string& bytes, std::string& reason);

// The receiver's answers, each one line. A whole message that it would take
// is answered "READY"; the files are taken only when the sender, still
// waiting, then sends HAND_OVER_COMMIT, and that is answered "ADDED"; the
// receiver takes them only when that answer went out. So a sender that gave
// up before its commit, or that shut its reading side before "ADDED" came,
// knows its files were not taken and never will be. "BUSY": the receiver
// serves as many launches as it can at once; the sender may try again.
// "REFUSED <reason>": the files are not taken.
enum class HandOverReplyKind { Ready, Added, Busy, Refused };
struct HandOverReply {
    HandOverReplyKind kind = HandOverReplyKind::Refused;
    std::string reason;  // for Refused
};
inline constexpr std::string_view HAND_OVER_COMMIT = "COMMIT\n";

// The answer's line; a reason only goes with Refused. Decoding gives back
// nullopt for a line that is none of the answers.
std::string encodeHandOverReply(HandOverReplyKind kind, const std::string& reason = {});
std::optional<HandOverReply> decodeHandOverReply(const std::string& line);
