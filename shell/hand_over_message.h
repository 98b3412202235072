// The message a starting Quaverly sends to the one already running for its
// data folder: what to do with its files, and the files. It comes from
// another process, so decoding trusts nothing in it: every length is
// checked against what arrived, and a message that is too long, cut off or
// malformed in any way is refused whole.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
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

// Whether the bytes received so far make a whole message: the message
// states its own length in its first 12 bytes, so the receiver knows when
// it is complete, and refuses one that is too long before reading it.
enum class HandOverFraming { NeedMore, Complete, Refused };
HandOverFraming handOverFraming(const std::string& received, std::string& reason);

// The message in bytes, or nullopt with the reason it is refused.
std::optional<HandOver> decodeHandOver(const std::string& bytes, std::string& reason);

// The receiver's one-line answer: "OK" when the files were taken, otherwise
// the reason they were not. Decoding gives back the reason, or an empty
// text for "OK"; a reply that is neither comes back as nullopt.
std::string encodeHandOverReply(const std::string& refusal);
std::optional<std::string> decodeHandOverReply(const std::string& bytes);
