// Quaverly's icon, drawn at build time from the logo's artwork: the small
// sizes as plain 32-bit ARGB pixels (0xAARRGGBB, row by row from the top),
// linked into the executable for its windows. Plain pixels need no image
// decoder, so no image-format plugin is loaded for them.
#pragma once

#include <cstdint>
#include <span>

struct AppIconImage {
    int size;                               // width and height in pixels
    std::span<const std::uint32_t> argb;    // size * size pixels
};

std::span<const AppIconImage> appIconImages();
