// Whether a file can be added to the playlist: the one check that every way
// of adding by name (Add file(s), the command line, a drop of paths, the
// media controls' OpenUri) makes before a file goes to the list.
#pragma once

#include <string>

// A regular file (after symbolic links) that opens for reading. Directories
// and special files are not; a FIFO is looked at without blocking.
bool isReadableFile(const std::string& path);
