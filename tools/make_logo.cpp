// Build-time tool: draws the program's logo and writes it as an OS/2 2.0
// bitmap file (8 bits per pixel, RLE8) and as a C++ source that links the
// same bytes into the executable.
//
//   make_logo <logo.bmp> <logo_bitmap.cpp>
//
// The picture: the name "Quaverly" in a slanted stroke font over a deep blue
// gradient, a five-line staff with a small melody of quavers, and a large
// pair of beamed quavers. It is reduced to at most 53 colours, and its RLE8
// stream is lengthened to exactly 56112 bytes, the size the bitmap's header
// announces.
#include "tools/logo_canvas.h"
#include "tools/logo_font.h"
#include "tools/os2_bitmap_writer.h"
#include "tools/palette_reduction.h"
#include "tools/rle8_encoder.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>

namespace {

using namespace logo;

constexpr int logoWidth = 388;
constexpr int logoHeight = 136;
constexpr int logoColours = 53;
constexpr std::size_t logoRle8Bytes = 56112;

constexpr float staffTop = 88;
constexpr float staffSpacing = 9;

float smoothstep(float e0, float e1, float x)
{
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// y of a staff position: 0 is the bottom line, each step half a spacing up.
float staffY(int position)
{
    return staffTop + 4 * staffSpacing - position * staffSpacing / 2;
}

Rgb background(float x, float y)
{
    Rgb top{16, 20, 52}, bottom{44, 22, 74};
    Rgb c = mix(top, bottom, std::clamp(y / logoHeight * 0.8f + x / logoWidth * 0.35f, 0.0f, 1.0f));
    // A soft glow behind the name.
    float dx = (x - 150) / 190, dy = (y - 48) / 80;
    float glow = std::max(0.0f, 1 - (dx * dx + dy * dy));
    glow *= glow;
    return {c.r + 34 * glow, c.g + 30 * glow, c.b + 72 * glow};
}

void drawStaff(Canvas& canvas)
{
    Rgb line{176, 166, 228};
    for (int i = 0; i < 5; ++i) {
        float y = staffTop + i * staffSpacing;
        canvas.paint(0, y, logoWidth, y + 1, [](float, float) { return 1.0f; },
                     [&](float, float) { return line; }, 1.0f);
        // Fade the lines in and out at the ends.
        for (int x = 0; x < logoWidth; ++x) {
            float keep = smoothstep(0, 40, x) * smoothstep(logoWidth, logoWidth - 24, x);
            Rgb& p = canvas.at(x, static_cast<int>(y));
            p = mix(background(x + 0.5f, y + 0.5f), p, 0.55f * keep);
        }
    }
}

// A pair of quavers with stems up, joined by a beam.
struct BeamedPair {
    float x1, x2;       // centres of the note heads
    int pos1, pos2;     // staff positions of the heads
    float headRx, headRy;
    float stemLength;
    float stemWidth;
    float beamThickness;
};

void drawBeamedPair(Canvas& canvas, const BeamedPair& n, const std::function<Rgb(float, float)>& colour,
                    float alpha, float dx = 0, float dy = 0)
{
    const float tilt = -22;
    float y1 = staffY(n.pos1) + dy, y2 = staffY(n.pos2) + dy;
    float x1 = n.x1 + dx, x2 = n.x2 + dx;
    float stemX1 = x1 + n.headRx * 0.86f, stemX2 = x2 + n.headRx * 0.86f;
    float top1 = y1 - n.stemLength, top2 = y2 - n.stemLength;
    float half = n.stemWidth / 2;
    canvas.fillEllipse(x1, y1, n.headRx, n.headRy, tilt, colour, alpha);
    canvas.fillEllipse(x2, y2, n.headRx, n.headRy, tilt, colour, alpha);
    canvas.fillConvex({{stemX1 - 2 * half, top1}, {stemX1, top1}, {stemX1, y1 - 1}, {stemX1 - 2 * half, y1 - 1}},
                      colour, alpha);
    canvas.fillConvex({{stemX2 - 2 * half, top2}, {stemX2, top2}, {stemX2, y2 - 1}, {stemX2 - 2 * half, y2 - 1}},
                      colour, alpha);
    canvas.fillConvex({{stemX1 - 2 * half, top1}, {stemX2, top2}, {stemX2, top2 + n.beamThickness},
                       {stemX1 - 2 * half, top1 + n.beamThickness}},
                      colour, alpha);
}

Canvas drawLogo()
{
    Canvas canvas(logoWidth, logoHeight);
    canvas.fill(background);
    drawStaff(canvas);

    // A quiet melody of beamed quavers along the staff below the name.
    Rgb pale{214, 204, 250};
    auto paleColour = [&](float, float) { return pale; };
    const BeamedPair melody[] = {
        {34, 58, 1, 3, 5, 3.8f, 24, 1.6f, 3.6f},
        {92, 116, 4, 2, 5, 3.8f, 24, 1.6f, 3.6f},
        {150, 174, 0, 2, 5, 3.8f, 24, 1.6f, 3.6f},
        {208, 232, 3, 5, 5, 3.8f, 24, 1.6f, 3.6f},
    };
    for (const BeamedPair& pair : melody)
        drawBeamedPair(canvas, pair, paleColour, 0.8f);

    // The name, with a drop shadow.
    const float size = 30, slant = 0.2f, gap = 0.42f, pen = 4.2f;
    auto name = layoutText("Quaverly", 16, 62, size, slant, gap);
    auto shadow = layoutText("Quaverly", 19, 65, size, slant, gap);
    canvas.stroke(shadow, pen + 1, [](float, float) { return Rgb{4, 4, 16}; }, 0.55f);
    canvas.stroke(name, pen, [](float, float y) {
        return mix(Rgb{255, 244, 178}, Rgb{250, 150, 44}, smoothstep(16, 70, y));
    });
    // A thin highlight along the upper edge of the strokes.
    auto highlight = layoutText("Quaverly", 16, 61, size, slant, gap);
    canvas.stroke(highlight, 1.2f, [](float, float) { return Rgb{255, 252, 230}; }, 0.35f);

    // The large beamed pair to the right of the name.
    const BeamedPair big{306, 352, 2, 5, 11, 7.8f, 84, 4.2f, 11};
    drawBeamedPair(canvas, big, [](float, float) { return Rgb{4, 4, 16}; }, 0.55f, 3, 3);
    drawBeamedPair(canvas, big, [](float, float y) {
        return mix(Rgb{178, 242, 255}, Rgb{64, 160, 232}, smoothstep(14, 120, y));
    }, 1.0f);
    return canvas;
}

bool writeFile(const char* path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool writeArraySource(const char* path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path);
    out << "// Generated by make_logo: the logo bitmap, an OS/2 2.0 bitmap file.\n"
           "#include \"resources/logo_bitmap.h\"\n\n"
           "namespace {\n\n"
           "constexpr unsigned char logoBitmap[" << bytes.size() << "] = {\n";
    char hex[8];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(hex, sizeof hex, "0x%02x,", bytes[i]);
        out << (i % 16 == 0 ? "    " : " ") << hex << (i % 16 == 15 ? "\n" : "");
    }
    out << "\n};\n\n}  // namespace\n\n"
           "std::span<const unsigned char> logoBitmapResource()\n{\n    return logoBitmap;\n}\n";
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_logo <logo.bmp> <logo_bitmap.cpp>\n");
        return 2;
    }
    IndexedImage image = reduceToPalette(drawLogo(), logoColours);
    image.palette.resize(logoColours, 0);

    auto minimal = rle8::encodeRle8(image.indices, logoWidth, logoHeight);
    auto rle = rle8::encodeRle8(image.indices, logoWidth, logoHeight, logoRle8Bytes);
    if (!minimal || !rle) {
        std::fprintf(stderr, "make_logo: the picture cannot be encoded in %zu bytes\n", logoRle8Bytes);
        return 1;
    }
    auto file = os2bmp::writeRle8Bitmap(logoWidth, logoHeight, image.palette, logoColours, *rle);
    if (!writeFile(argv[1], file) || !writeArraySource(argv[2], file)) {
        std::fprintf(stderr, "make_logo: cannot write the output files\n");
        return 1;
    }
    std::set<std::uint8_t> used(image.indices.begin(), image.indices.end());
    std::printf("make_logo: %zu colours, RLE8 %zu bytes (%zu at least), file %zu bytes\n",
                used.size(), rle->size(), minimal->size(), file.size());
    return 0;
}
