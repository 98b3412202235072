// What mpg123 says in its remote-control mode (-R), one line at a time, read
// as plain facts. Pure functions: no state, nothing kept from the line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct Mpg123Reply {
    enum class Kind {
        Banner,   // "@R MPG123 ...": it reads commands from here on
        Silence,  // "@silence": no frame lines any more
        Volume,   // "@V 50.000000%"
        Info,     // "@I ...": the track's name or tags; nothing to act on
        Stream,   // "@S ...": an MPEG audio stream was found
        State,    // "@P n": 0 stopped, 1 paused, 2 playing, 3 decoding done
        Sample,   // "@SAMPLE n total": the decoder's position in samples
        Jump,     // "@J frame": a JUMP done
        Frame,    // "@F frame left seconds left-seconds"
        Error,    // "@E text"
        Other,    // another "@" line: well formed, of no use here
        Garbage,  // not an answer of mpg123
    };
    Kind kind = Kind::Garbage;
    int state = -1;                // State
    long sampleRate = 0;           // Stream
    int samplesPerFrame = 0;       // Stream: 384, 576 or 1152
    std::int64_t samples = 0;      // Sample
    std::int64_t totalSamples = 0;  // Sample
    std::int64_t frame = 0;        // Jump, Frame
    double seconds = 0;            // Frame
    std::string text;              // Error: the message, control characters made spaces
};

// One line without its line end.
Mpg123Reply parseMpg123Line(std::string_view line);

// A player's error line without the source location it starts with
// ("main: [src/streamdump.c:stream_open():600] error: failed to open file"
// becomes "failed to open file"); other lines unchanged.
std::string withoutSourceLocation(std::string_view line);

// Whether a command can go to mpg123 as it stands: CR and LF end a command
// there and NUL is no part of one, so a text holding any of them would be
// cut into other commands.
bool fitsOneMpg123Command(std::string_view text);
