// Reduces a canvas to a palette of a few colours: median cut over the
// picture's colours (splitting where the most error lies), a few rounds of k-means to settle the palette, then
// damped Floyd-Steinberg error diffusion in serpentine order. Deterministic.
#pragma once

#include "tools/logo_canvas.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace logo {

// Holds the result: palette entries packed as 0xRRGGBB and sorted by luminance, plus one palette
// index per pixel in row-major order, so pixel (x, y) is at y * width + x.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> palette;  // 0xRRGGBB, darkest first
    std::vector<std::uint8_t> indices;   // top row first
};

namespace detail {

// One distinct 8-bit colour from the histogram and the number of pixels that have it.
struct ColourCount {
    std::array<int, 3> rgb;
    long count;
};

// Count-weighted mean per channel, summed in double so large pixel counts keep their precision.
inline std::array<float, 3> meanOf(const std::vector<ColourCount>& colours)
{
    double sum[3] = {0, 0, 0};
    double n = 0;
    for (const ColourCount& c : colours) {
        for (int k = 0; k < 3; ++k)
            sum[k] += static_cast<double>(c.rgb[k]) * c.count;
        n += c.count;
    }
    return {static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n), static_cast<float>(sum[2] / n)};
}

inline float distance2(const std::array<float, 3>& a, const std::array<float, 3>& b)
{
    float d = 0;
    for (int k = 0; k < 3; ++k)
        d += (a[k] - b[k]) * (a[k] - b[k]);
    return d;
}

// Linear search by squared distance; the strict comparison means ties go to the lowest index.
inline int nearest(const std::vector<std::array<float, 3>>& palette, const std::array<float, 3>& c)
{
    int best = 0;
    for (int i = 1; i < static_cast<int>(palette.size()); ++i)
        if (distance2(palette[i], c) < distance2(palette[best], c))
            best = i;
    return best;
}

// Rounds to the nearest integer, then clamps, so 255.6 becomes 255 and -0.4 becomes 0.
inline int to8(float v)
{
    return std::clamp(static_cast<int>(std::lround(v)), 0, 255);
}

}  // namespace detail

inline IndexedImage reduceToPalette(const Canvas& canvas, int maxColours)
{
    using namespace detail;

    // Keyed by the rounded colour; std::map iterates in sorted key order, which makes the starting
    // box, and so the whole result, deterministic.
    std::map<std::array<int, 3>, long> histogram;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const Rgb& p = canvas.at(x, y);
            ++histogram[{to8(p.r), to8(p.g), to8(p.b)}];
        }

    // Median cut: split the box with the largest spread (count-weighted
    // variance) along its widest channel, until there are enough boxes.
    std::vector<std::vector<ColourCount>> boxes(1);
    for (const auto& [rgb, count] : histogram)
        boxes[0].push_back({rgb, count});
    while (static_cast<int>(boxes.size()) < maxColours) {
        int chosen = -1, chosenChannel = 0;
        double chosenSpread = 0;
        for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
            // A box with a single distinct colour has zero spread and cannot be split.
            if (boxes[i].size() < 2)
                continue;
            auto mean = meanOf(boxes[i]);
            for (int k = 0; k < 3; ++k) {
                double spread = 0;
                for (const ColourCount& c : boxes[i])
                    spread += c.count * (c.rgb[k] - mean[k]) * (c.rgb[k] - mean[k]);
                // Strict comparison: on equal spread the earlier box and lower channel win, and
                // zero spread is never chosen. When no box can be split, the loop below exits
                // early and the palette has fewer than maxColours entries.
                if (spread > chosenSpread)
                    chosen = i, chosenChannel = k, chosenSpread = spread;
            }
        }
        if (chosen < 0)
            break;
        std::vector<ColourCount>& box = boxes[chosen];
        std::sort(box.begin(), box.end(), [k = chosenChannel](const ColourCount& a, const ColourCount& b) {
            // Ties on the split channel fall back to the full colour, so the order never depends
            // on how std::sort arranges equal elements.
            return a.rgb[k] != b.rgb[k] ? a.rgb[k] < b.rgb[k] : a.rgb < b.rgb;
        });
        long total = 0, half = 0;
        for (const ColourCount& c : box)
            total += c.count;
        // Split is the first position where the pixels before it reach half the total, kept within
        // 1..size-1 so both halves are non-empty. For counts 5,1,1,1 (total 8) it stops at 1,
        // giving {5} and {1,1,1}; for 1,1,10 it reaches the bound 2, giving {1,1} and {10}.
        std::size_t split = 1;
        for (; split + 1 < box.size(); ++split) {
            half += box[split - 1].count;
            if (half * 2 >= total)
                break;
        }
        std::vector<ColourCount> upper(box.begin() + split, box.end());
        box.resize(split);
        boxes.push_back(std::move(upper));
    }

    std::vector<std::array<float, 3>> palette;
    for (const auto& box : boxes)
        palette.push_back(meanOf(box));

    // k-means over the distinct colours, weighted by how often they occur.
    for (int round = 0; round < 6; ++round) {
        std::vector<std::vector<ColourCount>> members(palette.size());
        for (const auto& [rgb, count] : histogram) {
            std::array<float, 3> c{float(rgb[0]), float(rgb[1]), float(rgb[2])};
            members[nearest(palette, c)].push_back({rgb, count});
        }
        // An entry that attracts no colours keeps its previous value instead of being replaced.
        for (std::size_t i = 0; i < palette.size(); ++i)
            if (!members[i].empty())
                palette[i] = meanOf(members[i]);
    }
    // Rounds to whole values so that dithering measures its error against the colours actually
    // written out.
    for (auto& c : palette)
        for (float& v : c)
            v = static_cast<float>(to8(v));
    std::sort(palette.begin(), palette.end(), [](const auto& a, const auto& b) {
        float la = 0.3f * a[0] + 0.59f * a[1] + 0.11f * a[2];
        float lb = 0.3f * b[0] + 0.59f * b[1] + 0.11f * b[2];
        // Luminance uses weights 0.3, 0.59 and 0.11; equal luminance falls back to array
        // comparison.
        return la != lb ? la < lb : a < b;
    });

    IndexedImage out;
    out.width = canvas.width();
    out.height = canvas.height();
    for (const auto& c : palette)
        out.palette.push_back(static_cast<std::uint32_t>(to8(c[0]) << 16 | to8(c[1]) << 8 | to8(c[2])));
    out.indices.assign(static_cast<std::size_t>(out.width) * out.height, 0);

    // Floyd-Steinberg, left to right on even rows and right to left on odd
    // ones; passing on a little less than the whole error keeps stray dots of
    // far-off colours out of smooth areas.
    const float damping = 0.8f;
    // Working copy of the canvas in float; it also collects the diffused error from pixels already
    // visited.
    std::vector<std::array<float, 3>> work(out.indices.size());
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const Rgb& p = canvas.at(x, y);
            work[y * out.width + x] = {p.r, p.g, p.b};
        }
    for (int y = 0; y < out.height; ++y) {
        bool forward = y % 2 == 0;
        for (int i = 0; i < out.width; ++i) {
            int x = forward ? i : out.width - 1 - i;
            std::array<float, 3> c = work[y * out.width + x];
            for (float& v : c)
                v = std::clamp(v, 0.0f, 255.0f);
            int index = nearest(palette, c);
            out.indices[y * out.width + x] = static_cast<std::uint8_t>(index);
            // Mirrors dx on right-to-left rows so that "ahead" always means the next pixel in scan
            // order; dy is never negative, so only the bottom edge needs checking.
            int step = forward ? 1 : -1;
            auto spread = [&](int dx, int dy, float weight) {
                int nx = x + dx * step, ny = y + dy;
                if (nx < 0 || nx >= out.width || ny >= out.height)
                    return;
                for (int k = 0; k < 3; ++k)
                    work[ny * out.width + nx][k] += (c[k] - palette[index][k]) * weight * damping;
            };
            // The four weights add up to 1, so 80% of the error is passed on. For example, red 200
            // matched to 180 gives the next pixel 20 × 7/16 × 0.8 = 7.
            spread(1, 0, 7.0f / 16);
            spread(-1, 1, 3.0f / 16);
            spread(0, 1, 5.0f / 16);
            spread(1, 1, 1.0f / 16);
        }
    }
    return out;
}

}  // namespace logo
