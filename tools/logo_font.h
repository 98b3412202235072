// A small stroke font with just the letters of "Quaverly", drawn with a round
// pen. Glyphs are in font units: the x-height is 1, the baseline is y = 0 and
// y grows upwards; capitals and ascenders reach about 1.45.
#pragma once

#include "tools/logo_canvas.h"

#include <vector>

namespace logo {

struct Glyph {
    char letter;
    float width;  // ink width, without the pen
    std::vector<Polyline> strokes;
};

inline const std::vector<Glyph>& strokeFont()
{
    static const std::vector<Glyph> glyphs = {
        {'Q', 1.24f, {arc(0.62f, 0.72f, 0.62f, 0.72f, 0, 360, 96), {{0.74f, 0.32f}, {1.22f, -0.22f}}}},
        {'u', 0.72f,
         {[] {
              Polyline p{{0.0f, 1.0f}};
              for (Point q : arc(0.36f, 0.4f, 0.36f, 0.4f, 180, 360))
                  p.push_back(q);
              p.push_back({0.72f, 1.0f});
              return p;
          }(),
          {{0.72f, 1.0f}, {0.72f, 0.0f}}}},
        {'a', 0.76f, {arc(0.38f, 0.5f, 0.38f, 0.5f, 0, 360, 72), {{0.76f, 1.0f}, {0.76f, 0.0f}}}},
        {'v', 0.76f, {{{0.0f, 1.0f}, {0.38f, 0.0f}, {0.76f, 1.0f}}}},
        {'e', 0.76f, {{{0.02f, 0.5f}, {0.75f, 0.5f}}, arc(0.38f, 0.5f, 0.37f, 0.5f, 0, 320, 64)}},
        {'r', 0.56f, {{{0.0f, 1.0f}, {0.0f, 0.0f}}, arc(0.44f, 0.5f, 0.44f, 0.48f, 180, 70)}},
        {'l', 0.22f,
         {[] {
              Polyline p{{0.0f, 1.5f}};
              for (Point q : arc(0.22f, 0.22f, 0.22f, 0.22f, 180, 270, 12))
                  p.push_back(q);
              return p;
          }()}},
        {'y', 0.76f,
         {{{0.0f, 1.0f}, {0.38f, 0.02f}},
          {{0.76f, 1.0f}, {0.3f, -0.3f}, {0.2f, -0.42f}, {0.06f, -0.48f}, {-0.06f, -0.48f}}}},
    };
    return glyphs;
}

inline const Glyph* findGlyph(char letter)
{
    for (const Glyph& g : strokeFont())
        if (g.letter == letter)
            return &g;
    return nullptr;
}

// The strokes of `text` on screen: font units scaled by `size` pixels per
// unit, slanted by `slant` (x shift per unit of height), the baseline starting
// at (x, baselineY), glyphs `gap` units apart.
inline std::vector<Polyline> layoutText(const char* text, float x, float baselineY, float size,
                                        float slant, float gap)
{
    std::vector<Polyline> lines;
    float pen = 0;
    for (const char* c = text; *c; ++c) {
        const Glyph* g = findGlyph(*c);
        if (!g)
            continue;
        for (const Polyline& stroke : g->strokes) {
            Polyline placed;
            for (Point p : stroke)
                placed.push_back({x + (pen + p.x + slant * p.y) * size, baselineY - p.y * size});
            lines.push_back(placed);
        }
        pen += g->width + gap;
    }
    return lines;
}

// Width in pixels of what layoutText draws, without the pen and the slant.
inline float textWidth(const char* text, float size, float gap)
{
    float pen = 0;
    for (const char* c = text; *c; ++c)
        if (const Glyph* g = findGlyph(*c))
            pen += g->width + gap;
    return (pen - gap) * size;
}

}  // namespace logo
