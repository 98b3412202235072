// Quaverly's icon, drawn at build time from the logo's artwork: PNG images
// of several sizes, linked into the executable for its windows.
#pragma once

#include <span>

struct AppIconImage {
    int size;                              // width and height in pixels
    std::span<const unsigned char> png;    // the PNG file's bytes
};

std::span<const AppIconImage> appIconImages();
