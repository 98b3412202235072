// The state file: what Quaverly keeps of itself between runs in its data
// folder. For every launch, the volume and the play modes, once one of them
// was changed; for the desktop launch also the playlist and the place in it
// (the entry that played last, its position, whether it was paused).
//
// A JSON document (Qt's reader and writer): a fixed set of named fields that
// a later version can add to, read back whole or refused whole. JSON strings
// are Unicode, while a path and a song name are bytes of any kind, so these
// are kept percent-escaped: every byte outside printable ASCII, and '%'
// itself, as %XX, which gives them back byte for byte.
#pragma once

#include "player/transport.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* STATE_FILE = "quaverly-state.json";

// The largest state file read: a full list of the longest entries, all
// escaped, fits many times over; anything larger is not one of ours.
inline constexpr std::size_t STATE_FILE_MAX_SIZE = 1 << 20;
// The most entries a state file may hold: the playlist's capacity.
inline constexpr std::size_t STATE_FILE_MAX_ENTRIES = 100;

struct StateEntry {
    std::string path;      // full path, byte for byte
    std::string songName;  // as the list had it; empty for none
    bool operator==(const StateEntry&) const = default;
};

struct SessionState {
    // Set only once changed from what a first start has.
    std::optional<double> volume;
    std::optional<LoopMode> loop;
    std::optional<bool> shuffle;
    // The desktop launch's list and place; a folder launch keeps neither.
    bool keepsList = false;
    std::vector<StateEntry> entries;
    int current = -1;  // the entry that played last; -1 for none
    std::int64_t positionMs = 0;  // its position, 0 or more
    bool paused = false;
    bool operator==(const SessionState&) const = default;
};

// The file's bytes for the state.
std::string encodeStateFile(const SessionState& state);

// Reads the bytes of a state file; nothing when they are not a whole, well
// formed one of this version (damaged, cut short, too large, or a field of
// the wrong kind). Any bytes whatever are read safely, in time and memory
// bounded by STATE_FILE_MAX_SIZE.
std::optional<SessionState> decodeStateFile(std::string_view bytes);

// The escape of paths and song names, and its strict reverse (nothing for a
// '%' not followed by two hex digits or a byte that an escape would stand for).
std::string escapeStateText(std::string_view bytes);
std::optional<std::string> unescapeStateText(std::string_view text);

// ---- The file ------------------------------------------------------------

// Writes the state through the atomic replace: 0, or the errno value.
int saveStateFile(const std::string& path, const SessionState& state);

struct StateFileLoad {
    enum class Outcome {
        Absent,     // no state file: a first start
        Read,       // state holds it
        SetAside,   // damaged: renamed to setAsideAs, the start goes on without it
        Unreadable, // it could not be read or set aside (reason); left as it is
    };
    Outcome outcome = Outcome::Absent;
    SessionState state;
    std::string setAsideAs;  // the name the damaged file now has
    std::string reason;
};

// Reads the state file at path (at most STATE_FILE_MAX_SIZE bytes). A damaged
// one is renamed beside it to "<name>.damaged-YYYYMMDD-HHMMSS" (with "-N"
// added when that name is taken), so the next save does not overwrite what a
// user may want to look at and the next start does not meet it again.
StateFileLoad loadStateFile(const std::string& path);
