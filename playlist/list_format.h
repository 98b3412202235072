// Which kind of playlist file a file is, and which kind a name asks for when
// saving. No window system here.
#pragma once

#include <string>
#include <string_view>

enum class ListFormat {
    Own,   // one full path per line, CR LF line ends
    M3u,   // M3U and M3U8, plain or extended
    Pls,   // PLS version 2
    Xspf,  // XSPF
};

// The format of a file to load: by its content first (an "#EXTM3U" first
// line, a "[playlist]" first line, an XSPF root element), then by the
// extension of its name (.m3u, .m3u8, .pls, .xspf, in any case). Anything
// else, a name ending in .lst included, is the own format.
ListFormat formatForReading(std::string_view path, std::string_view bytes);

// The format a list is saved in, by the extension of the name given:
// .m3u8 and .m3u are M3U, .pls PLS, .xspf XSPF, any other the own format.
ListFormat formatForSaving(std::string_view path);

// The name's extension in lower case, without its dot; empty when the last
// part of the name has none.
std::string lowerExtension(std::string_view path);
