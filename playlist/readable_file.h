// Whether a file can be added to the playlist: the one check that every way
// of adding by name (Add file(s), the command line, a drop of paths, the
// media controls' OpenUri) makes before a file goes to the list, and the
// same open for those that go on to read the file.
#pragma once

#include <cstddef>
#include <string>

// A regular file (after symbolic links) that opens for reading. Directories
// and special files are not; a FIFO is looked at without blocking.
bool isReadableFile(const std::string& path);

// The same check, keeping the file open: its descriptor (close-on-exec,
// non-blocking, which a regular file's reads ignore), or -1 when it is not
// a readable regular file. Gives the file's size when asked.
int openReadableFile(const std::string& path, std::size_t* size = nullptr);
