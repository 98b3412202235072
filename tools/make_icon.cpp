// Build-time tool: draws Quaverly's application icon from the logo's motif,
// the large pair of beamed quavers over the logo's deep blue, on a rounded
// square. Writes the scalable icon (SVG), PNG images of the hicolor theme's
// sizes, and a C++ source that links the small ones into the executable as
// plain pixels, so the program needs no image decoder for its window icon.
//
//   make_icon <output directory> <app_icon.cpp>
//
// The SVG and the PNGs are drawn from the same numbers, in a 256-unit square.
#include "tools/logo_canvas.h"
#include "tools/logo_motif.h"

#include <QBuffer>
#include <QImage>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace logo;

// Every length below is in a 256-unit square; drawIcon multiplies by k = size / side, so k is 1 at
// 256 pixels and 0.0625 at 16.
constexpr float side = 256;
// The rounded square spans 8 to 248 with corners of radius 44; iconSvg writes these same numbers
// as literals, so a change here must be made there too.
constexpr float inset = 8, cornerRadius = 44;
constexpr float shadowOffset = 4.8f;
// The logo's large pair (heads 46 apart, 13.5 up), 1.6 times as large.
constexpr BeamedPair pair{92.6f, 166.2f, 0, 0, 17.6f, 12.5f, 134, 6.7f, 17.6f};
// Heights of the two heads in the square; the second sits 21.6 units higher, which is the logo's
// 13.5 times 1.6.
constexpr float headY1 = 199.6f, headY2 = 178;
constexpr float staffTop = 86, staffSpacing = 20;

const Rgb backgroundTop{16, 20, 52}, backgroundBottom{44, 22, 74};
const Rgb noteTop{178, 242, 255}, noteBottom{64, 160, 232};
const Rgb staffLine{176, 166, 228};
const Rgb shadow{4, 4, 16};

// Each size gets a PNG file; only sizes also listed in linkedSizes are written into the C++
// source.
constexpr int pngSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
// The sizes a title bar, a task bar or a window switcher shows; larger ones
// come from the installed icon theme.
constexpr int linkedSizes[] = {16, 32, 48, 64};

// How much of the pixel around (x, y) lies inside the rounded square.
float roundedSquareCoverage(float x, float y, float scale)
{
    // cx, cy is the nearest point of the square shrunk by r, so inside is the distance into a
    // corner arc and edge the distance to the nearest side. At scale 1 a centre at (8.5, 128)
    // gives 0.5 + 0.5 = 1 and one at (7.5, 128) gives 0.
    const float lo = inset * scale, hi = (side - inset) * scale, r = cornerRadius * scale;
    const float cx = std::clamp(x, lo + r, hi - r), cy = std::clamp(y, lo + r, hi - r);
    const float inside = r - std::hypot(x - cx, y - cy);
    const float edge = std::min({x - lo, hi - x, y - lo, hi - y});
    return std::clamp(std::min(inside, edge) + 0.5f, 0.0f, 1.0f);
}

Rgb backgroundAt(float y, float x, float scale)
{
    // The argument order is y then x. t grows by 0.8 from top to bottom and by 0.35 from left to
    // right, so the bottom right corner (1.15) clamps to 1.
    const float t = std::clamp((y / scale) / side * 0.8f + (x / scale) / side * 0.35f, 0.0f, 1.0f);
    return mix(backgroundTop, backgroundBottom, t);
}

BeamedPair scaled(const BeamedPair& n, float k)
{
    // The head heights are scaled by the caller, and drawBeamedQuavers ignores pos1 and pos2, so
    // they are left at 0.
    return {n.x1 * k, n.x2 * k, 0, 0, n.headRx * k, n.headRy * k, n.stemLength * k, n.stemWidth * k,
            n.beamThickness * k};
}

QImage drawIcon(int size)
{
    const float k = size / side;
    Canvas canvas(size, size);
    canvas.fill([k](float x, float y) { return backgroundAt(y, x, k); });
    for (int i = 0; i < 5; ++i) {
        const float y = (staffTop + i * staffSpacing) * k;
        // The coverage is always 1, so whole pixel rows are painted. The height is kept at least 1
        // pixel: at 16 pixels the first line starts at 5.375 and covers rows 5 and 6.
        canvas.paint(24 * k, y, (side - 24) * k, y + std::max(1.0f, 2 * k), [](float, float) { return 1.0f; },
                     [](float, float) { return staffLine; }, 0.45f);
    }
    const BeamedPair p = scaled(pair, k);
    // The shadow must be drawn before the notes so that the notes cover it. It is shifted 4.8
    // units right and down at 55% opacity.
    drawBeamedQuavers(canvas, p, headY1 * k, headY2 * k, [](float, float) { return shadow; }, 0.55f,
                      shadowOffset * k, shadowOffset * k);
    drawBeamedQuavers(canvas, p, headY1 * k, headY2 * k, [k](float, float y) {
        // The gradient runs from y = 44 to y = 212 in icon units, the same span as the SVG's note
        // gradient.
        const float t = std::clamp((y / k - 44) / 168, 0.0f, 1.0f);
        return mix(noteTop, noteBottom, t);
    }, 1.0f);

    QImage image(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Rgb c = canvas.at(x, y);
            // The colour outside the rounded square is still computed, but its alpha comes out 0,
            // so the corners are transparent.
            const float a = roundedSquareCoverage(x + 0.5f, y + 0.5f, k);
            auto channel = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 255.0f))); };
            image.setPixel(x, y, qRgba(channel(c.r), channel(c.g), channel(c.b), channel(a * 255)));
        }
    return image;
}

std::string hex(const Rgb& c)
{
    char text[8];
    // The channels are truncated to integers; eight bytes hold '#', six digits and the terminator
    // while each channel stays within 0 to 255.
    std::snprintf(text, sizeof text, "#%02x%02x%02x", int(c.r), int(c.g), int(c.b));
    return text;
}

// The pair's shapes as SVG elements, moved by (dx, dy).
std::string pairShapes(float dx, float dy)
{
    char text[1024];
    // This repeats drawBeamedQuavers' geometry in unscaled units: each stem is a rect of width
    // stemWidth ending 1 unit above its head centre.
    const float y1 = headY1 + dy, y2 = headY2 + dy, x1 = pair.x1 + dx, x2 = pair.x2 + dx;
    const float s1 = x1 + pair.headRx * 0.86f, s2 = x2 + pair.headRx * 0.86f, w = pair.stemWidth;
    const float t1 = y1 - pair.stemLength, t2 = y2 - pair.stemLength, b = pair.beamThickness;
    std::snprintf(text, sizeof text,
                  "    <ellipse cx=\"%.1f\" cy=\"%.1f\" rx=\"%.1f\" ry=\"%.1f\" transform=\"rotate(%.0f %.1f %.1f)\"/>\n"
                  "    <ellipse cx=\"%.1f\" cy=\"%.1f\" rx=\"%.1f\" ry=\"%.1f\" transform=\"rotate(%.0f %.1f %.1f)\"/>\n"
                  "    <rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"/>\n"
                  "    <rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"/>\n"
                  "    <polygon points=\"%.1f,%.1f %.1f,%.1f %.1f,%.1f %.1f,%.1f\"/>\n",
                  x1, y1, pair.headRx, pair.headRy, quaverHeadTilt, x1, y1,
                  x2, y2, pair.headRx, pair.headRy, quaverHeadTilt, x2, y2,
                  s1 - w, t1, w, y1 - 1 - t1, s2 - w, t2, w, y2 - 1 - t2,
                  s1 - w, t1, s2, t2, s2, t2 + b, s1 - w, t1 + b);
    return text;
}

std::string iconSvg()
{
    std::string svg =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n"
        "  <defs>\n"
        "    <linearGradient id=\"background\" x1=\"0\" y1=\"0\" x2=\"0.35\" y2=\"0.8\">\n"
        "      <stop offset=\"0\" stop-color=\"" + hex(backgroundTop) + "\"/>\n"
        "      <stop offset=\"1\" stop-color=\"" + hex(backgroundBottom) + "\"/>\n"
        "    </linearGradient>\n"
        "    <linearGradient id=\"note\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"44\" x2=\"0\" y2=\"212\">\n"
        "      <stop offset=\"0\" stop-color=\"" + hex(noteTop) + "\"/>\n"
        "      <stop offset=\"1\" stop-color=\"" + hex(noteBottom) + "\"/>\n"
        "    </linearGradient>\n"
        "  </defs>\n"
        "  <rect x=\"8\" y=\"8\" width=\"240\" height=\"240\" rx=\"44\" fill=\"url(#background)\"/>\n"
        "  <g fill=\"" + hex(staffLine) + "\" fill-opacity=\"0.45\">\n";
    for (int i = 0; i < 5; ++i)
        svg += "    <rect x=\"24\" y=\"" + std::to_string(int(staffTop + i * staffSpacing)) +
               "\" width=\"208\" height=\"2\"/>\n";
    // The shadow group comes before the note group, the same painting order as drawIcon.
    svg += "  </g>\n  <g fill=\"" + hex(shadow) + "\" fill-opacity=\"0.55\">\n" +
           pairShapes(shadowOffset, shadowOffset) + "  </g>\n  <g fill=\"url(#note)\">\n" +
           pairShapes(0, 0) + "  </g>\n</svg>\n";
    return svg;
}

QByteArray pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The result is false when the file could not be opened or the write failed.
bool writeFile(const std::string& path, const QByteArray& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.constData(), bytes.size());
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icon <output directory> <app_icon.cpp>\n");
        return 2;
    }
    const std::string dir = argv[1];
    // ok collects the failures. writeFile is called before "&& ok", so every file is still written
    // after an earlier failure.
    bool ok = writeFile(dir + "/quaverly.svg", QByteArray::fromStdString(iconSvg()));
    std::string source =
        "// Generated by make_icon: Quaverly's icon as 32-bit ARGB pixels, row by row.\n"
        "#include \"resources/app_icon.h\"\n\nnamespace {\n\n";
    std::string table = "constexpr AppIconImage images[] = {\n";
    for (int size : pngSizes) {
        const QByteArray png = pngBytes(drawIcon(size));
        ok = writeFile(dir + "/quaverly-" + std::to_string(size) + ".png", png) && ok;
        if (std::find(std::begin(linkedSizes), std::end(linkedSizes), size) == std::end(linkedSizes))
            continue;
        // This draws the same size again for the source's pixel words.
        const QImage image = drawIcon(size);
        const std::string name = "argb" + std::to_string(size);
        source += "constexpr std::uint32_t " + name + "[" + std::to_string(size * size) + "] = {";
        char word[16];
        for (int i = 0; i < size * size; ++i) {
            // The pixels go row by row as 0xAARRGGBB words, eight per line.
            std::snprintf(word, sizeof word, "0x%08xu,", unsigned(image.pixel(i % size, i / size)));
            source += (i % 8 == 0 ? "\n    " : " ");
            source += word;
        }
        source += "\n};\n\n";
        // Table entries follow pngSizes' ascending order.
        table += "    {" + std::to_string(size) + ", " + name + "},\n";
    }
    source += table + "};\n\n}  // namespace\n\n"
              "std::span<const AppIconImage> appIconImages()\n{\n    return images;\n}\n";
    // The source is written even when an image failed; the failure is reported only afterwards,
    // and the exit code is 1.
    std::ofstream out(argv[2]);
    out << source;
    if (!ok || !out) {
        std::fprintf(stderr, "make_icon: cannot write the output files\n");
        return 1;
    }
    return 0;
}
