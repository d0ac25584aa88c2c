// Reads the generated icons and chime back with an independent parser and checks both the
// file structure Windows relies on and what the pictures and the sound actually contain.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Throws on a missing file, so a test fails with its path instead of examining empty data.
Bytes readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + p.string());
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Every wider read below goes through this check, so a truncated file or a wild offset ends the
// test with an exception instead of reading stray memory. The 32-bit result leaves room for the
// shifts.
std::uint32_t u8(const Bytes& b, std::size_t at) {
    if (at >= b.size()) throw std::out_of_range("read past the end");
    return b[at];
}
// Low byte first, as icon and wave files store numbers: the bytes 0x22 0x56 give 0x5622 = 22050.
std::uint32_t u16(const Bytes& b, std::size_t at) { return u8(b, at) | u8(b, at + 1) << 8; }
std::uint32_t u32(const Bytes& b, std::size_t at) { return u16(b, at) | u16(b, at + 2) << 16; }
// For fields that the format declares signed, such as a bitmap's width and height.
std::int32_t s32(const Bytes& b, std::size_t at) { return static_cast<std::int32_t>(u32(b, at)); }
// Always four characters, so a shorter chunk name keeps its trailing space, as in "fmt ".
std::string tag(const Bytes& b, std::size_t at) {
    std::string t;
    for (std::size_t i = 0; i < 4; ++i) t += static_cast<char>(u8(b, at + i));
    return t;
}

// Bitmap rows are padded to whole 32-bit units. 20 pixels at 1 bit take 4 bytes, 48 at 1 bit take
// 8, and 16 at 4 bits take 8.
std::size_t rowBytes(int width, int bits) { return ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4; }

// One directory entry as the file states it. The offset counts from the start of the file and
// leads to the image's own header, which repeats some of these values.
struct Entry {
    int width, height, colourCount, planes, bits;
    std::uint32_t bytes, offset;
};

std::vector<Entry> directory(const Bytes& ico) {
    // An icon file opens with a zero word and type 1, then the number of images.
    if (u16(ico, 0) != 0 || u16(ico, 2) != 1) throw std::runtime_error("not an icon file");
    std::vector<Entry> out;
    for (std::uint32_t i = 0, n = u16(ico, 4); i < n; ++i) {
        // Entries of 16 bytes follow the 6-byte header, so entry 2 begins at byte 38.
        const std::size_t e = 6 + 16 * i;
        // A single byte cannot hold 256, so the format writes that size as 0.
        out.push_back({static_cast<int>(u8(ico, e) ? u8(ico, e) : 256),
                       static_cast<int>(u8(ico, e + 1) ? u8(ico, e + 1) : 256),
                       static_cast<int>(u8(ico, e + 2)), static_cast<int>(u16(ico, e + 4)),
                       static_cast<int>(u16(ico, e + 6)), u32(ico, e + 8), u32(ico, e + 12)});
    }
    return out;
}

struct Pixel {
    std::uint8_t r, g, b, a;
    bool clear;  // AND mask bit
};

// One image decoded to colours, top row first; 4-bit pixels through the image's own palette.
struct Image {
    // Images are square, so one number serves as width and height.
    int size;
    std::vector<Pixel> px;
    // Only the final index is checked. An x equal to size would quietly read the first pixel of
    // the next row, so callers keep x and y below size.
    const Pixel& at(int x, int y) const { return px.at(static_cast<std::size_t>(y) * size + x); }
};

// An image is stored as header, palette, colours, then mask. Size and depth come from the image's
// own header, the entry gives only the place, so a directory that disagrees cannot steer the
// decoding.
Image decode(const Bytes& ico, const Entry& e) {
    const std::size_t h = e.offset;
    const int s = s32(ico, h + 4);
    const int bits = static_cast<int>(u16(ico, h + 14));
    const std::size_t palette = h + u32(ico, h);
    // A palette is expected for 4-bit images only, and any other depth is read as 32-bit. For 32 x
    // 32 at 4 bits the colours begin 40 + 64 = 104 bytes in, and the mask 16 * 32 bytes later, at
    // 616.
    const std::size_t colours = palette + (bits == 4 ? 16 * 4 : 0);
    const std::size_t mask = colours + rowBytes(s, bits) * s;
    Image img{s, {}};
    for (int y = 0; y < s; ++y) {
        const std::size_t row = static_cast<std::size_t>(s - 1 - y);  // stored bottom-up
        for (int x = 0; x < s; ++x) {
            Pixel p{};
            const std::size_t c = colours + row * rowBytes(s, bits);
            if (bits == 4) {
                // Two pixels share a byte, the left one in the high half: 0x1A is colour 1, then
                // colour 10.
                const std::uint32_t byte = u8(ico, c + x / 2);
                const std::uint32_t index = x % 2 == 0 ? byte >> 4 : byte & 15;
                // Palette entries are stored blue, green, red. Such images have no alpha, so 255
                // is filled in, and clear gets its real value from the mask below.
                p = {static_cast<std::uint8_t>(u8(ico, palette + 4 * index + 2)),
                     static_cast<std::uint8_t>(u8(ico, palette + 4 * index + 1)),
                     static_cast<std::uint8_t>(u8(ico, palette + 4 * index)), 255, false};
            } else {
                p = {static_cast<std::uint8_t>(u8(ico, c + 4 * x + 2)),
                     static_cast<std::uint8_t>(u8(ico, c + 4 * x + 1)),
                     static_cast<std::uint8_t>(u8(ico, c + 4 * x)),
                     static_cast<std::uint8_t>(u8(ico, c + 4 * x + 3)), false};
            }
            // The mask has one bit per pixel, leftmost in the highest bit, in rows padded by
            // themselves: x = 10 is in byte 1, shifted right by 5.
            p.clear = (u8(ico, mask + row * rowBytes(s, 1) + x / 8) >> (7 - x % 8)) & 1;
            img.px.push_back(p);
        }
    }
    return img;
}

enum class Hue { Red, Yellow, White, Blue, Clear, Other };

// The ranges are loose enough for shading but leave gaps, so a blend such as 200,130,0 is Other
// and not a guess at red or yellow.
Hue hue(const Pixel& p) {
    // The mask decides first, because a see-through pixel is stored as black and would otherwise
    // come out as Other.
    if (p.clear) return Hue::Clear;
    if (p.r >= 180 && p.g >= 180 && p.b <= 80) return Hue::Yellow;
    if (p.r >= 180 && p.g <= 90 && p.b <= 90) return Hue::Red;
    if (p.r >= 240 && p.g >= 240 && p.b >= 240) return Hue::White;
    if (p.b >= 180 && p.r <= 130 && p.g <= 170) return Hue::Blue;
    return Hue::Other;
}

// Turns a mismatch into words in the test output. The last return is reached only by a value
// outside the enum.
const char* name(Hue h) {
    switch (h) {
    case Hue::Red: return "red";
    case Hue::Yellow: return "yellow";
    case Hue::White: return "white";
    case Hue::Blue: return "blue";
    case Hue::Clear: return "clear";
    case Hue::Other: return "other";
    }
    return "?";
}

// What every icon of the program carries, in this order: the classic 16-colour images that
// the windows ask for, then 32-bit images for higher DPI.
struct Expected {
    int size, bits;
};
// The position in this list is the entry number that the tests below use: 0 is the classic
// 32-pixel image, 6 the 48-pixel one.
constexpr Expected kImages[] = {{32, 4}, {16, 4}, {32, 32}, {16, 32}, {20, 32}, {24, 32}, {48, 32}};
const char* const kIcons[] = {"rings.ico", "notepad.ico"};

// Runs the generator once for the whole group. The tests only read its files, so they do not
// depend on each other's order.
class Assets : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Clears old output first, so files from an earlier run cannot stand in for ones the
        // generator failed to write.
        fs::remove_all(out());
        // Both paths are quoted because they may contain spaces.
        const std::string cmd = std::string("\"") + NUDGEWELL_MKASSETS + "\" \"" + out().string() + "\"";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    static fs::path out() { return NUDGEWELL_ASSETS_OUT; }
    static Bytes file(const char* name) { return readAll(out() / name); }
};

// ---------------------------------------------------------------------------------------------
// Icon files

TEST_F(Assets, IconDirectoryListsEveryImageWithItsTrueSizeAndPlace) {
    for (const char* icon : kIcons) {
        SCOPED_TRACE(icon);
        const Bytes ico = file(icon);
        const std::vector<Entry> entries = directory(ico);
        ASSERT_EQ(entries.size(), std::size(kImages));
        // The first image must start right behind the directory: 6 + 16 * 7 = 118.
        std::uint32_t expectedOffset = static_cast<std::uint32_t>(6 + 16 * entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "entry " << i);
            const Entry& e = entries[i];
            const auto [size, bits] = kImages[i];
            EXPECT_EQ(e.width, size);
            EXPECT_EQ(e.height, size);
            EXPECT_EQ(e.colourCount, bits == 4 ? 16 : 0);
            EXPECT_EQ(e.planes, 1);
            EXPECT_EQ(e.bits, bits);
            EXPECT_EQ(e.offset, expectedOffset) << "images are packed one after another";
            const std::size_t paletteBytes = bits == 4 ? 64 : 0;
            // Header, palette, then a colour row and a mask row for each line. 32 x 32 at 4 bits
            // makes 40 + 64 + (16 + 4) * 32 = 744 bytes.
            EXPECT_EQ(e.bytes, 40 + paletteBytes + (rowBytes(size, bits) + rowBytes(size, 1)) * size);
            // Continues from what the file states, so one wrong offset is reported once and not
            // again for each image after it.
            expectedOffset = e.offset + e.bytes;

            // BITMAPINFOHEADER: the height counts the colour rows and the mask rows.
            EXPECT_EQ(u32(ico, e.offset), 40u);
            EXPECT_EQ(s32(ico, e.offset + 4), size);
            EXPECT_EQ(s32(ico, e.offset + 8), 2 * size);
            EXPECT_EQ(u16(ico, e.offset + 12), 1u);
            EXPECT_EQ(u16(ico, e.offset + 14), static_cast<std::uint32_t>(bits));
            EXPECT_EQ(u32(ico, e.offset + 16), 0u) << "uncompressed";
            // The number of palette colours, 0 where there is no palette.
            EXPECT_EQ(u32(ico, e.offset + 32), bits == 4 ? 16u : 0u);
        }
        // Catches both a cut-off last image and stray bytes after it.
        EXPECT_EQ(expectedOffset, ico.size()) << "the last image ends the file";
    }
}

// A masked pixel whose colour is not black would XOR its colour onto whatever lies behind it.
TEST_F(Assets, MaskedPixelsAreBlackAndTransparent) {
    for (const char* icon : kIcons) {
        const Bytes ico = file(icon);
        const std::vector<Entry> entries = directory(ico);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            SCOPED_TRACE(testing::Message() << icon << " entry " << i);
            const Image img = decode(ico, entries[i]);
            int masked = 0, wrong = 0;
            for (const Pixel& p : img.px) {
                if (p.clear) {
                    ++masked;
                    // Adds one for each bad pixel, however many channels are off. Alpha counts
                    // only at 32 bits, since decode fills in 255 for the others.
                    wrong += p.r || p.g || p.b || (entries[i].bits == 32 && p.a);
                } else if (entries[i].bits == 32) {
                    wrong += p.a == 0;  // the mask and the alpha channel must agree
                }
            }
            EXPECT_EQ(wrong, 0);
            // Without this, an image with an empty mask would pass unnoticed.
            EXPECT_GT(masked, 0) << "both pictures leave their corners see-through";
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The rings

TEST_F(Assets, RingsShowARedDotInsideYellowAndRedRings) {
    const Bytes ico = file("rings.ico");
    const std::vector<Entry> entries = directory(ico);
    // A point to look at: the image by its place in kImages, and the colour expected there.
    struct Probe {
        std::size_t entry;
        int x, y;
        Hue want;
    };
    const Probe probes[] = {
        // 16-colour 32 x 32: along the row through the centre, outwards.
        {0, 16, 16, Hue::Red}, {0, 21, 16, Hue::Yellow}, {0, 24, 16, Hue::Red},
        {0, 27, 16, Hue::Yellow}, {0, 30, 16, Hue::Red}, {0, 16, 10, Hue::Yellow},
        {0, 0, 0, Hue::Clear}, {0, 31, 0, Hue::Clear}, {0, 0, 31, Hue::Clear}, {0, 31, 31, Hue::Clear},
        // 16-colour 16 x 16.
        {1, 8, 8, Hue::Red}, {1, 7, 7, Hue::Red}, {1, 11, 8, Hue::Yellow}, {1, 8, 4, Hue::Yellow},
        {1, 14, 8, Hue::Red}, {1, 0, 0, Hue::Clear}, {1, 15, 15, Hue::Clear},
        // 32-bit images show the same picture.
        {2, 16, 16, Hue::Red}, {2, 21, 16, Hue::Yellow}, {2, 0, 0, Hue::Clear},
        {6, 24, 24, Hue::Red}, {6, 31, 24, Hue::Yellow}, {6, 45, 24, Hue::Red}, {6, 47, 47, Hue::Clear},
        {3, 8, 8, Hue::Red}, {3, 11, 8, Hue::Yellow}, {3, 0, 15, Hue::Clear},
    };
    for (const Probe& p : probes) {
        const Image img = decode(ico, entries.at(p.entry));
        // Compares names rather than enum values, so a failure reads "red" against "yellow". The
        // std::string on one side makes it compare text, not pointers.
        EXPECT_EQ(name(hue(img.at(p.x, p.y))), std::string(name(p.want)))
            << "entry " << p.entry << " at (" << p.x << "," << p.y << ")";
    }
}

// Concentric circles look the same mirrored and turned; a lopsided ring or a stray pixel breaks
// that. The classic images are drawn without blending, so they must match exactly.
// The outermost ring is red: a yellow rim would vanish on a light taskbar.
TEST_F(Assets, RingsAreSymmetricRedEdgedAndUseOnlyRedAndYellow) {
    const Bytes ico = file("rings.ico");
    for (std::size_t i : {0u, 1u}) {
        SCOPED_TRACE(testing::Message() << "entry " << i);
        const Image img = decode(ico, directory(ico).at(i));
        const int s = img.size;
        int asymmetric = 0, offPalette = 0, paleEdge = 0;
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x) {
                const Hue h = hue(img.at(x, y));
                // Outside the picture counts as clear, so a ring that touches the border is still
                // seen as an edge. The range tests come first and keep at() from being called
                // there.
                const auto clearAt = [&](int u, int v) {
                    return u < 0 || v < 0 || u >= s || v >= s || img.at(u, v).clear;
                };
                // An edge pixel is a coloured one with a clear neighbour above, below, left or
                // right. Diagonal neighbours do not count.
                const bool onEdge = h != Hue::Clear && (clearAt(x - 1, y) || clearAt(x + 1, y) ||
                                                        clearAt(x, y - 1) || clearAt(x, y + 1));
                paleEdge += onEdge && h != Hue::Red;
                // Compares with the pixel mirrored left to right, top to bottom, and across the
                // diagonal. Together these also cover quarter turns.
                asymmetric += h != hue(img.at(s - 1 - x, y)) || h != hue(img.at(x, s - 1 - y)) ||
                              h != hue(img.at(y, x));
                offPalette += h != Hue::Red && h != Hue::Yellow && h != Hue::Clear;
            }
        EXPECT_EQ(asymmetric, 0);
        EXPECT_EQ(offPalette, 0);
        EXPECT_EQ(paleEdge, 0) << "the outermost ring is red";
    }
}

// ---------------------------------------------------------------------------------------------
// The notepad

TEST_F(Assets, NotepadIsAWhiteSheetWithRuledLinesAndAMargin) {
    const Bytes ico = file("notepad.ico");
    const std::vector<Entry> entries = directory(ico);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "entry " << i);
        const Image img = decode(ico, entries[i]);
        const int s = img.size;
        int opaque = 0, white = 0, ruledRows = 0, marginColumns = 0;
        // Two above the first row, so that a rule in row 0 is not taken for the neighbour of one
        // before it.
        int lastRuled = -2;
        // Counts the exact colours of the visible pixels. The commonest must be pure white, which
        // is stricter than Hue::White with its 240 and up.
        std::map<std::array<std::uint8_t, 3>, int> colours;
        for (const Pixel& p : img.px)
            if (!p.clear) ++colours[{p.r, p.g, p.b}];
        const auto commonest = std::max_element(colours.begin(), colours.end(), [](auto& a, auto& b) {
                                   return a.second < b.second;
                               })->first;
        bool adjacentRules = false;
        for (int y = 0; y < s; ++y) {
            int blue = 0;
            for (int x = 0; x < s; ++x) {
                const Hue h = hue(img.at(x, y));
                opaque += h != Hue::Clear;
                white += h == Hue::White;
                blue += h == Hue::Blue;
            }
            // Blue across at least half the width makes a rule: 8 pixels in a 16-pixel image.
            // Fewer could be a detail of the drawing.
            if (blue >= s / 2) {
                // True for good once two ruled rows touch, which would mean a thick or merged
                // line.
                adjacentRules |= lastRuled == y - 1;
                lastRuled = y;
                ++ruledRows;
            }
        }
        for (int x = 0; x < s; ++x) {
            int red = 0;
            for (int y = 0; y < s; ++y) red += hue(img.at(x, y)) == Hue::Red;
            // The same half-length rule for red, down the columns. Exactly one such column is
            // expected later, so the margin must be one pixel wide at each size.
            marginColumns += red >= s / 2;
        }
        // Small images spend much of their area on the outline, the binding and the rules, so
        // there the paper need only be the commonest colour; from 32 pixels on it is most of it.
        EXPECT_EQ(commonest, (std::array<std::uint8_t, 3>{255, 255, 255}));
        // Doubling the count avoids a division: white must be more than half of the pixels that
        // are not clear.
        if (s >= 32) {
            EXPECT_GT(white * 2, opaque) << "mostly white: " << white << " of " << opaque;
        }
        EXPECT_GE(ruledRows, 3);
        EXPECT_FALSE(adjacentRules) << "ruled lines have paper between them";
        EXPECT_EQ(marginColumns, 1);
        EXPECT_EQ(hue(img.at(0, s - 1)), Hue::Clear);
        EXPECT_EQ(hue(img.at(s - 1, 0)), Hue::Clear);
    }
}

// ---------------------------------------------------------------------------------------------
// The chime

TEST_F(Assets, ChimeIsShortCleanPcmThatStartsAndEndsInSilence) {
    const Bytes wav = file("chimes.wav");
    ASSERT_EQ(tag(wav, 0), "RIFF");
    // The RIFF length leaves out the tag and the length field itself, 8 bytes together.
    EXPECT_EQ(u32(wav, 4), wav.size() - 8);
    ASSERT_EQ(tag(wav, 8), "WAVE");

    // 0 means not found, as no chunk's content can begin before byte 20.
    std::size_t fmt = 0, data = 0, dataBytes = 0;
    // Walks the chunks by their lengths, so others may stand before or between the two wanted. The
    // condition makes sure that a full chunk header is left to read.
    for (std::size_t at = 12; at + 8 <= wav.size();) {
        const std::size_t len = u32(wav, at + 4);
        if (tag(wav, at) == "fmt ") fmt = at + 8;
        if (tag(wav, at) == "data") data = at + 8, dataBytes = len;
        // Chunks start at even places, and the filler byte is not part of len: a length of 5 moves
        // on by 8 + 5 + 1 = 14.
        at += 8 + len + (len & 1);
    }
    ASSERT_NE(fmt, 0u);
    ASSERT_NE(data, 0u);
    EXPECT_EQ(u16(wav, fmt), 1u) << "PCM";
    EXPECT_EQ(u16(wav, fmt + 2), 1u) << "mono";
    EXPECT_EQ(u32(wav, fmt + 4), 22050u);
    // Bytes per second: 22050 samples of 2 bytes each. The next two fields give the same 2 bytes
    // per sample and its 16 bits.
    EXPECT_EQ(u32(wav, fmt + 8), 22050u * 2);
    EXPECT_EQ(u16(wav, fmt + 12), 2u);
    EXPECT_EQ(u16(wav, fmt + 14), 16u);
    // These stop the test before the samples are read, so the loop below stays inside the file and
    // finds whole 16-bit samples.
    ASSERT_LE(data + dataBytes, wav.size());
    ASSERT_EQ(dataBytes % 2, 0u);

    std::vector<int> samples;
    for (std::size_t i = 0; i < dataBytes; i += 2)
        samples.push_back(static_cast<std::int16_t>(u16(wav, data + i)));
    const double seconds = samples.size() / 22050.0;
    EXPECT_LE(seconds, 2.0);
    EXPECT_GE(seconds, 0.5) << "long enough to be heard as a chime";

    // The loudest sample, by distance from zero, from `from` up to but not including `to`.
    const auto peak = [&](std::size_t from, std::size_t to) {
        int m = 0;
        for (std::size_t i = from; i < to; ++i) m = std::max(m, std::abs(samples[i]));
        return m;
    };
    const int fullScale = 32767;
    // Whole samples in a millisecond, rounded down to 22, so the 10 ms at the end are 220 samples.
    const std::size_t ms = 22050 / 1000;
    // In sample values, the peak must lie between 9830 and 31128.
    EXPECT_LT(peak(0, samples.size()), fullScale * 95 / 100) << "headroom, nothing clips";
    EXPECT_GT(peak(0, samples.size()), fullScale * 30 / 100) << "loud enough to notice";
    // A jump from silence to the first sample would click, so it may be at most 327 away from
    // zero, and the first millisecond must stay below 1638.
    EXPECT_LE(std::abs(samples.front()), fullScale / 100);
    EXPECT_LT(peak(0, ms), fullScale * 5 / 100) << "no click at the start";
    EXPECT_LE(peak(samples.size() - 10 * ms, samples.size()), fullScale / 100) << "fades out to silence";
}

// A plain TEST, as it needs none of the generated files. The error message is expected, so the
// shell throws it away and only the exit status counts.
TEST(AssetGenerator, RefusesToRunWithoutAnOutputFolder) {
    const std::string cmd = std::string("\"") + NUDGEWELL_MKASSETS + "\" 2>/dev/null";
    EXPECT_NE(std::system(cmd.c_str()), 0);
}

}  // namespace
