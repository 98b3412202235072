// The logo bitmap (BMP_LOGO): an OS/2 2.0 bitmap file drawn by the build-time
// tool make_logo and linked into the program.
#pragma once

#include <span>

// The complete bitmap file, header to pixel data.
std::span<const unsigned char> logoBitmapResource();
