// A floating-point RGB canvas with anti-aliased shapes, used to draw the logo
// before it is reduced to a small palette. Coordinates are pixels with y
// growing downwards; a pixel's centre is at (x + 0.5, y + 0.5). Edges are
// smoothed by turning the distance from a pixel's centre to the shape's
// edge into a coverage between 0 and 1.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace logo {

struct Rgb {
    float r = 0, g = 0, b = 0;
};

inline Rgb mix(Rgb a, Rgb b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

struct Point {
    float x = 0, y = 0;
};

// A stroked path: consecutive points joined by straight segments.
using Polyline = std::vector<Point>;

// Points along the elliptic arc around (cx, cy) from angle a0 to a1 in degrees,
// measured counter-clockwise with y growing upwards (font space).
inline Polyline arc(float cx, float cy, float rx, float ry, float a0, float a1, int steps = 48)
{
    Polyline line;
    for (int i = 0; i <= steps; ++i) {
        float a = (a0 + (a1 - a0) * i / steps) * 3.14159265f / 180.0f;
        line.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return line;
}

inline float distanceToSegment(Point p, Point a, Point b)
{
    float dx = b.x - a.x, dy = b.y - a.y;
    float len2 = dx * dx + dy * dy;
    float t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0f, 1.0f) : 0.0f;
    float ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// Coverage of a pixel whose centre lies `signedDistance` outside an edge.
inline float coverage(float signedDistance)
{
    return std::clamp(0.5f - signedDistance, 0.0f, 1.0f);
}

class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height), pixels_(width * height) {}

    int width() const { return width_; }
    int height() const { return height_; }
    Rgb& at(int x, int y) { return pixels_[y * width_ + x]; }
    const Rgb& at(int x, int y) const { return pixels_[y * width_ + x]; }

    // Sets every pixel to colour(x, y) of its centre.
    void fill(const std::function<Rgb(float, float)>& colour)
    {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                at(x, y) = colour(x + 0.5f, y + 0.5f);
    }

    // Blends colour(x, y) over the pixels of the box [x0, x1) x [y0, y1) with
    // opacity alpha * shapeCoverage(x, y), the shape given by its coverage.
    void paint(float x0, float y0, float x1, float y1,
               const std::function<float(float, float)>& shapeCoverage,
               const std::function<Rgb(float, float)>& colour, float alpha = 1.0f)
    {
        int ix0 = std::max(0, static_cast<int>(std::floor(x0)));
        int iy0 = std::max(0, static_cast<int>(std::floor(y0)));
        int ix1 = std::min(width_, static_cast<int>(std::ceil(x1)));
        int iy1 = std::min(height_, static_cast<int>(std::ceil(y1)));
        for (int y = iy0; y < iy1; ++y) {
            for (int x = ix0; x < ix1; ++x) {
                float cx = x + 0.5f, cy = y + 0.5f;
                float a = alpha * shapeCoverage(cx, cy);
                if (a > 0)
                    at(x, y) = mix(at(x, y), colour(cx, cy), a);
            }
        }
    }

    // Strokes the polylines with a round pen of the given radius.
    void stroke(const std::vector<Polyline>& lines, float radius,
                const std::function<Rgb(float, float)>& colour, float alpha = 1.0f)
    {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const Polyline& line : lines) {
            for (Point p : line) {
                x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
                x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
            }
        }
        float margin = radius + 1;
        paint(x0 - margin, y0 - margin, x1 + margin, y1 + margin,
              [&](float x, float y) {
                  float d = 1e9f;
                  for (const Polyline& line : lines) {
                      for (std::size_t i = 0; i + 1 < line.size(); ++i)
                          d = std::min(d, distanceToSegment({x, y}, line[i], line[i + 1]));
                      if (line.size() == 1)
                          d = std::min(d, distanceToSegment({x, y}, line[0], line[0]));
                  }
                  return coverage(d - radius);
              },
              colour, alpha);
    }

    // Fills the ellipse around (cx, cy), turned by `degrees` clockwise on screen.
    void fillEllipse(float cx, float cy, float rx, float ry, float degrees,
                     const std::function<Rgb(float, float)>& colour, float alpha = 1.0f)
    {
        float a = degrees * 3.14159265f / 180.0f;
        float c = std::cos(a), s = std::sin(a);
        float r = std::max(rx, ry) + 1;
        paint(cx - r, cy - r, cx + r, cy + r,
              [=](float x, float y) {
                  float u = ((x - cx) * c + (y - cy) * s) / rx;
                  float v = (-(x - cx) * s + (y - cy) * c) / ry;
                  return coverage((std::sqrt(u * u + v * v) - 1) * std::min(rx, ry));
              },
              colour, alpha);
    }

    // Fills a convex polygon whose corners run clockwise on screen.
    void fillConvex(const std::vector<Point>& corners,
                    const std::function<Rgb(float, float)>& colour, float alpha = 1.0f)
    {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (Point p : corners) {
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        paint(x0 - 1, y0 - 1, x1 + 1, y1 + 1,
              [&](float x, float y) {
                  float d = -1e9f;
                  for (std::size_t i = 0; i < corners.size(); ++i) {
                      Point a = corners[i], b = corners[(i + 1) % corners.size()];
                      float ex = b.x - a.x, ey = b.y - a.y;
                      float len = std::sqrt(ex * ex + ey * ey);
                      // Outward normal of a clockwise (on screen) edge.
                      d = std::max(d, ((x - a.x) * ey - (y - a.y) * ex) / len);
                  }
                  return coverage(d);
              },
              colour, alpha);
    }

private:
    int width_;
    int height_;
    std::vector<Rgb> pixels_;
};

}  // namespace logo
