// RLE8 encoder for 8-bit bitmaps in the OS/2 and Windows bitmap formats.
// Rows are written from the bottom up; each row but the last ends with an
// end-of-line escape, and the stream ends with an end-of-bitmap escape.
// Encoding is minimal per row; an exact stream length can be asked for, which
// is reached by splitting runs (every piece of the stream has an even length,
// so only even lengths between the minimum and about two bytes per pixel are
// reachable).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace rle8 {

// One piece of a row: an encoded run (count, index) of equal pixels, or an
// absolute run of at least 3 literal pixels, word-padded.
struct Piece {
    bool absolute;
    int start;   // first pixel in the row
    int length;  // 1..255 pixels; at least 3 when absolute
};

inline std::size_t pieceBytes(const Piece& p)
{
    return p.absolute ? 2 + static_cast<std::size_t>(p.length) + (p.length & 1) : 2;
}

// The shortest split of one row into pieces (dynamic programming over the
// end position of the last piece).
inline std::vector<Piece> encodeRowMinimal(std::span<const std::uint8_t> row)
{
    const int n = static_cast<int>(row.size());
    constexpr std::size_t unreachable = static_cast<std::size_t>(-1);
    std::vector<std::size_t> best(n + 1, unreachable);
    std::vector<Piece> last(n + 1, Piece{false, 0, 0});
    best[0] = 0;
    for (int end = 1; end <= n; ++end) {
        // Encoded runs: all pixels of [start, end) equal.
        for (int len = 1; len <= 255 && end - len >= 0; ++len) {
            int start = end - len;
            if (row[start] != row[end - 1])
                break;
            if (best[start] != unreachable && best[start] + 2 < best[end]) {
                best[end] = best[start] + 2;
                last[end] = Piece{false, start, len};
            }
        }
        // Absolute runs of 3..255 pixels.
        for (int len = 3; len <= 255 && end - len >= 0; ++len) {
            int start = end - len;
            Piece p{true, start, len};
            if (best[start] != unreachable && best[start] + pieceBytes(p) < best[end]) {
                best[end] = best[start] + pieceBytes(p);
                last[end] = p;
            }
        }
    }
    std::vector<Piece> pieces;
    for (int end = n; end > 0; end = last[end].start)
        pieces.push_back(last[end]);
    std::reverse(pieces.begin(), pieces.end());
    return pieces;
}

// Lengthens the row by exactly 2 bytes while keeping its pixels, splitting
// its longest piece that allows it. False when no piece can be split so.
inline bool lengthenRowByTwo(std::vector<Piece>& pieces)
{
    int chosen = -1;
    for (int i = 0; i < static_cast<int>(pieces.size()); ++i) {
        const Piece& p = pieces[i];
        bool splittable = p.absolute ? p.length >= 4 : p.length >= 2;
        if (splittable && (chosen < 0 || p.length > pieces[chosen].length))
            chosen = i;
    }
    if (chosen < 0)
        return false;
    Piece p = pieces[chosen];
    auto at = pieces.begin() + chosen;
    if (!p.absolute) {
        // (c, x) -> (1, x) (c - 1, x): +2 bytes.
        *at = Piece{false, p.start + 1, p.length - 1};
        pieces.insert(at, Piece{false, p.start, 1});
    } else if (p.length % 2 == 0) {
        // Even absolute run of n -> run of 1 + odd absolute run of n - 1
        // (which gains a pad byte): +2 bytes.
        *at = Piece{true, p.start + 1, p.length - 1};
        pieces.insert(at, Piece{false, p.start, 1});
    } else {
        // Odd absolute run of n >= 5 -> two runs of 1 + odd absolute run of
        // n - 2: +2 bytes.
        *at = Piece{true, p.start + 2, p.length - 2};
        pieces.insert(at, {Piece{false, p.start, 1}, Piece{false, p.start + 1, 1}});
    }
    return true;
}

// Encodes `pixels` (palette indices, top row first, width * height of them).
// With `exactSize`, the stream is lengthened to exactly that many bytes;
// nullopt when that length cannot be reached or the image is empty.
inline std::optional<std::vector<unsigned char>> encodeRle8(
    std::span<const std::uint8_t> pixels, int width, int height,
    std::optional<std::size_t> exactSize = std::nullopt)
{
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return std::nullopt;

    // rows[0] is the bottom row, as stored.
    std::vector<std::vector<Piece>> rows(height);
    std::size_t total = 0;
    for (int r = 0; r < height; ++r) {
        auto row = pixels.subspan(static_cast<std::size_t>(height - 1 - r) * width, width);
        rows[r] = encodeRowMinimal(row);
        for (const Piece& p : rows[r])
            total += pieceBytes(p);
        total += 2;  // end of line, or end of bitmap after the last row
    }

    if (exactSize) {
        if (*exactSize < total || (*exactSize - total) % 2 != 0)
            return std::nullopt;
        // Spread the extra bytes over the rows, one split per row per round.
        while (total < *exactSize) {
            bool progress = false;
            for (int r = 0; r < height && total < *exactSize; ++r) {
                if (lengthenRowByTwo(rows[r])) {
                    total += 2;
                    progress = true;
                }
            }
            if (!progress)
                return std::nullopt;
        }
    }

    std::vector<unsigned char> out;
    out.reserve(total);
    for (int r = 0; r < height; ++r) {
        const std::uint8_t* row = pixels.data() + static_cast<std::size_t>(height - 1 - r) * width;
        for (const Piece& p : rows[r]) {
            if (p.absolute) {
                out.push_back(0);
                out.push_back(static_cast<unsigned char>(p.length));
                out.insert(out.end(), row + p.start, row + p.start + p.length);
                if (p.length & 1)
                    out.push_back(0);
            } else {
                out.push_back(static_cast<unsigned char>(p.length));
                out.push_back(row[p.start]);
            }
        }
        out.push_back(0);
        out.push_back(r == height - 1 ? 1 : 0);
    }
    return out;
}

}  // namespace rle8
