// The logo's motif, a pair of quavers joined by a beam, shared by the logo
// bitmap and the application icon so both show the same artwork.
#pragma once

#include "tools/logo_canvas.h"

#include <functional>

namespace logo {

// A pair of quavers with stems up, joined by a beam.
struct BeamedPair {
    float x1, x2;       // centres of the note heads
    int pos1, pos2;     // staff positions of the heads
    float headRx, headRy;
    float stemLength;
    float stemWidth;
    float beamThickness;
};

// The heads' tilt in degrees.
inline constexpr float quaverHeadTilt = -22;

// Draws the pair with its heads' centres at heights y1 and y2, moved by
// (dx, dy).
inline void drawBeamedQuavers(Canvas& canvas, const BeamedPair& n, float y1, float y2,
                              const std::function<Rgb(float, float)>& colour, float alpha,
                              float dx = 0, float dy = 0)
{
    y1 += dy;
    y2 += dy;
    float x1 = n.x1 + dx, x2 = n.x2 + dx;
    float stemX1 = x1 + n.headRx * 0.86f, stemX2 = x2 + n.headRx * 0.86f;
    float top1 = y1 - n.stemLength, top2 = y2 - n.stemLength;
    float half = n.stemWidth / 2;
    canvas.fillEllipse(x1, y1, n.headRx, n.headRy, quaverHeadTilt, colour, alpha);
    canvas.fillEllipse(x2, y2, n.headRx, n.headRy, quaverHeadTilt, colour, alpha);
    canvas.fillConvex({{stemX1 - 2 * half, top1}, {stemX1, top1}, {stemX1, y1 - 1}, {stemX1 - 2 * half, y1 - 1}},
                      colour, alpha);
    canvas.fillConvex({{stemX2 - 2 * half, top2}, {stemX2, top2}, {stemX2, y2 - 1}, {stemX2 - 2 * half, y2 - 1}},
                      colour, alpha);
    canvas.fillConvex({{stemX1 - 2 * half, top1}, {stemX2, top2}, {stemX2, top2 + n.beamThickness},
                       {stemX1 - 2 * half, top1 + n.beamThickness}},
                      colour, alpha);
}

}  // namespace logo
