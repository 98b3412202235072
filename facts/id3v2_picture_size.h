// The sizes of the pictures in a file's ID3v2 tag, judged from the frame
// headers alone (id3v2_frames.h): TagLib reads a tag whole, pictures and
// all, so a picture too large to be taken is found here first and the tag
// left unread.
#pragma once

#include <cstdint>
#include <string>

// The largest picture Quaverly takes from a tag or beside a file.
inline constexpr std::uint64_t MAX_COVER_PICTURE_BYTES = 8u << 20;

// Whether the file begins with an ID3v2 tag (versions 2.2 to 2.4) holding
// a picture frame (APIC, or PIC in 2.2) whose header claims more than limit
// bytes, the frame the walk of the headers stops in included. Reads the
// tag's header and each frame's header, never a frame's body, within the
// walk's limits; a file without such a tag, or one whose headers cannot be
// walked, holds none.
bool id3v2HasPictureOver(const std::string& path, std::uint64_t limit);
