// Guards the contract between the committed artwork and the launcher: file names and casing, the
// picture forms the launcher's readers take, the sizes the layout expects, and the background's
// key colour outline. The files are parsed here with a few lines of our own on purpose, so a fault
// in the program's readers cannot hide a fault in the artwork.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Root for every artwork path: the ZEN_SOURCE_DIR environment variable when it is set, otherwise
// the current folder, so the tests find the files only if they run from the source root or the
// variable points at it.
fs::path SourceDir()
{
    const char* dir = std::getenv("ZEN_SOURCE_DIR");
    return dir ? fs::path(dir) : fs::path(".");
}

// A missing or unreadable file yields an empty vector rather than an exception, which each test
// then reports as a short file or an undecoded picture.
Bytes ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// None of these readers checks bounds, so callers must already know that b[at + 3] (or b[at + 1])
// exists. The top byte is widened to uint32_t before the 24-bit shift so that bit 31 never lands
// in the sign of a promoted int.
uint32_t Le32(const Bytes& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t Le16(const Bytes& b, size_t at)
{
    return uint16_t(b[at] | b[at + 1] << 8);
}
uint32_t Be32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}
uint16_t Be16(const Bytes& b, size_t at)
{
    return uint16_t(b[at] << 8 | b[at + 1]);
}

struct Rect {
    int x, y, w, h;
};

// The window's layout in client pixels.
constexpr Rect kImage{50, 151, 300, 185};
// The four tool buttons stacked in one column, 70 or 71 pixels apart, each as large as its 356 x
// 64 face bitmaps.
constexpr Rect kTools[] = {
    {352, 108, 356, 64}, {352, 178, 356, 64}, {352, 248, 356, 64}, {352, 319, 356, 64}};
constexpr Rect kPurchase{479, 46, 97, 34}, kHomepage{575, 46, 97, 34}, kMin{646, 4, 30, 15},
    kClose{674, 4, 30, 15};

struct Picture {
    const char* path; // below the source folder
    int width, height;
    bool face; // a button face, where clOlive marks what is left out
};

// Button faces appear in their plain, _on and _Down forms, each at the size of its layout
// rectangle. Entries with face false, the features pictures and the src/launcher/res bitmaps, must
// contain no exact olive pixel at all.
const Picture kBitmaps[] = {
    {"skin/Skin/Buttons/DVDRipper.bmp", 356, 64, true},
    {"skin/Skin/Buttons/DVDRipper_on.bmp", 356, 64, true},
    {"skin/Skin/Buttons/DVDRipper_Down.bmp", 356, 64, true},
    {"skin/Skin/Buttons/VideoConverter.bmp", 356, 64, true},
    {"skin/Skin/Buttons/VideoConverter_on.bmp", 356, 64, true},
    {"skin/Skin/Buttons/VideoConverter_Down.bmp", 356, 64, true},
    {"skin/Skin/Buttons/dvdcreator.bmp", 356, 64, true},
    {"skin/Skin/Buttons/dvdcreator_on.bmp", 356, 64, true},
    {"skin/Skin/Buttons/dvdcreator_Down.bmp", 356, 64, true},
    {"skin/Skin/Buttons/audioconverter.bmp", 356, 64, true},
    {"skin/Skin/Buttons/audioconverter_on.bmp", 356, 64, true},
    {"skin/Skin/Buttons/audioconverter_Down.bmp", 356, 64, true},
    {"skin/Skin/Buttons/purchase.bmp", 97, 34, true},
    {"skin/Skin/Buttons/purchase_on.bmp", 97, 34, true},
    {"skin/Skin/Buttons/purchase_Down.bmp", 97, 34, true},
    {"skin/Skin/Buttons/homepage.bmp", 97, 34, true},
    {"skin/Skin/Buttons/homepage_on.bmp", 97, 34, true},
    {"skin/Skin/Buttons/homepage_Down.bmp", 97, 34, true},
    {"skin/Skin/Buttons/Min.bmp", 30, 15, true},
    {"skin/Skin/Buttons/Min_on.bmp", 30, 15, true},
    {"skin/Skin/Buttons/Min_Down.bmp", 30, 15, true},
    {"skin/Skin/Buttons/Close.bmp", 30, 15, true},
    {"skin/Skin/Buttons/Close_on.bmp", 30, 15, true},
    {"skin/Skin/Buttons/Close_Down.bmp", 30, 15, true},
    {"skin/Skin/dvdripper_features.bmp", 300, 185, false},
    {"skin/Skin/videoconverter_features.bmp", 300, 185, false},
    {"skin/Skin/dvdcreator_features.bmp", 300, 185, false},
    {"skin/Skin/audioconverter_features.bmp", 300, 185, false},
    {"src/launcher/res/btnDVDRipper.bmp", 356, 64, false},
    {"src/launcher/res/btnVideoConverter.bmp", 356, 64, false},
    {"src/launcher/res/btnDVDCreater.bmp", 356, 64, false},
    {"src/launcher/res/btnAudioConverter.bmp", 356, 64, false},
    {"src/launcher/res/btnPurchase.bmp", 97, 34, false},
    {"src/launcher/res/btnHomepage.bmp", 97, 34, false},
    {"src/launcher/res/btnMin.bmp", 30, 15, false},
    {"src/launcher/res/btnClose.bmp", 30, 15, false},
};

// Pixel (x, y) from the top of a bottom-up 24-bit BMP, as blue, green, red.
const uint8_t* BmpPixel(const Bytes& b, int width, int height, int x, int y)
{
    // Rows of a 24-bit BMP are padded to a multiple of 4 bytes: a width of 30 gives 90 bytes,
    // rounded up to 92; a width of 97 gives 291, rounded up to 292; a width of 356 gives 1068,
    // which stays as it is.
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    // Pixels start at byte 54, after the 14-byte file header and the 40-byte info header; row y
    // from the top is stored as row height - 1 - y, so y = 0 reads the last row in the file.
    return &b[54 + size_t(height - 1 - y) * stride + size_t(x) * 3];
}

void CheckBitmap(const Picture& p)
{
    const Bytes b = ReadAll(SourceDir() / p.path);
    // This is an assert because the header reads below index b without checks, so a file shorter
    // than 54 bytes must stop the check here.
    ASSERT_GE(b.size(), 54u) << "missing or short";
    const size_t stride = (size_t(p.width) * 3 + 3) & ~size_t(3);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 2), "BM");
    EXPECT_EQ(Le32(b, 2), b.size()) << "bfSize";
    EXPECT_EQ(Le32(b, 10), 54u) << "bfOffBits: no colour table";
    EXPECT_EQ(Le32(b, 14), 40u) << "biSize";
    EXPECT_EQ(int32_t(Le32(b, 18)), p.width);
    EXPECT_EQ(int32_t(Le32(b, 22)), p.height) << "positive: bottom-up";
    EXPECT_EQ(Le16(b, 26), 1) << "biPlanes";
    EXPECT_EQ(Le16(b, 28), 24) << "biBitCount";
    EXPECT_EQ(Le32(b, 30), 0u) << "biCompression";
    // This is also an assert: the pixel loop reads through BmpPixel without bounds checks, so the
    // length must match exactly. A 30 x 15 face, for example, needs 54 + 92 x 15 = 1434 bytes.
    ASSERT_EQ(b.size(), 54 + stride * p.height);

    // Soft edges must not leave colours that are almost, but not quite, the transparent one:
    // they would be drawn and show as an olive fringe. The fallback pictures have no
    // transparent pixels at all.
    int olive = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* px = BmpPixel(b, p.width, p.height, x, y);
            // Bytes come in blue, green, red order. Near takes any pixel with blue below 24 and
            // with green and red each within 23 of 0x80, so the pixel 05 7A 86 fails the check
            // while 00 80 80 itself passes.
            const bool exact = px[0] == 0x00 && px[1] == 0x80 && px[2] == 0x80;
            const bool near = px[0] < 24 && std::abs(px[1] - 0x80) < 24 && std::abs(px[2] - 0x80) < 24;
            olive += exact;
            // Stops at the first offending pixel, so a bad picture reports one position rather
            // than thousands.
            ASSERT_FALSE(near && !exact) << "near-olive pixel at " << x << "," << y;
        }
    // Faces may use the exact colour freely; every other picture must have none.
    if (!p.face)
        EXPECT_EQ(olive, 0);
}

TEST(Artwork, BitmapsAreUncompressed24BitAtTheirSizes)
{
    // The trace adds the path to each failure; an assert inside CheckBitmap ends only that call,
    // so the loop goes on with the next picture.
    for (const Picture& p : kBitmaps) {
        SCOPED_TRACE(p.path);
        CheckBitmap(p);
    }
}

TEST(Artwork, SkinFoldersHoldOnlyTheExpectedFiles)
{
    // A misspelt or wrongly cased extra file would be copied to the release and never read.
    std::set<std::string> expected, found;
    // The expected set holds each kBitmaps path under skin/Skin/ plus the background. The found
    // set holds each regular file there, relative to the source root and written with forward
    // slashes, so the comparison is exact and case-sensitive.
    for (const Picture& p : kBitmaps)
        if (std::string(p.path).starts_with("skin/Skin/"))
            expected.insert(p.path);
    expected.insert("skin/Skin/MainBack.PNG");
    for (const auto& e : fs::recursive_directory_iterator(SourceDir() / "skin/Skin"))
        if (e.is_regular_file())
            found.insert(fs::relative(e.path(), SourceDir()).generic_string());
    EXPECT_EQ(found, expected);
}

// Decodes a non-interlaced 8-bit RGB PNG into top-down rows of red, green, blue.
struct Png {
    uint32_t width = 0, height = 0;
    uint8_t depth = 0, colourType = 0, interlace = 0;
    // Every chunk name in file order, including those that are not decoded.
    std::vector<std::string> chunks;
    // Stays empty whenever decoding stops early; that is how callers tell a failure.
    Bytes rgb;
};

// The standard Paeth predictor: with p = a + b - c, return the neighbour nearest p, with ties
// going to a and then to b. For a = 10, b = 20, c = 15, p is 15 and the distances are 5, 5 and 0,
// so c wins.
uint8_t Paeth(int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

Png ReadPng(const fs::path& path)
{
    Png png;
    const Bytes b = ReadAll(path);
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // A short file or one without the signature returns zero sizes and an empty rgb.
    if (b.size() < 8 || !std::equal(kSignature, kSignature + 8, b.begin()))
        return png;
    Bytes idat;
    // Each chunk is a 4-byte length, a 4-byte name, the data and a 4-byte CRC, hence the 12; CRCs
    // are not checked. Since pos + 12 <= size holds, the length test cannot wrap, and a truncated
    // chunk ends the walk.
    for (size_t pos = 8; pos + 12 <= b.size();) {
        const uint32_t len = Be32(b, pos);
        if (len > b.size() - pos - 12)
            break;
        const std::string name(b.begin() + pos + 4, b.begin() + pos + 8);
        png.chunks.push_back(name);
        // len >= 13 keeps every IHDR field read here inside the chunk data.
        if (name == "IHDR" && len >= 13) {
            png.width = Be32(b, pos + 8);
            png.height = Be32(b, pos + 12);
            png.depth = b[pos + 16];
            png.colourType = b[pos + 17];
            png.interlace = b[pos + 20];
        } else if (name == "IDAT") {
            // IDAT data from all chunks, joined in order, forms one zlib stream.
            idat.insert(idat.end(), b.begin() + pos + 8, b.begin() + pos + 8 + len);
        }
        pos += 12 + len;
    }
    // Also returns when no IHDR was seen, because depth is still 0. The 4096 limit caps raw at
    // 4096 x 12289 bytes, about 48 MiB.
    if (png.depth != 8 || png.colourType != 2 || png.interlace != 0 || png.width > 4096 || png.height > 4096)
        return png;
    const size_t row = size_t(png.width) * 3;
    // Each decoded row is a filter byte followed by its pixels, so the 708-wide background has
    // rows of 2125 bytes. The stream must fill this buffer exactly; a longer or shorter stream
    // leaves rgb empty.
    Bytes raw((row + 1) * png.height);
    uLongf rawSize = raw.size();
    if (uncompress(raw.data(), &rawSize, idat.data(), idat.size()) != Z_OK || rawSize != raw.size())
        return png;
    png.rgb.assign(row * png.height, 0);
    for (size_t y = 0; y < png.height; ++y) {
        const uint8_t filter = raw[y * (row + 1)];
        const uint8_t* in = &raw[y * (row + 1) + 1];
        uint8_t* cur = &png.rgb[y * row];
        const uint8_t* prev = y ? cur - row : nullptr;
        for (size_t i = 0; i < row; ++i) {
            // a is the byte one pixel to the left, up is the byte above and c is the byte
            // above-left, each 0 off the edge. Because rows are decoded in order, prev points at
            // bytes that are already unfiltered, as the filters require.
            const int a = i >= 3 ? cur[i - 3] : 0, up = prev ? prev[i] : 0,
                      c = prev && i >= 3 ? prev[i - 3] : 0;
            const int add[] = {0, a, up, (a + up) / 2, Paeth(a, up, c)};
            // An unknown filter type adds nothing; the uint8_t cast gives the modulo-256 sum that
            // the format defines.
            cur[i] = uint8_t(in[i] + (filter < 5 ? add[filter] : 0));
        }
    }
    return png;
}

TEST(Artwork, BackgroundIsTrueColourWithOneRunPerRow)
{
    const Png png = ReadPng(SourceDir() / "skin/Skin/MainBack.PNG");
    EXPECT_EQ(png.width, 708u);
    EXPECT_EQ(png.height, 438u);
    EXPECT_EQ(png.depth, 8);
    EXPECT_EQ(png.colourType, 2);
    // A gamma chunk would make the launcher remap every colour on load.
    for (const std::string& name : png.chunks)
        EXPECT_NE(name, "gAMA");
    // This is an assert because key indexes rgb without checks.
    ASSERT_EQ(png.rgb.size(), size_t(708) * 438 * 3) << "not decoded";

    // The key colour is pure magenta, in red, green, blue order.
    const auto key = [&](int x, int y) {
        const uint8_t* p = &png.rgb[(size_t(y) * 708 + x) * 3];
        return p[0] == 255 && p[1] == 0 && p[2] == 255;
    };
    // The window keeps only the first non-key run of a row, so a second run would be cut away.
    std::vector<int> firstRunEnd(438, 0);
    for (int y = 0; y < 438; ++y) {
        int runs = 0;
        for (int x = 0; x < 708; ++x) {
            // A run starts at a non-key pixel at x = 0 or right after a key pixel. Because runs
            // stays 1 until a second run begins, firstRunEnd ends up one past the first run: a row
            // keyed over 0..9 and opaque from 10 on gives runs 1 and firstRunEnd 708.
            if (!key(x, y) && (x == 0 || key(x - 1, y)))
                ++runs;
            if (!key(x, y) && runs == 1)
                firstRunEnd[y] = x + 1;
        }
        EXPECT_EQ(runs, 1) << "row " << y;
    }
    const struct {
        const char* name;
        Rect r;
    } places[] = {{"Image", kImage},
                  {"btnDVDRipper", kTools[0]},
                  {"btnVideoConverter", kTools[1]},
                  {"btnDVDCreater", kTools[2]},
                  {"btnAudioConverter", kTools[3]},
                  {"btnPurchase", kPurchase},
                  {"btnHomepage", kHomepage},
                  {"btnMin", kMin},
                  {"btnClose", kClose}};
    // Any key pixel under a control means the window outline would cut part of that control away.
    for (const auto& place : places) {
        int keyed = 0;
        for (int y = place.r.y; y < place.r.y + place.r.h; ++y)
            for (int x = place.r.x; x < place.r.x + place.r.w; ++x)
                keyed += key(x, y);
        EXPECT_EQ(keyed, 0) << place.name << " lies partly outside the outline";
    }
    // Covers rows 108 to 382, from the top of the first tool button to the bottom of the last.
    for (int y = kTools[0].y; y < kTools[3].y + kTools[3].h; ++y)
        EXPECT_EQ(firstRunEnd[y], 708) << "row " << y << " must reach the window's right edge";
}

TEST(Artwork, FallbackPictureIsABaselineJpeg)
{
    const Bytes b = ReadAll(SourceDir() / "src/launcher/res/Image.jpg");
    ASSERT_GE(b.size(), 4u);
    ASSERT_EQ(Be16(b, 0), 0xFFD8) << "no SOI";
    // Walk the marker segments up to the frame header.
    size_t pos = 2;
    // Each segment is FF, a marker byte and a big-endian length that counts itself but not the
    // marker. The walk stops at the start of scan (DA), at a byte that is not a marker, or at the
    // end of the file.
    while (pos + 4 <= b.size() && b[pos] == 0xFF && b[pos + 1] >= 0xC0 && b[pos + 1] != 0xDA) {
        const uint8_t marker = b[pos + 1];
        // Markers C0 to CF are frame headers except C4, C8 and CC; of these, only C0 is accepted.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            ASSERT_EQ(marker, 0xC0) << "not a baseline frame";
            ASSERT_GE(b.size(), pos + 9);
            // The frame header holds its length at pos + 2, the precision at pos + 4, the height
            // at pos + 5 and the width at pos + 7, hence the nine bytes checked.
            EXPECT_EQ(Be16(b, pos + 5), 185) << "height";
            EXPECT_EQ(Be16(b, pos + 7), 300) << "width";
            return;
        }
        pos += 2 + Be16(b, pos + 2);
    }
    FAIL() << "no frame header";
}

} // namespace
