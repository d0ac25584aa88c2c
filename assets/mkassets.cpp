// Writes the program's icons and its chime: rings.ico, notepad.ico and chimes.wav.
//
//   nudgewell_mkassets ICON_DIR [SOUND_DIR]
//
// The pictures are described here as shapes rather than kept as binary files, so they can be
// reviewed and changed like any other source. Output is deterministic.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
void putTag(Bytes& b, const char (&tag)[5]) { b.insert(b.end(), tag, tag + 4); }

// ---------------------------------------------------------------------------------------------
// Pictures

// What a point of a picture shows. Each role has one colour of the 16-colour palette, for the
// classic images, and a softer true colour for the 32-bit ones.
enum class Role { Clear, Red, Yellow, Sheet, Outline, Rule, Margin, Coil, Hole, Shadow };

struct Rgba {
    std::uint8_t r, g, b, a;
};

// The standard VGA palette: every 16-colour display driver shows these exactly.
constexpr std::array<Rgba, 16> kPalette{{
    {0, 0, 0, 0},       {128, 0, 0, 0},   {0, 128, 0, 0},   {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0}, {0, 128, 128, 0}, {192, 192, 192, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},   {0, 255, 0, 0},   {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0}, {0, 255, 255, 0}, {255, 255, 255, 0},
}};

std::uint8_t paletteIndex(Role role) {
    switch (role) {
    case Role::Clear: return 0;  // black under a set mask bit leaves the screen as it is
    case Role::Red: return 9;
    case Role::Yellow: return 11;
    case Role::Sheet: return 15;
    case Role::Outline: return 0;
    case Role::Rule: return 12;
    case Role::Margin: return 9;
    case Role::Coil: return 8;
    case Role::Hole: return 8;
    case Role::Shadow: return 7;
    }
    return 0;
}

Rgba trueColour(Role role) {
    switch (role) {
    case Role::Clear: return {0, 0, 0, 0};
    case Role::Red: return {226, 24, 32, 255};
    case Role::Yellow: return {255, 214, 0, 255};
    case Role::Sheet: return {255, 255, 255, 255};
    case Role::Outline: return {52, 58, 70, 255};
    case Role::Rule: return {96, 140, 226, 255};
    case Role::Margin: return {226, 70, 70, 255};
    case Role::Coil: return {120, 126, 138, 255};
    case Role::Hole: return {150, 156, 168, 255};
    case Role::Shadow: return {0, 0, 0, 70};
    }
    return {0, 0, 0, 0};
}

// A picture answers the role at a point of an S x S square, in pixel units with (0,0) at the
// top-left corner; the pixel (x, y) covers [x, x+1) x [y, y+1).
struct Picture {
    virtual ~Picture() = default;
    virtual Role at(int size, double x, double y) const = 0;
};

// Red dot, then yellow and red rings outwards; the outermost ring is red so the icon keeps a
// clear edge on light and dark taskbars alike.
struct Rings final : Picture {
    Role at(int size, double x, double y) const override {
        const double c = size / 2.0;
        const double d = std::hypot(x - c, y - c);
        const std::vector<double> edges = bandEdges(size);
        for (std::size_t i = 0; i < edges.size(); ++i)
            if (d < edges[i]) return i % 2 == 0 ? Role::Red : Role::Yellow;
        return Role::Clear;
    }

    // Outer radius of each band, dot first, drawn at 16 and 32 pixels and scaled to the
    // other sizes. Each radius sits just past a pixel row's centre so that no edge grows a
    // lone pixel on the axes. Small images get fewer bands: five bands of one and a half
    // pixels would smear into orange noise.
    static std::vector<double> bandEdges(int size) {
        std::vector<double> edges = size < 32 ? std::vector<double>{1.9, 4.8, 7.9}
                                              : std::vector<double>{3.2, 6.7, 9.7, 12.7, 15.75};
        const double scale = size / (size < 32 ? 16.0 : 32.0);
        for (double& e : edges) e *= scale;
        return edges;
    }
};

// A ruled sheet with a spiral binding at the top. Everything sits on whole pixels so the lines
// stay sharp at every size.
struct Notepad final : Picture {
    struct Layout {
        int left, right, top, bottom;  // sheet, inclusive
        int coilTop, coilStep, coilFirst;
        int firstRule, ruleStep, margin;
    };

    static Layout layout(int size) {
        if (size <= 16) return {2, 13, 2, 14, 0, 3, 5, 6, 2, 4};
        if (size <= 20) return {2, 16, 2, 18, 0, 3, 4, 7, 3, 5};
        const auto s = [size](double v) { return static_cast<int>(std::lround(v * size / 32.0)); };
        Layout l{};
        l.left = s(4);
        l.right = size - 1 - s(5);
        l.top = s(3);
        l.bottom = size - 1 - s(1.5);
        l.coilTop = s(0.5);
        l.coilStep = s(4);
        l.coilFirst = l.left + s(3);
        l.firstRule = l.top + s(7);
        l.ruleStep = std::max(3, s(3));
        l.margin = l.left + s(5);
        return l;
    }

    Role at(int size, double fx, double fy) const override {
        const Layout l = layout(size);
        const int x = static_cast<int>(std::floor(fx));
        const int y = static_cast<int>(std::floor(fy));

        // Binding coils: loops that stand above the sheet's top edge and go into punched holes.
        const bool coilColumn = x >= l.coilFirst && x < l.right - 1 &&
                                (x - l.coilFirst) % l.coilStep == 0;
        const int holeRow = l.top + (l.top - l.coilTop) / 2 + 1;
        if (coilColumn && y >= l.coilTop && y < holeRow) return Role::Coil;
        if (coilColumn && y == holeRow) return Role::Hole;

        if (x >= l.left && x <= l.right && y >= l.top && y <= l.bottom) {
            if (x == l.left || x == l.right || y == l.top || y == l.bottom) return Role::Outline;
            if (x == l.margin && y > l.top + 1) return Role::Margin;
            if (y >= l.firstRule && y < l.bottom - 1 && (y - l.firstRule) % l.ruleStep == 0)
                return Role::Rule;
            return Role::Sheet;
        }
        // A one-pixel shadow to the lower right lifts the sheet off the background.
        if ((x == l.right + 1 && y > l.top && y <= l.bottom + 1) ||
            (y == l.bottom + 1 && x > l.left && x <= l.right + 1))
            return Role::Shadow;
        return Role::Clear;
    }
};

// One image of an icon: 32-bit images are kept as straight (not premultiplied) BGRA, which is
// what the icon format expects; classic ones as palette indices. Rows run top-down here and are
// flipped when written.
struct IconImage {
    int size;
    int bits;                         // 4 or 32
    std::vector<std::uint8_t> index;  // 4-bit images
    std::vector<Rgba> colour;         // 32-bit images
    std::vector<bool> clear;          // the AND mask
};

// Classic images take one sample at each pixel's centre: no blending, since a 16-colour
// palette has no in-between colours to blend into.
IconImage renderClassic(const Picture& p, int size) {
    IconImage img{size, 4, {}, {}, {}};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Role r = p.at(size, x + 0.5, y + 0.5);
            img.index.push_back(paletteIndex(r));
            img.clear.push_back(r == Role::Clear);
        }
    return img;
}

// 32-bit images are supersampled, which smooths the curves of the rings and leaves the
// pixel-aligned notepad exactly as sharp as its classic image.
IconImage renderTrue(const Picture& p, int size) {
    constexpr int n = 8;
    IconImage img{size, 32, {}, {}, {}};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < n; ++sy)
                for (int sx = 0; sx < n; ++sx) {
                    const Rgba c = trueColour(p.at(size, x + (sx + 0.5) / n, y + (sy + 0.5) / n));
                    const double ca = c.a / 255.0;
                    r += c.r * ca;
                    g += c.g * ca;
                    b += c.b * ca;
                    a += ca;
                }
            Rgba out{0, 0, 0, 0};
            if (a > 0) {
                const auto ch = [a](double v) { return static_cast<std::uint8_t>(std::lround(v / a)); };
                out = {ch(r), ch(g), ch(b), static_cast<std::uint8_t>(std::lround(a * 255.0 / (n * n)))};
            }
            img.colour.push_back(out);
            img.clear.push_back(out.a == 0);
        }
    return img;
}

std::size_t rowBytes(int width, int bits) { return ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4; }

// The DIB an icon directory entry points at: BITMAPINFOHEADER (height doubled for the mask),
// palette, colour rows bottom-up, then the AND mask rows bottom-up.
Bytes encodeDib(const IconImage& img) {
    const int s = img.size;
    const std::size_t xorRow = rowBytes(s, img.bits), andRow = rowBytes(s, 1);
    const std::uint32_t imageBytes = static_cast<std::uint32_t>((xorRow + andRow) * s);
    Bytes b;
    put32(b, 40);
    put32(b, static_cast<std::uint32_t>(s));
    put32(b, static_cast<std::uint32_t>(2 * s));
    put16(b, 1);
    put16(b, static_cast<std::uint32_t>(img.bits));
    put32(b, 0);  // BI_RGB
    put32(b, imageBytes);
    put32(b, 0);
    put32(b, 0);
    put32(b, img.bits == 4 ? 16 : 0);
    put32(b, 0);
    if (img.bits == 4)
        for (const Rgba& c : kPalette) {
            b.push_back(c.b);
            b.push_back(c.g);
            b.push_back(c.r);
            b.push_back(0);
        }
    for (int y = s - 1; y >= 0; --y) {
        Bytes row(xorRow, 0);
        for (int x = 0; x < s; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * s + x;
            if (img.bits == 4) {
                row[x / 2] |= static_cast<std::uint8_t>(x % 2 == 0 ? img.index[i] << 4 : img.index[i]);
            } else {
                const Rgba& c = img.colour[i];
                row[4 * x + 0] = c.b;
                row[4 * x + 1] = c.g;
                row[4 * x + 2] = c.r;
                row[4 * x + 3] = c.a;
            }
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    for (int y = s - 1; y >= 0; --y) {
        Bytes row(andRow, 0);
        for (int x = 0; x < s; ++x)
            if (img.clear[static_cast<std::size_t>(y) * s + x])
                row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

// The classic 16-colour images come first, as older code that takes the first fitting entry
// expects them; the 32-bit ones follow for crisp display at higher DPI.
Bytes makeIcon(const Picture& p) {
    std::vector<IconImage> images{renderClassic(p, 32), renderClassic(p, 16)};
    for (int size : {32, 16, 20, 24, 48}) images.push_back(renderTrue(p, size));

    std::vector<Bytes> dibs;
    for (const IconImage& img : images) dibs.push_back(encodeDib(img));

    Bytes b;
    put16(b, 0);
    put16(b, 1);  // icon
    put16(b, static_cast<std::uint32_t>(images.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        b.push_back(static_cast<std::uint8_t>(images[i].size));
        b.push_back(static_cast<std::uint8_t>(images[i].size));
        b.push_back(images[i].bits == 4 ? 16 : 0);
        b.push_back(0);
        put16(b, 1);
        put16(b, static_cast<std::uint32_t>(images[i].bits));
        put32(b, static_cast<std::uint32_t>(dibs[i].size()));
        put32(b, offset);
        offset += static_cast<std::uint32_t>(dibs[i].size());
    }
    for (const Bytes& d : dibs) b.insert(b.end(), d.begin(), d.end());
    return b;
}

// ---------------------------------------------------------------------------------------------
// Chime

// A two-note "ding-dong", a major third down, with bell-like partials. The alert plays it
// synchronously every 800 ms, so it is kept short: the window does not answer clicks while it
// sounds.
Bytes makeChime() {
    constexpr int rate = 22050;
    constexpr double length = 1.25;    // seconds
    constexpr double fadeIn = 0.004;   // takes the click off the first strike
    constexpr double fadeOut = 0.35;   // ends on true silence
    constexpr double peak = 0.6;       // of full scale
    constexpr double pi = 3.14159265358979323846;

    struct Note { double start, freq, gain; };
    struct Partial { double ratio, gain, decay; };
    constexpr Note notes[] = {{0.0, 659.26, 1.0}, {0.30, 523.25, 0.9}};  // E5, then C5
    // A struck-bar spectrum: the octave and the slightly sharp partials above it give the
    // metallic colour and die away first.
    constexpr Partial partials[] = {
        {1.0, 1.0, 0.42}, {2.0, 0.32, 0.22}, {3.01, 0.12, 0.12}, {4.17, 0.05, 0.07}};

    const int count = static_cast<int>(length * rate);
    std::vector<double> wave(static_cast<std::size_t>(count), 0.0);
    for (const Note& n : notes)
        for (int i = static_cast<int>(n.start * rate); i < count; ++i) {
            const double t = i / double(rate) - n.start;
            const double attack = t < 0.003 ? std::sin(pi / 2 * t / 0.003) : 1.0;
            double v = 0;
            for (const Partial& p : partials)
                v += p.gain * std::exp(-t / p.decay) * std::sin(2 * pi * n.freq * p.ratio * t);
            wave[static_cast<std::size_t>(i)] += n.gain * attack * v;
        }

    double top = 0;
    for (int i = 0; i < count; ++i) {
        const double t = i / double(rate), left = (count - 1 - i) / double(rate);
        double g = 1.0;
        if (t < fadeIn) g *= t / fadeIn;
        if (left < fadeOut) g *= 0.5 - 0.5 * std::cos(pi * left / fadeOut);
        wave[static_cast<std::size_t>(i)] *= g;
        top = std::max(top, std::fabs(wave[static_cast<std::size_t>(i)]));
    }

    const std::uint32_t dataBytes = static_cast<std::uint32_t>(count) * 2;
    Bytes b;
    putTag(b, "RIFF");
    put32(b, 36 + dataBytes);
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    put32(b, 16);
    put16(b, 1);  // PCM
    put16(b, 1);  // mono
    put32(b, rate);
    put32(b, rate * 2);
    put16(b, 2);
    put16(b, 16);
    putTag(b, "data");
    put32(b, dataBytes);
    for (double v : wave) {
        const long s = std::lround(v / top * peak * 32767.0);
        put16(b, static_cast<std::uint32_t>(static_cast<std::int16_t>(s)) & 0xFFFF);
    }
    return b;
}

// ---------------------------------------------------------------------------------------------

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s ICON_DIR [SOUND_DIR]\n", argc > 0 ? argv[0] : "mkassets");
        return 2;
    }
    try {
        const std::filesystem::path icons = argv[1];
        const std::filesystem::path sound = argc > 2 ? argv[2] : argv[1];
        std::filesystem::create_directories(icons);
        std::filesystem::create_directories(sound);
        writeFile(icons / "rings.ico", makeIcon(Rings{}));
        writeFile(icons / "notepad.ico", makeIcon(Notepad{}));
        writeFile(sound / "chimes.wav", makeChime());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkassets: %s\n", e.what());
        return 1;
    }
    return 0;
}
