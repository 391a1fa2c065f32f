/*
 * Tests the BMP reader through TryDecodeBmp, which returns a BmpStatus and fills a Picture24, and
 * through DecodeBmp, which raises the platform's exceptions. Most tests build small files in
 * memory: a Spec holds the header fields, MakeBmp lays out the file header, info header, masks,
 * palette and pixels, and PackRows packs rows as the file stores them. Expected builds the
 * bottom-up BGR rows, each zero-padded to 4 bytes, that the decoder must return. StatusOf decodes
 * an exact-size copy and checks that a failure leaves the output empty, and Raised turns
 * DecodeBmp's exception into "Class: text". The BmpSuite tests read a corpus under ZEN_CORPUS_DIR
 * and compare each decode by digest or against another file's decode.
 */
#include "BmpReader.h"
#include "SysUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// ---- building small files ----------------------------------------------

void Put16(Bytes& b, std::uint32_t v)
{
    // Writes the low 16 bits little-endian, low byte first; bits above 15 are dropped.
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}

void Put32(Bytes& b, std::uint32_t v)
{
    // Writes 32 bits little-endian as two 16-bit halves, low half first; e.g. 0x12345678 gives the
    // bytes 78 56 34 12.
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// The defaults describe a 40-byte-header, 24-bit, uncompressed picture of zero size, so callers
// set at least width, height and pixels. Width and height are signed so that negative heights and
// invalid values can be written.
struct Spec {
    std::uint32_t headerSize = 40;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    std::vector<std::uint32_t> masks; // inside a header of 52 bytes or more, else after the header
    Bytes palette;                    // raw entries
    Bytes pixels;                     // raw pixel data
    // Left unset, the pixels start right after the headers and palette; when set, the value is
    // written as given and may point inside the headers.
    std::optional<std::uint32_t> pixelOffset;
    // Only the first two characters are written, so a string such as "B\0" still yields two
    // signature bytes.
    const char* signature = "BM";
};

Bytes MakeBmp(const Spec& s)
{
    Bytes info;
    // Header sizes that no form has still get a 40-byte body.
    std::size_t body = s.headerSize >= 12 && s.headerSize <= 124 ? s.headerSize : 40;
    // The 12-byte core header stores width and height in 16 bits and has no compression,
    // colours-used or mask fields, so those Spec fields are not written for it.
    if (s.headerSize == 12) {
        Put32(info, 12);
        Put16(info, static_cast<std::uint16_t>(s.width));
        Put16(info, static_cast<std::uint16_t>(s.height));
        Put16(info, s.planes);
        Put16(info, s.bitCount);
    } else {
        Put32(info, s.headerSize);
        Put32(info, static_cast<std::uint32_t>(s.width));
        Put32(info, static_cast<std::uint32_t>(s.height));
        Put16(info, s.planes);
        Put16(info, s.bitCount);
        Put32(info, s.compression);
        // The image-size field is always the raw pixel byte count, whatever the compression.
        Put32(info, static_cast<std::uint32_t>(s.pixels.size()));
        Put32(info, 2835);
        Put32(info, 2835);
        Put32(info, s.colorsUsed);
        Put32(info, 0);
        // With a header over 40 bytes the masks go inside it, right after the 40 fixed bytes: a
        // 52-byte header holds three masks and a 56-byte one holds four, and any mask written past
        // the declared size is cut off by the resize below.
        for (std::size_t i = 0; i < s.masks.size() && s.headerSize > 40; ++i)
            Put32(info, s.masks[i]);
        // Pads with zeros or truncates to the body size; sizes under 40, such as 16, cut the fixed
        // fields short, and sizes outside 12 to 124 keep a 40-byte body while the size field says
        // otherwise.
        info.resize(body, 0);
        // With exactly 40 bytes the masks follow the header, which is where the bit-fields form
        // keeps them.
        if (s.headerSize == 40)
            for (std::uint32_t m : s.masks)
                Put32(info, m);
    }
    // By default the pixels start just after the file header, the info header and the palette;
    // e.g. Paletted8 gives 14 + 40 + 24 = 78.
    std::uint32_t offset =
        s.pixelOffset.value_or(static_cast<std::uint32_t>(14 + info.size() + s.palette.size()));
    Bytes file{static_cast<std::uint8_t>(s.signature[0]), static_cast<std::uint8_t>(s.signature[1])};
    // The file-size field counts header, palette and pixels but not any gap added when pixelOffset
    // points further on.
    Put32(file, static_cast<std::uint32_t>(14 + info.size() + s.palette.size() + s.pixels.size()));
    Put32(file, 0);
    Put32(file, offset);
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), s.palette.begin(), s.palette.end());
    // An offset beyond the palette is reached by zero-filling the gap; an offset inside the
    // headers adds nothing, and the pixels simply follow the palette.
    file.resize(std::max<std::size_t>(file.size(), offset), 0);
    file.insert(file.end(), s.pixels.begin(), s.pixels.end());
    return file;
}

// Packs rows (in file order) of bitCount-bit values as a bitmap stores them:
// leftmost pixel in the high bits, multi-byte values little-endian, 24-bit
// values 0xRRGGBB as blue, green, red; each row padded with 0xEE to 4 bytes
// so a reader that copies padding shows it.
Bytes PackRows(int bitCount, const std::vector<std::vector<std::uint32_t>>& rows)
{
    Bytes out;
    for (const auto& row : rows) {
        Bytes r;
        if (bitCount < 8) {
            // The row takes whole bytes rounded up: 3 pixels at 4 bits give (12 + 7) / 8 = 2
            // bytes.
            r.assign((row.size() * bitCount + 7) / 8, 0);
            // The shift puts earlier pixels in higher bits: at 2 bits, pixel 0 shifts by 6 and
            // pixel 1 by 8 - 2 - 2 = 4.
            for (std::size_t x = 0; x < row.size(); ++x)
                r[x * bitCount / 8] |= row[x] << (8 - bitCount - x * bitCount % 8);
        } else {
            for (std::uint32_t v : row)
                for (int i = 0; i < bitCount / 8; ++i)
                    r.push_back((v >> (8 * i)) & 0xFF);
        }
        // E.g. 3 pixels at 24 bits make 9 bytes, padded with 3 bytes of 0xEE to 12.
        while (r.size() % 4)
            r.push_back(0xEE);
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

// Each entry is written as blue, green, red, plus a zero fourth byte for the 4-byte form; an
// entrySize of 3 gives the core header's 3-byte entries.
Bytes PaletteOf(const std::vector<std::uint32_t>& rgb, int entrySize = 4)
{
    Bytes p;
    for (std::uint32_t c : rgb) {
        p.push_back(c & 0xFF);
        p.push_back((c >> 8) & 0xFF);
        p.push_back((c >> 16) & 0xFF);
        if (entrySize == 4)
            p.push_back(0);
    }
    return p;
}

// The expected output for a picture given top row first as 0xRRGGBB.
PictureBytes Expected(const std::vector<std::vector<std::uint32_t>>& topDown)
{
    // The stride comes from the reader's own RowBytes24, applied to the first row's width, so all
    // rows must be the same length; width 3 gives 12.
    std::size_t stride = static_cast<std::size_t>(RowBytes24(topDown[0].size()));
    // Zero-initialised, so the decode's padding bytes must be zero too.
    PictureBytes out(stride * topDown.size(), 0);
    for (std::size_t r = 0; r < topDown.size(); ++r) {
        // Output rows are bottom-up: in a 2-row picture, the top row r = 0 lands at y = 1.
        std::size_t y = topDown.size() - 1 - r;
        for (std::size_t x = 0; x < topDown[r].size(); ++x) {
            std::uint32_t c = topDown[r][x];
            out[y * stride + x * 3] = c & 0xFF;
            out[y * stride + x * 3 + 1] = (c >> 8) & 0xFF;
            out[y * stride + x * 3 + 2] = (c >> 16) & 0xFF;
        }
    }
    return out;
}

template <class T> std::vector<T> Reversed(std::vector<T> v)
{
    // Turns a list of top-first rows into the file's bottom-up order, or the reverse.
    return {v.rbegin(), v.rend()};
}

BmpStatus StatusOf(const Bytes& file, Picture24* picture = nullptr, std::uint64_t cap = kMaxAddressableBytes)
{
    // A copy of exactly the file's size, so ASan sees any read past its end.
    Bytes exact(file);
    // A fresh Picture24 on each call, so the empty-after-failure check cannot be fooled by data
    // left in the caller's object.
    Picture24 p;
    BmpStatus s = TryDecodeBmp(exact.data(), exact.size(), p, cap);
    if (s != BmpStatus::Ok) {
        EXPECT_TRUE(p.Bits.empty() && p.Width == 0 && p.Height == 0) << "partial output after a failure";
    }
    if (picture)
        *picture = std::move(p);
    return s;
}

// What DecodeBmp raises, as "Class: text"; "" when it returns.
std::string Raised(const Bytes& file)
{
    // The final catch takes any other Exception, so an unexpected class shows up as "Exception:
    // ..." rather than leaving the function.
    try {
        DecodeBmp(file.data(), file.size());
        return "";
    } catch (const EReadError& e) {
        return "EReadError: " + e.Message();
    } catch (const EInvalidGraphic& e) {
        return "EInvalidGraphic: " + e.Message();
    } catch (const EOutOfMemory& e) {
        return "EOutOfMemory: " + e.Message();
    } catch (const Exception& e) {
        return "Exception: " + e.Message();
    }
}

const char* const ReadError = "EReadError: Stream read error";
const char* const NotValid = "EInvalidGraphic: Bitmap image is not valid";

// The colours of the test picture.
constexpr std::uint32_t Olive = 0x808000, Red = 0xFF0000, White = 0xFFFFFF, Black = 0x000000, Blue = 0x0000FF,
                        Lime = 0x00FF00;

// 3 x 2, top row first: 9 bytes of pixels per output row, so 3 of padding.
const std::vector<std::vector<std::uint32_t>> Picture = {{Olive, Red, White}, {Black, Blue, Lime}};
// The order fixes the palette indices used by PictureIndices: 0 is Black, 1 Olive, 2 Red, 3 White,
// 4 Blue and 5 Lime.
const std::vector<std::uint32_t> PictureColours = {Black, Olive, Red, White, Blue, Lime};

// The picture as palette indices (into PictureColours), top row first.
const std::vector<std::vector<std::uint32_t>> PictureIndices = {{1, 2, 3}, {0, 4, 5}};

// Applies f to every value and keeps the row shape; used to re-encode the picture's colours for
// other channel layouts.
std::vector<std::vector<std::uint32_t>> Map(const std::vector<std::vector<std::uint32_t>>& rows,
                                            std::uint32_t (*f)(std::uint32_t))
{
    auto out = rows;
    for (auto& r : out)
        for (auto& v : r)
            v = f(v);
    return out;
}

// With topDown set, the rows are written top first under a negative height; otherwise they are
// reversed into bottom-up order under a positive height.
Spec Truecolour24(bool topDown = false)
{
    Spec s;
    s.width = 3;
    s.height = topDown ? -2 : 2;
    s.bitCount = 24;
    s.pixels = PackRows(24, topDown ? Picture : Reversed(Picture));
    return s;
}

Spec Paletted8()
{
    Spec s;
    s.width = 3;
    s.height = 2;
    s.bitCount = 8;
    // Six colours used, so the table holds six 4-byte entries and only indices 0 to 5 are valid.
    s.colorsUsed = 6;
    s.palette = PaletteOf(PictureColours);
    s.pixels = PackRows(8, Reversed(PictureIndices));
    return s;
}

// RLE8 for the picture: the bottom row as an absolute run (padded to an
// even length), the top row as three runs of one.
Spec Rle8()
{
    Spec s = Paletted8();
    s.compression = 1;
    s.pixels = {0, 3, 0, 4, 5, 0, /* end of line */ 0, 0, 1, 1, 1, 2, 1, 3, /* end of bitmap */ 0, 1};
    return s;
}

// RLE4 for the picture: both rows as absolute runs of three nibbles.
Spec Rle4()
{
    Spec s = Paletted8();
    s.bitCount = 4;
    // Compression 2 is paired with a 4-bit count, while the six-entry palette of Paletted8 is
    // kept.
    s.compression = 2;
    s.pixels = {0, 3, 0x04, 0x50, /* end of line */ 0, 0, 0, 3, 0x12, 0x30, /* end of bitmap */ 0, 1};
    return s;
}

// The BMP Suite copy in tests/data.
std::string CorpusDir()
{
    // Empty when the variable is unset, so every corpus test first asserts CorpusFound.
    const char* dir = std::getenv("ZEN_CORPUS_DIR");
    return dir ? std::string(dir) + "/bmpsuite/" : std::string();
}

// A test that needs the suite fails without it rather than being skipped.
testing::AssertionResult CorpusFound()
{
    if (!std::getenv("ZEN_CORPUS_DIR"))
        return testing::AssertionFailure() << "ZEN_CORPUS_DIR not set (ctest sets it to tests/data)";
    if (!std::filesystem::is_directory(CorpusDir()))
        return testing::AssertionFailure() << "no BMP Suite in " << CorpusDir();
    return testing::AssertionSuccess();
}

Bytes CorpusFile(const std::string& name)
{
    return ReadWholeFile(CorpusDir() + name);
}

// An order-sensitive 64-bit hash over every byte, padding included, so the stored digests pin the
// padding as well as the pixels.
std::uint64_t Digest(const PictureBytes& b)
{
    std::uint64_t h = 0xcbf29ce484222325ull; // FNV-1a
    for (std::uint8_t c : b)
        h = (h ^ c) * 0x100000001b3ull;
    return h;
}

// Where two decodes first differ, for a readable failure.
std::string FirstDifference(const Picture24& a, const Picture24& b)
{
    if (a.Width != b.Width || a.Height != b.Height)
        return "size " + std::to_string(a.Width) + "x" + std::to_string(a.Height) + " vs " +
               std::to_string(b.Width) + "x" + std::to_string(b.Height);
    std::size_t stride = static_cast<std::size_t>(RowBytes24(a.Width));
    // Rows are counted from the bottom because Bits is stored bottom-up; e.g. at width 127 the
    // stride is 384, so index 400 is row 1, byte 16.
    for (std::size_t i = 0; i < a.Bits.size(); ++i)
        if (a.Bits[i] != b.Bits[i])
            return "row " + std::to_string(i / stride) + " (from the bottom), byte " +
                   std::to_string(i % stride);
    // Empty means equal size and equal bytes; callers compare the result with "", so a mismatch
    // prints where the decodes first differ.
    return "";
}

} // namespace

// ---- the platform's behaviours ---------------------------------------------

TEST(Bmp, ZeroBytesGiveAnEmptyPicture)
{
    // A null pointer with zero bytes is not an error: DecodeBmp must return a 0 x 0 picture with
    // no bits.
    Picture24 p = DecodeBmp(nullptr, 0);
    EXPECT_EQ(p.Width, 0);
    EXPECT_EQ(p.Height, 0);
    EXPECT_TRUE(p.Bits.empty());
}

TEST(Bmp, FilesShorterThanTheFileHeaderAreAReadError)
{
    Bytes whole = MakeBmp(Truecolour24());
    Bytes junk(13, 'x');
    // Every length from 1 to 13 is shorter than the 14-byte file header, so a real bitmap's prefix
    // and plain junk must both fail as a read error and never reach the signature check.
    for (std::size_t n = 1; n <= 13; ++n) {
        EXPECT_EQ(Raised(Bytes(whole.begin(), whole.begin() + n)), ReadError) << n << " bytes of a bitmap";
        EXPECT_EQ(Raised(Bytes(junk.begin(), junk.begin() + n)), ReadError) << n << " bytes of junk";
    }
}

TEST(Bmp, WithoutTheSignatureTheBitmapIsNotValid)
{
    // Each signature differs from "BM" by case, order or a NUL, and each must fail as NoSignature
    // although the rest of the file is valid.
    for (const char* sig : {"BA", "bm", "MB", "B\0", "\0M"}) {
        Spec s = Truecolour24();
        s.signature = sig;
        EXPECT_EQ(StatusOf(MakeBmp(s)), BmpStatus::NoSignature) << sig;
        EXPECT_EQ(Raised(MakeBmp(s)), NotValid) << sig;
    }
    // Fourteen zero bytes hold a whole file header, so the missing signature fails here, not the
    // length.
    EXPECT_EQ(Raised(Bytes(14, 0)), NotValid);
}

TEST(Bmp, EachStatusRaisesThePlatformsExceptionAndText)
{
    struct Case {
        BmpStatus status;
        const char* raised;
    } cases[] = {
        {BmpStatus::ShortHeader, ReadError},
        {BmpStatus::Truncated, ReadError},
        {BmpStatus::NoSignature, NotValid},
        {BmpStatus::BadHeaderSize, NotValid},
        {BmpStatus::BadDimensions, NotValid},
        {BmpStatus::BadPlanes, NotValid},
        {BmpStatus::BadBitCount, NotValid},
        {BmpStatus::BadCompression, NotValid},
        {BmpStatus::BadMasks, NotValid},
        {BmpStatus::BadPixelOffset, NotValid},
        {BmpStatus::BadPaletteIndex, NotValid},
        {BmpStatus::BadRle, NotValid},
        {BmpStatus::OutOfMemory, "EOutOfMemory: Out of memory"},
    };
    // RaiseBmpError is called with no file, so the mapping from status to class and text is tested
    // on its own; a status that raises nothing leaves raised empty and fails the case.
    for (const auto& c : cases) {
        std::string raised;
        try {
            RaiseBmpError(c.status);
        } catch (const EReadError& e) {
            raised = "EReadError: " + e.Message();
        } catch (const EInvalidGraphic& e) {
            raised = "EInvalidGraphic: " + e.Message();
        } catch (const EOutOfMemory& e) {
            raised = "EOutOfMemory: " + e.Message();
        }
        EXPECT_EQ(raised, c.raised) << "status " << static_cast<int>(c.status);
    }
    // Ok must raise nothing, so a caller can pass any status through RaiseBmpError.
    EXPECT_NO_THROW(RaiseBmpError(BmpStatus::Ok));
}

// Every cut of a file inside what its headers announce is a read error: the
// headers, the masks, the palette, the pixel rows and the RLE codes. Only the
// last row's padding may be missing.
TEST(Bmp, EveryCutInsideTheAnnouncedDataIsAReadError)
{
    Spec core = Paletted8();
    core.headerSize = 12;
    core.colorsUsed = 0;
    // A core header has no colours-used field, so its table is a full 256 three-byte entries; all
    // of them are present, so cuts inside the palette are tested as well.
    core.palette = PaletteOf(std::vector<std::uint32_t>(256, White), 3);
    Spec bitfields;
    bitfields.width = 3;
    bitfields.height = 2;
    bitfields.bitCount = 32;
    bitfields.compression = 3;
    bitfields.masks = {0xFF0000, 0xFF00, 0xFF};
    // 32-bit bit fields with masks after the 40-byte header, so cuts that fall inside the masks
    // are covered.
    bitfields.pixels = PackRows(32, Reversed(Picture));
    struct Case {
        const char* name;
        Spec spec;
        std::size_t tolerated; // trailing bytes that may be missing
    } cases[] = {
        {"24-bit", Truecolour24(), 3}, {"8-bit palette", Paletted8(), 1},
        {"OS/2 core 8-bit", core, 1},  {"32-bit bit fields", bitfields, 0},
        {"RLE8", Rle8(), 0},           {"RLE4", Rle4(), 0},
    };
    for (const auto& c : cases) {
        Bytes file = MakeBmp(c.spec);
        ASSERT_EQ(StatusOf(file), BmpStatus::Ok) << c.name;
        for (std::size_t n = 14; n < file.size(); ++n) {
            // Cuts at or past file.size() - tolerated lose only the last row's padding and must
            // still decode; e.g. 24-bit rows of 9 bytes carry 3 bytes of padding. Cuts start at
            // 14, so the signature is always present.
            BmpStatus expected = n >= file.size() - c.tolerated ? BmpStatus::Ok : BmpStatus::Truncated;
            EXPECT_EQ(StatusOf(Bytes(file.begin(), file.begin() + n)), expected) << c.name << " cut to " << n;
        }
        // One byte more than tolerated is cut, the shortest cut that must fail, and DecodeBmp must
        // raise the read error for it.
        EXPECT_EQ(Raised(Bytes(file.begin(), file.end() - c.tolerated - 1)), ReadError) << c.name;
    }
}

// ---- formats: one picture in every form that is read ------------------------

TEST(Bmp, EveryFormReadGivesThePictureWithOliveIntact)
{
    Spec topDown = Truecolour24(true);

    Spec rgb32;
    rgb32.width = 3;
    rgb32.height = 2;
    rgb32.bitCount = 32;
    // The fourth byte is not alpha here and must be ignored.
    rgb32.pixels = PackRows(32, Reversed(Map(Picture, [](std::uint32_t c) { return c | 0xA5000000u; })));

    // Bit fields with red in the low byte and blue in the high one.
    Spec bf32 = rgb32;
    bf32.compression = 3;
    bf32.masks = {0x000000FF, 0x0000FF00, 0x00FF0000};
    bf32.pixels = PackRows(32, Reversed(Map(Picture, [](std::uint32_t c) {
                               // Swaps red and blue to match the masks, which put red in the low
                               // byte: Olive 0x808000 is stored as 0x008080.
                               return ((c & 0xFF) << 16) | (c & 0xFF00) | (c >> 16);
                           })));
    // The same masks under headers of 124, 52 and 56 bytes, so they must be read from inside the
    // header rather than after its first 40 bytes.
    Spec bf32v5 = bf32;
    bf32v5.headerSize = 124;
    Spec bf32h52 = bf32;
    bf32h52.headerSize = 52;
    Spec bf32h56 = bf32;
    bf32h56.headerSize = 56;
    bf32h56.masks.push_back(0xFF000000); // an alpha mask, ignored

    Spec pal8 = Paletted8();
    Spec pal8top = pal8;
    pal8top.height = -2;
    // Top-down rows are the indices in top-first order, with a negative height.
    pal8top.pixels = PackRows(8, PictureIndices);
    Spec pal8v4 = pal8;
    pal8v4.headerSize = 108;
    Spec pal8all = pal8; // colours used 0: a full table of 256
    pal8all.colorsUsed = 0;
    pal8all.palette = PaletteOf(PictureColours);
    // Entries 6 to 255 are filled with 0x77 and never referenced, so the full table must be
    // skipped correctly to reach the pixels.
    pal8all.palette.resize(256 * 4, 0x77);

    Spec pal4 = pal8;
    pal4.bitCount = 4;
    // The same indices packed at 4 bits; the six-entry palette still covers them.
    pal4.pixels = PackRows(4, Reversed(PictureIndices));
    Spec pal2 = pal8;
    pal2.bitCount = 2;
    pal2.colorsUsed = 4;
    pal2.palette = PaletteOf({Olive, Red, White, Black});
    // With the palette Olive, Red, White, Black, the bottom row {3, 0, 1} reads Black, Olive, Red
    // and the top row {0, 1, 2} reads Olive, Red, White, which is pal2Picture.
    pal2.pixels = PackRows(2, {{3, 0, 1}, {0, 1, 2}});
    Spec pal1 = pal8;
    pal1.bitCount = 1;
    pal1.colorsUsed = 2;
    pal1.palette = PaletteOf({White, Olive});
    // The bottom row {1, 0, 1} reads Olive, White, Olive and the top row {0, 1, 0} reads White,
    // Olive, White.
    pal1.pixels = PackRows(1, {{1, 0, 1}, {0, 1, 0}});

    Spec core8 = pal8;
    core8.headerSize = 12;
    core8.colorsUsed = 0;
    core8.palette = PaletteOf(PictureColours, 3);
    // A core header with the full 256 three-byte entries, padded with 0x77 beyond the six used.
    core8.palette.resize(256 * 3, 0x77);
    Spec core24 = Truecolour24();
    // A 24-bit picture under the core header: no palette, and 16-bit dimensions.
    core24.headerSize = 12;

    const auto pal2Picture =
        std::vector<std::vector<std::uint32_t>>{{Olive, Red, White}, {Black, Olive, Red}};
    const auto pal1Picture =
        std::vector<std::vector<std::uint32_t>>{{White, Olive, White}, {Olive, White, Olive}};

    struct Case {
        const char* name;
        Spec spec;
        std::vector<std::vector<std::uint32_t>> picture;
    } cases[] = {
        {"24-bit bottom-up", Truecolour24(), Picture},
        {"24-bit top-down", topDown, Picture},
        {"24-bit OS/2 core", core24, Picture},
        {"32-bit, fourth byte set", rgb32, Picture},
        {"32-bit bit fields, 40-byte header", bf32, Picture},
        {"32-bit bit fields, 52-byte header", bf32h52, Picture},
        {"32-bit bit fields, 56-byte header", bf32h56, Picture},
        {"32-bit bit fields, 124-byte header", bf32v5, Picture},
        {"8-bit palette", pal8, Picture},
        {"8-bit palette top-down", pal8top, Picture},
        {"8-bit palette, 108-byte header", pal8v4, Picture},
        {"8-bit palette of 256 (colours used 0)", pal8all, Picture},
        {"8-bit OS/2 core palette", core8, Picture},
        {"4-bit palette", pal4, Picture},
        {"2-bit palette", pal2, pal2Picture},
        {"1-bit palette", pal1, pal1Picture},
        {"RLE8", Rle8(), Picture},
        {"RLE4", Rle4(), Picture},
    };
    // Every form must give the same 3 x 2 picture, compared byte for byte with zero padding
    // included.
    for (const auto& c : cases) {
        Picture24 p;
        ASSERT_EQ(StatusOf(MakeBmp(c.spec), &p), BmpStatus::Ok) << c.name;
        EXPECT_EQ(p.Width, 3) << c.name;
        EXPECT_EQ(p.Height, 2) << c.name;
        EXPECT_EQ(p.Bits, Expected(c.picture)) << c.name;
    }
}

TEST(Bmp, RowsAreBottomUpAndPaddedWithZeros)
{
    for (int width = 1; width <= 5; ++width) {
        std::vector<std::vector<std::uint32_t>> top(2, std::vector<std::uint32_t>(width));
        for (int x = 0; x < width; ++x) {
            // Each pixel differs by column and row; e.g. the bottom row's first pixel is 0x102031,
            // and the top row's is 0x010203.
            top[0][x] = 0x010203u * (x + 1);     // top row
            top[1][x] = 0x102030u * (x + 1) + 1; // bottom row
        }
        Spec s;
        s.width = width;
        s.height = 2;
        s.pixels = PackRows(24, Reversed(top)); // source padding is 0xEE
        Picture24 p;
        ASSERT_EQ(StatusOf(MakeBmp(s), &p), BmpStatus::Ok) << "width " << width;
        // The output stride rounds 3 x width up to a multiple of 4: width 1 gives 4, and width 4
        // gives 12.
        std::size_t stride = (width * 3 + 3) / 4 * 4;
        ASSERT_EQ(p.Bits.size(), stride * 2) << "width " << width;
        // First row in memory is the bottom row: its first pixel is blue 0x31, green 0x20, red 0x10.
        EXPECT_EQ(p.Bits[0], 0x31) << "width " << width;
        EXPECT_EQ(p.Bits[2], 0x10) << "width " << width;
        // Offset stride is the top row's first byte, blue 0x03 from 0x010203.
        EXPECT_EQ(p.Bits[stride], 0x03) << "width " << width;
        // The source padding is 0xEE, so a zero here shows the decoder writes its own padding
        // rather than copying the file's.
        for (std::size_t i = width * 3; i < stride; ++i) {
            EXPECT_EQ(p.Bits[i], 0) << "width " << width << " padding byte " << i;
            EXPECT_EQ(p.Bits[stride + i], 0) << "width " << width << " padding byte " << i;
        }
    }
}

TEST(Bmp, RowBytesRoundUpToFourWithoutWrapping)
{
    struct Case {
        std::uint64_t width, bytes;
    } cases[] = {{0, 0}, {1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {127, 384}, {0x7FFFFFFF, 6442450944ull}};
    // The last case needs 64 bits: 0x7FFFFFFF x 3 = 6442450941, rounded up to 6442450944.
    for (const auto& c : cases)
        EXPECT_EQ(RowBytes24(c.width), c.bytes) << "width " << c.width;
}

TEST(Bmp, SixteenBitChannelsScaleToTheFullRange)
{
    struct Case {
        const char* name;
        std::vector<std::uint32_t> masks; // empty: the default 5-5-5
        std::uint32_t pixel;
        std::uint32_t rgb;
    } cases[] = {
        {"5-5-5 white", {}, 0x7FFF, 0xFFFFFF},
        {"5-5-5 top bit unused", {}, 0xFFFF, 0xFFFFFF},
        {"5-5-5 black", {}, 0x0000, 0x000000},
        {"5-5-5 red 16, green 16", {}, (16 << 10) | (16 << 5), 0x848400},
        {"5-5-5 blue 1", {}, 0x0001, 0x000008},
        {"5-6-5 white", {0xF800, 0x07E0, 0x001F}, 0xFFFF, 0xFFFFFF},
        {"5-6-5 green 32", {0xF800, 0x07E0, 0x001F}, 32 << 5, 0x008200},
        {"5-5-5 bit fields", {0x7C00, 0x03E0, 0x001F}, 0x7C00, 0xFF0000},
        {"4-4-4 blue high", {0x000F, 0x00F0, 0x0F00}, 0x0F0F, 0xFF00FF},
        {"1-bit channels", {0x0001, 0x0002, 0x0004}, 0x0005, 0xFF00FF},
    };
    // Compression 0 uses the default 5-5-5 layout with bit 15 unused, and compression 3 uses the
    // given masks. Each channel must stretch to the full 8-bit range: 5-bit 16 gives 0x84, 5-bit 1
    // gives 0x08, 6-bit 32 gives 0x82, and a set 1-bit channel gives 0xFF.
    for (const auto& c : cases) {
        Spec s;
        s.width = 1;
        s.height = 1;
        s.bitCount = 16;
        s.compression = c.masks.empty() ? 0 : 3;
        s.masks = c.masks;
        s.pixels = PackRows(16, {{c.pixel}});
        Picture24 p;
        ASSERT_EQ(StatusOf(MakeBmp(s), &p), BmpStatus::Ok) << c.name;
        EXPECT_EQ(p.Bits, Expected({{c.rgb}})) << c.name;
    }
}

TEST(Bmp, WideThirtyTwoBitChannelsNarrowToEightBits)
{
    struct Case {
        const char* name;
        std::vector<std::uint32_t> masks;
        std::uint32_t pixel;
        std::uint32_t rgb;
    } cases[] = {
        {"10-10-10 full", {0x3FF00000, 0x000FFC00, 0x000003FF}, 0x3FFFFFFF, 0xFFFFFF},
        {"10-10-10 half", {0x3FF00000, 0x000FFC00, 0x000003FF}, 0x20000000, 0x800000},
        {"11-11-10 all bits", {0xFFE00000, 0x001FFC00, 0x000003FF}, 0xFFFFFFFF, 0xFFFFFF},
        {"8-8-8 in the high bytes", {0xFF000000, 0x00FF0000, 0x0000FF00}, 0x80800000, 0x808000},
    };
    // Channels wider than 8 bits keep their top 8: the 10-bit value 0x200 gives 0x80. The last
    // case shows 8-bit channels that sit in the high bytes shifting down.
    for (const auto& c : cases) {
        Spec s;
        s.width = 1;
        s.height = 1;
        s.bitCount = 32;
        s.compression = 3;
        s.masks = c.masks;
        s.pixels = PackRows(32, {{c.pixel}});
        Picture24 p;
        ASSERT_EQ(StatusOf(MakeBmp(s), &p), BmpStatus::Ok) << c.name;
        EXPECT_EQ(p.Bits, Expected({{c.rgb}})) << c.name;
    }
}

// ---- palettes --------------------------------------------------------------

TEST(Bmp, PaletteSizesAreBoundedByTheFileAndThePixelOffset)
{
    // A pixel naming an entry past the table is refused rather than guessed.
    Spec past = Paletted8();
    // Index 6 is one past the six-entry table.
    past.pixels = PackRows(8, {{0, 1, 6}, {1, 2, 3}});

    // Colours used beyond 256 with every entry present: the first 256 serve.
    Spec oversize = Paletted8();
    oversize.colorsUsed = 300;
    oversize.palette = PaletteOf(PictureColours);
    oversize.palette.resize(300 * 4, 0x55);

    // Colours used announcing more entries than the file holds.
    Spec absurd = Paletted8();
    // A table of 0x12345678 entries cannot fit in the file, so reading it runs out and the case
    // expects Truncated rather than a size refusal.
    absurd.colorsUsed = 0x12345678;

    // A core header's table cut short by the pixel offset: six entries only.
    Spec shortCore = Paletted8();
    shortCore.headerSize = 12;
    shortCore.colorsUsed = 0;
    shortCore.palette = PaletteOf(PictureColours, 3);
    // The core table has six 3-byte entries, so the default pixel offset, 14 + 12 + 18 = 44, is
    // what bounds it; index 6 then lies past the table.
    Spec shortCorePast = shortCore;
    shortCorePast.pixels = PackRows(8, {{0, 1, 6}, {1, 2, 3}});

    // A Windows header whose table of 256 is cut to 6 by the pixel offset.
    Spec cutByOffset = Paletted8();
    cutByOffset.colorsUsed = 0;
    // With colours used 0, an 8-bit table would hold 256 entries (1024 bytes), but the default
    // pixel offset after six entries must bound it to six.
    cutByOffset.pixels.resize(2000, 0); // keep the file long enough for a full table

    // The pixel offset pointing inside the headers.
    Spec inside = Paletted8();
    // The info header ends at 14 + 40 = 54, so offset 53 points inside it.
    inside.pixelOffset = 53;
    Spec zero = Paletted8();
    zero.pixelOffset = 0;

    struct Case {
        const char* name;
        Spec spec;
        BmpStatus status;
    } cases[] = {
        {"index past the table", past, BmpStatus::BadPaletteIndex},
        {"300 colours present", oversize, BmpStatus::Ok},
        {"colours used beyond the file", absurd, BmpStatus::Truncated},
        {"core table cut by the offset", shortCore, BmpStatus::Ok},
        {"core table cut, index past it", shortCorePast, BmpStatus::BadPaletteIndex},
        {"Windows table cut by the offset", cutByOffset, BmpStatus::Ok},
        {"pixels inside the header", inside, BmpStatus::BadPixelOffset},
        {"pixel offset 0", zero, BmpStatus::BadPixelOffset},
    };
    // Every accepted case must decode to the same picture, so bounding a table never shifts where
    // the pixels start.
    for (const auto& c : cases) {
        Picture24 p;
        EXPECT_EQ(StatusOf(MakeBmp(c.spec), &p), c.status) << c.name;
        if (c.status == BmpStatus::Ok) {
            EXPECT_EQ(p.Bits, Expected(Picture)) << c.name;
        }
    }
}

// ---- headers the reader refuses ---------------------------------------------

TEST(Bmp, HeadersOutsideWhatIsReadAreRefused)
{
    // Each case starts from the valid 24-bit picture, so only the changed field can be at fault.
    auto with = [](auto change) {
        Spec s = Truecolour24();
        change(s);
        return s;
    };
    struct Case {
        const char* name;
        Spec spec;
        BmpStatus status;
    } cases[] = {
        {"header size 0", with([](Spec& s) { s.headerSize = 0; }), BmpStatus::BadHeaderSize},
        {"header size 16 (OS/2 2.x)", with([](Spec& s) { s.headerSize = 16; }), BmpStatus::BadHeaderSize},
        {"header size 64 (OS/2 2.x)", with([](Spec& s) { s.headerSize = 64; }), BmpStatus::BadHeaderSize},
        {"header size 66", with([](Spec& s) { s.headerSize = 66; }), BmpStatus::BadHeaderSize},
        {"header size 2^32-1", with([](Spec& s) { s.headerSize = 0xFFFFFFFF; }), BmpStatus::BadHeaderSize},
        {"planes 0", with([](Spec& s) { s.planes = 0; }), BmpStatus::BadPlanes},
        {"planes 2", with([](Spec& s) { s.planes = 2; }), BmpStatus::BadPlanes},
        {"width 0", with([](Spec& s) { s.width = 0; }), BmpStatus::BadDimensions},
        {"width -3", with([](Spec& s) { s.width = -3; }), BmpStatus::BadDimensions},
        {"height 0", with([](Spec& s) { s.height = 0; }), BmpStatus::BadDimensions},
        {"bit count 0", with([](Spec& s) { s.bitCount = 0; }), BmpStatus::BadBitCount},
        {"bit count 3", with([](Spec& s) { s.bitCount = 3; }), BmpStatus::BadBitCount},
        {"bit count 48", with([](Spec& s) { s.bitCount = 48; }), BmpStatus::BadBitCount},
        {"bit count 64", with([](Spec& s) { s.bitCount = 64; }), BmpStatus::BadBitCount},
        {"bit count 30000", with([](Spec& s) { s.bitCount = 30000; }), BmpStatus::BadBitCount},
        {"core header, 32 bits", with([](Spec& s) { s.headerSize = 12, s.bitCount = 32; }),
         BmpStatus::BadBitCount},
        {"JPEG inside", with([](Spec& s) { s.compression = 4, s.bitCount = 0; }), BmpStatus::BadCompression},
        {"PNG inside", with([](Spec& s) { s.compression = 5, s.bitCount = 0; }), BmpStatus::BadCompression},
        {"alpha bit fields", with([](Spec& s) { s.compression = 6, s.bitCount = 32; }),
         BmpStatus::BadCompression},
        {"compression 0x10000", with([](Spec& s) { s.compression = 0x10000; }), BmpStatus::BadCompression},
        {"RLE8 at 24 bits", with([](Spec& s) { s.compression = 1; }), BmpStatus::BadBitCount},
        {"RLE4 at 8 bits", with([](Spec& s) { s.compression = 2, s.bitCount = 8; }), BmpStatus::BadBitCount},
        {"bit fields at 24 bits", with([](Spec& s) {
             // Masks at 24 bits are refused for their bit count before the masks themselves are
             // judged.
             s.compression = 3, s.masks = {0xFF0000, 0xFF00, 0xFF};
         }),
         BmpStatus::BadBitCount},
        {"RLE8 top-down", with([](Spec& s) { s = Rle8(), s.height = -2; }), BmpStatus::BadRle},
    };
    // Whatever the status, every refusal here must raise the invalid-graphic text. The JPEG and
    // PNG cases pair compressions 4 and 5 with bit count 0 so that the compression is what fails.
    // An RLE8 stream under a negative height must fail as BadRle.
    for (const auto& c : cases) {
        EXPECT_EQ(StatusOf(MakeBmp(c.spec)), c.status) << c.name;
        EXPECT_EQ(Raised(MakeBmp(c.spec)), NotValid) << c.name;
    }
}

TEST(Bmp, BitFieldMasksMustBeWholeSeparateRunsInsideThePixel)
{
    struct Case {
        const char* name;
        std::uint16_t bitCount;
        std::vector<std::uint32_t> masks;
        BmpStatus status;
    } cases[] = {
        {"no blue bits", 16, {0xFF00, 0x00FF, 0x0000}, BmpStatus::BadMasks},
        {"red and green overlap", 16, {0xF800, 0x0FE0, 0x001F}, BmpStatus::BadMasks},
        {"gap in green", 16, {0xF800, 0x05E0, 0x001F}, BmpStatus::BadMasks},
        {"red past 16 bits", 16, {0x1F800, 0x07E0, 0x001F}, BmpStatus::BadMasks},
        {"all zero", 32, {0, 0, 0}, BmpStatus::BadMasks},
        {"32-bit full-width red", 32, {0xFFFFFFFF, 0, 0}, BmpStatus::BadMasks},
        {"2-3-1", 16, {0x0030, 0x000E, 0x0001}, BmpStatus::Ok},
        {"7-18-7", 32, {0xFE000000, 0x01FFFF80, 0x0000007F}, BmpStatus::Ok},
    };
    // Masks must each be non-zero, must not overlap, must be one unbroken run and must fit inside
    // bitCount bits: 0x05E0 has a gap, and 0x1F800 reaches bit 16 of a 16-bit pixel. The 2-3-1 and
    // 7-18-7 cases show that uneven widths pass.
    for (const auto& c : cases) {
        Spec s;
        s.width = 1;
        s.height = 1;
        s.bitCount = c.bitCount;
        s.compression = 3;
        s.masks = c.masks;
        s.pixels = PackRows(c.bitCount, {{0}});
        EXPECT_EQ(StatusOf(MakeBmp(s)), c.status) << c.name;
    }
}

// Sizes are checked in 64 bits before anything is allocated or read: none of
// these files holds its pixels, so a size that wrapped would show as a
// different failure.
TEST(Bmp, AbsurdSizesAreRefusedBeforeAllocating)
{
    struct Case {
        const char* name;
        std::int32_t width, height;
        std::uint16_t bitCount;
    } cases[] = {
        {"2^31-1 square", 0x7FFFFFFF, 0x7FFFFFFF, 24},
        {"wraps to 0 in 32 bits", 0x40000000, 16, 24},
        {"one row wider than the cap", 0x2AAAAAAB, 1, 1},
        {"height -2^31", 1, static_cast<std::int32_t>(0x80000000u), 24},
        {"3000000 x 2000000", 3000000, 2000000, 24},
        {"RLE8 of 50000 x 50000", 50000, 50000, 8},
    };
    for (const auto& c : cases) {
        Spec s;
        s.width = c.width;
        s.height = c.height;
        s.bitCount = c.bitCount;
        // Paletted cases get a two-entry table so the palette does not fail first, and the 8-bit
        // case becomes RLE8 holding only an end-of-bitmap code.
        if (c.bitCount <= 8)
            s.palette = PaletteOf({Black, White});
        if (c.bitCount == 8)
            s.compression = 1, s.pixels = {0, 1};
        EXPECT_EQ(StatusOf(MakeBmp(s)), BmpStatus::BadDimensions) << c.name;
    }
    // The caller's limit is inclusive: a 2 x 2 picture needs 16 bytes. Beyond
    // it the picture is too large for memory, not invalid.
    Spec small;
    small.width = 2;
    small.height = 2;
    small.pixels = PackRows(24, {{0, 0}, {0, 0}});
    EXPECT_EQ(StatusOf(MakeBmp(small), nullptr, 16), BmpStatus::Ok);
    EXPECT_EQ(StatusOf(MakeBmp(small), nullptr, 15), BmpStatus::OutOfMemory);
}

TEST(Bmp, PicturesBeyondTheProgramsLimitAreOutOfMemory)
{
    // Small files that would decode to hundreds of megabytes: the program's
    // loads refuse them with "Out of memory" before allocating. Only the
    // headers are written: the size is judged before the pixels are read.
    struct Case {
        const char* name;
        std::int32_t width, height;
        std::uint16_t bitCount;
        std::uint32_t compression;
    } cases[] = {
        {"1-bit 90000000 x 2, rows wider than 2^31 bits", 90000000, 2, 1, 0},
        {"RLE8 20000 x 20000", 20000, 20000, 8, 1},
        {"24-bit 9459 x 9459, one row over the limit", 9459, 9459, 24, 0},
    };
    for (const auto& c : cases) {
        Spec s;
        s.width = c.width;
        s.height = c.height;
        s.bitCount = c.bitCount;
        s.compression = c.compression;
        if (c.bitCount <= 8)
            s.palette = PaletteOf({Black, White});
        if (c.compression == 1)
            s.pixels = {0, 1};
        const Bytes file = MakeBmp(s);
        // Passing kMaxPictureBytes as the cap, TryDecodeBmp must answer OutOfMemory, and
        // DecodeBmp, given no cap, must refuse the same file with EOutOfMemory carrying
        // SOutOfMemory.
        EXPECT_EQ(StatusOf(file, nullptr, kMaxPictureBytes), BmpStatus::OutOfMemory) << c.name;
        try {
            DecodeBmp(file.data(), file.size());
            // Reaching this line means the file decoded, which fails the case; an exception of
            // another class leaves the loop and fails the test.
            ADD_FAILURE() << c.name << ": decoded";
        } catch (const EOutOfMemory& e) {
            EXPECT_EQ(e.Message(), SOutOfMemory) << c.name;
        }
    }
    // 9458 x 9458 is just within: judged by size alone it goes on to the
    // pixels, which this file does not hold.
    Spec within;
    within.width = within.height = 9458;
    // 9458 rows of 28376 bytes need 268380208 bytes, which passes the size check; the headers-only
    // file then runs out of pixels, so Truncated rather than OutOfMemory marks it as within the
    // limit.
    EXPECT_EQ(StatusOf(MakeBmp(within), nullptr, kMaxPictureBytes), BmpStatus::Truncated);
}

// ---- RLE -------------------------------------------------------------------

TEST(Bmp, RleCodesStayInsideThePicture)
{
    // 4 x 2, 8-bit; palette: 0 black, 1 olive, 2 red, 3 white.
    const std::vector<std::uint32_t> colours = {Black, Olive, Red, White};
    struct Case {
        const char* name;
        std::uint32_t compression;
        Bytes codes;
        BmpStatus status;
        std::vector<std::vector<std::uint32_t>> picture; // top row first, when read
    } cases[] = {
        {"runs and end of line",
         1,
         {4, 1, 0, 0, 2, 2, 2, 3, 0, 1},
         BmpStatus::Ok,
         {{Red, Red, White, White}, {Olive, Olive, Olive, Olive}}},
        {"absolute of 3, padding skipped",
         1,
         {0, 3, 1, 2, 3, 0, 1, 3, 0, 1},
         BmpStatus::Ok,
         {{Black, Black, Black, Black}, {Olive, Red, White, White}}},
        {"delta skips, stays black",
         1,
         {0, 2, 1, 1, 1, 3, 0, 1},
         BmpStatus::Ok,
         {{Black, White, Black, Black}, {Black, Black, Black, Black}}},
        {"early end of bitmap",
         1,
         {1, 2, 0, 1},
         BmpStatus::Ok,
         {{Black, Black, Black, Black}, {Red, Black, Black, Black}}},
        {"every row ended, no end marker",
         1,
         {4, 1, 0, 0, 4, 2, 0, 0},
         BmpStatus::Ok,
         {{Red, Red, Red, Red}, {Olive, Olive, Olive, Olive}}},
        {"RLE4 run alternates nibbles",
         2,
         {4, 0x13, 0, 0, 0, 3, 0x12, 0x30, 0, 1},
         BmpStatus::Ok,
         {{Olive, Red, White, Black}, {Olive, White, Olive, White}}},
        {"run past the row end", 1, {5, 1, 0, 1}, BmpStatus::BadRle, {}},
        {"absolute past the row end", 1, {2, 1, 0, 3, 1, 1, 1, 0, 0, 1}, BmpStatus::BadRle, {}},
        {"delta past the right edge", 1, {0, 2, 5, 0, 0, 1}, BmpStatus::BadRle, {}},
        {"delta past the top", 1, {0, 2, 0, 3, 0, 1}, BmpStatus::BadRle, {}},
        {"end of line past the top", 1, {0, 0, 0, 0, 0, 0, 0, 1}, BmpStatus::BadRle, {}},
        {"run after the last row", 1, {0, 0, 0, 0, 1, 1, 0, 1}, BmpStatus::BadRle, {}},
        {"index past the table", 1, {1, 4, 0, 1}, BmpStatus::BadPaletteIndex, {}},
        {"RLE4 run past the row end", 2, {5, 0x11, 0, 1}, BmpStatus::BadRle, {}},
        {"no end marker, rows left", 1, {4, 1}, BmpStatus::Truncated, {}},
        {"absolute cut short", 1, {0, 4, 1, 1}, BmpStatus::Truncated, {}},
        {"delta cut short", 1, {0, 2, 1}, BmpStatus::Truncated, {}},
    };
    // Pixels that no code writes stay black, and index 4 is past the four-entry table. E.g. in
    // "delta skips", 0,2,1,1 moves right 1 and up 1 to the top row's second pixel, then 1,3 writes
    // one White and 0,1 ends the bitmap, which gives the top row Black, White, Black, Black.
    for (const auto& c : cases) {
        Spec s;
        s.width = 4;
        s.height = 2;
        s.bitCount = c.compression == 1 ? 8 : 4;
        s.compression = c.compression;
        s.colorsUsed = 4;
        s.palette = PaletteOf(colours);
        s.pixels = c.codes;
        Picture24 p;
        EXPECT_EQ(StatusOf(MakeBmp(s), &p), c.status) << c.name;
        if (c.status == BmpStatus::Ok) {
            EXPECT_EQ(p.Bits, Expected(c.picture)) << c.name;
        }
    }
}

// Every byte of small valid files set to a handful of values: whatever the
// result, the decoder returns cleanly and reads nothing outside the file.
TEST(Bmp, DamagedBytesNeverCrash)
{
    Spec bf = Truecolour24();
    bf.bitCount = 16;
    bf.compression = 3;
    bf.masks = {0xF800, 0x07E0, 0x001F};
    bf.pixels = PackRows(16, {{1, 2, 3}, {4, 5, 6}});
    // A 16-bit bit-fields file is added, so damaged masks are tried too.
    for (const Spec& spec : {Truecolour24(), Paletted8(), Rle8(), Rle4(), bf}) {
        Bytes file = MakeBmp(spec);
        // Each byte takes six values, one of them its own value with the top bit flipped. The
        // status is ignored, so only a crash, a read outside the exact-size copy, or output left
        // after a failure fails the test.
        for (std::size_t i = 0; i < file.size(); ++i)
            for (std::uint8_t v : {0x00, 0x01, 0x7F, 0x80, 0xFF, static_cast<int>(file[i] ^ 0x80)}) {
                Bytes damaged = file;
                damaged[i] = v;
                // A damaged height can make a legal, huge all-black RLE picture.
                StatusOf(damaged, nullptr, 1 << 20);
            }
    }
}

// ---- the BMP Suite -----------------------------------------------------------

// Each distinct picture of g/, by a digest of its decoded bits. The digests
// were taken from decodes that match the suite's reference renderings
// (html/*.png; pal8nonsquare-e.png, the unstretched one) byte for byte.
TEST(BmpSuite, GoodFilesDecodeToTheirReferencePictures)
{
    ASSERT_TRUE(CorpusFound());
    struct Case {
        const char* file;
        const char* sameAs; // another g/ file that shows the same picture, or nullptr
        std::int32_t width, height;
        std::uint64_t digest;
    } cases[] = {
        {"g/rgb24.bmp", nullptr, 127, 64, 0x67f35c4a062d8bcf},
        {"g/rgb24pal.bmp", "g/rgb24.bmp", 127, 64, 0},
        {"g/rgb32.bmp", "g/rgb24.bmp", 127, 64, 0},
        {"g/rgb32bf.bmp", "g/rgb24.bmp", 127, 64, 0},
        {"g/rgb32bfdef.bmp", "g/rgb24.bmp", 127, 64, 0},
        {"g/rgb16.bmp", nullptr, 127, 64, 0xe938a56df263ae7a},
        {"g/rgb16bfdef.bmp", "g/rgb16.bmp", 127, 64, 0},
        {"g/rgb16-565.bmp", nullptr, 127, 64, 0xfa82016ee7b44d26},
        {"g/rgb16-565pal.bmp", "g/rgb16-565.bmp", 127, 64, 0},
        {"g/pal8.bmp", nullptr, 127, 64, 0xb2567f6f61bdb856},
        {"g/pal8-0.bmp", "g/pal8.bmp", 127, 64, 0},
        {"g/pal8os2.bmp", "g/pal8.bmp", 127, 64, 0},
        {"g/pal8rle.bmp", "g/pal8.bmp", 127, 64, 0},
        {"g/pal8topdown.bmp", "g/pal8.bmp", 127, 64, 0},
        {"g/pal8v4.bmp", "g/pal8.bmp", 127, 64, 0},
        {"g/pal8v5.bmp", "g/pal8.bmp", 127, 64, 0},
        {"g/pal8gs.bmp", nullptr, 127, 64, 0x0fde65b33eb03f1d},
        {"g/pal8nonsquare.bmp", nullptr, 127, 32, 0x93657a29314c8262},
        {"g/pal8w124.bmp", nullptr, 124, 61, 0x81a57dbe93724ac5},
        {"g/pal8w125.bmp", nullptr, 125, 62, 0x001067b12c5b09d3},
        {"g/pal8w126.bmp", nullptr, 126, 63, 0x087331e9aa344449},
        {"g/pal4.bmp", nullptr, 127, 64, 0xe6cc0128d29f5719},
        {"g/pal4rle.bmp", "g/pal4.bmp", 127, 64, 0},
        {"g/pal4gs.bmp", nullptr, 127, 64, 0x6d0c457d051c5ad4},
        {"g/pal1.bmp", nullptr, 127, 64, 0xa5874a0d22ba81d3},
        {"g/pal1wb.bmp", "g/pal1.bmp", 127, 64, 0},
        {"g/pal1bg.bmp", nullptr, 127, 64, 0x4f57b5c3d21bed69},
    };
    for (const auto& c : cases) {
        Picture24 p;
        ASSERT_EQ(StatusOf(CorpusFile(c.file), &p), BmpStatus::Ok) << c.file;
        EXPECT_EQ(p.Width, c.width) << c.file;
        EXPECT_EQ(p.Height, c.height) << c.file;
        // A file with sameAs is compared byte for byte with that file's decode, so its digest
        // field of 0 is not used.
        if (c.sameAs) {
            Picture24 ref;
            ASSERT_EQ(StatusOf(CorpusFile(c.sameAs), &ref), BmpStatus::Ok) << c.sameAs;
            EXPECT_EQ(FirstDifference(p, ref), "") << c.file << " against " << c.sameAs;
        } else {
            // On a mismatch the actual digest is printed in hex beside the failure.
            EXPECT_EQ(Digest(p.Bits), c.digest) << c.file << " digest 0x" << std::hex << Digest(p.Bits);
        }
    }
}

// Each q/ file is read or refused; those read that show a g/ picture show it
// exactly.
TEST(BmpSuite, QuestionableFilesAreReadOrRefusedCleanly)
{
    ASSERT_TRUE(CorpusFound());
    using S = BmpStatus;
    struct Case {
        const char* file;
        BmpStatus status;
        const char* sameAs;
    } cases[] = {
        {"q/pal1huffmsb.bmp", S::BadHeaderSize, nullptr},
        {"q/pal1p1.bmp", S::Ok, nullptr},
        {"q/pal2.bmp", S::Ok, nullptr},
        {"q/pal2color.bmp", S::Ok, nullptr},
        {"q/pal4rlecut.bmp", S::Ok, nullptr},
        {"q/pal4rletrns.bmp", S::Ok, nullptr},
        {"q/pal8offs.bmp", S::Ok, "g/pal8.bmp"},
        {"q/pal8os2-hs.bmp", S::Ok, "g/pal8.bmp"},
        {"q/pal8os2-sz.bmp", S::Ok, "g/pal8.bmp"},
        {"q/pal8os2sp.bmp", S::Ok, "g/pal8.bmp"},
        {"q/pal8os2v2-16.bmp", S::BadHeaderSize, nullptr},
        {"q/pal8os2v2-40sz.bmp", S::Ok, "g/pal8.bmp"},
        {"q/pal8os2v2-sz.bmp", S::BadHeaderSize, nullptr},
        {"q/pal8os2v2.bmp", S::BadHeaderSize, nullptr},
        {"q/pal8oversizepal.bmp", S::Ok, "g/pal8.bmp"},
        {"q/pal8rlecut.bmp", S::Ok, nullptr},
        {"q/pal8rletrns.bmp", S::Ok, nullptr},
        {"q/rgb16-231.bmp", S::Ok, nullptr},
        {"q/rgb16-3103.bmp", S::Ok, nullptr},
        {"q/rgb16faketrns.bmp", S::Ok, "g/rgb16.bmp"},
        {"q/rgb24jpeg.bmp", S::BadCompression, nullptr},
        {"q/rgb24largepal.bmp", S::Ok, "g/rgb24.bmp"},
        {"q/rgb24lprof.bmp", S::Ok, "g/rgb24.bmp"},
        {"q/rgb24png.bmp", S::BadCompression, nullptr},
        {"q/rgb24prof.bmp", S::Ok, "g/rgb24.bmp"},
        {"q/rgb24prof2.bmp", S::Ok, nullptr},
        {"q/rgb24rle24.bmp", S::BadHeaderSize, nullptr},
        {"q/rgb32-111110.bmp", S::Ok, nullptr},
        {"q/rgb32-7187.bmp", S::Ok, nullptr},
        {"q/rgb32-xbgr.bmp", S::Ok, "g/rgb24.bmp"},
        {"q/rgb32fakealpha.bmp", S::Ok, "g/rgb24.bmp"},
        {"q/rgb32h52.bmp", S::Ok, "g/rgb24.bmp"},
        {"q/rgba16-1924.bmp", S::Ok, nullptr},
        {"q/rgba16-4444.bmp", S::Ok, nullptr},
        {"q/rgba16-5551.bmp", S::Ok, nullptr},
        {"q/rgba32-1.bmp", S::Ok, nullptr},
        {"q/rgba32-1010102.bmp", S::Ok, nullptr},
        {"q/rgba32-2.bmp", S::Ok, "q/rgba32-1.bmp"},
        {"q/rgba32-61754.bmp", S::Ok, nullptr},
        {"q/rgba32-81284.bmp", S::Ok, nullptr},
        {"q/rgba32abf.bmp", S::BadCompression, nullptr},
        {"q/rgba32h56.bmp", S::Ok, "q/rgba32-1.bmp"},
        {"q/rgba64.bmp", S::BadBitCount, nullptr},
    };
    for (const auto& c : cases) {
        Picture24 p;
        EXPECT_EQ(StatusOf(CorpusFile(c.file), &p), c.status) << c.file;
        // Every file that is read must come out at the corpus picture's size of 127 x 64.
        if (c.status == S::Ok) {
            EXPECT_EQ(p.Width, 127) << c.file;
            EXPECT_EQ(p.Height, 64) << c.file;
        }
        if (c.sameAs) {
            Picture24 ref;
            // The reference's status is not checked: a failed reference decode leaves it 0 x 0, so
            // FirstDifference reports the size mismatch.
            StatusOf(CorpusFile(c.sameAs), &ref);
            EXPECT_EQ(FirstDifference(p, ref), "") << c.file << " against " << c.sameAs;
        }
    }
}

// The b/ files: refused with the reason named, except four whose pixels are
// whole and whose only fault is in a field the reader does not use.
TEST(BmpSuite, BadFilesAreRefusedOrShowTheirWholePixels)
{
    ASSERT_TRUE(CorpusFound());
    using S = BmpStatus;
    struct Case {
        const char* file;
        BmpStatus status;
    } cases[] = {
        {"b/badbitcount.bmp", S::BadBitCount},
        {"b/badbitssize.bmp", S::Ok}, // image size field ignored for uncompressed rows
        {"b/baddens1.bmp", S::Ok},    // density ignored
        {"b/baddens2.bmp", S::Ok},
        {"b/badfilesize.bmp", S::Ok}, // file size field ignored
        {"b/badheadersize.bmp", S::BadHeaderSize},
        {"b/badpalettesize.bmp", S::Truncated},
        {"b/badplanes.bmp", S::BadPlanes},
        {"b/badrle.bmp", S::BadRle},
        {"b/badrle4.bmp", S::BadRle},
        {"b/badrle4bis.bmp", S::BadRle},
        {"b/badrle4ter.bmp", S::BadRle},
        {"b/badrlebis.bmp", S::BadRle},
        {"b/badrleter.bmp", S::BadRle},
        {"b/badwidth.bmp", S::BadDimensions},
        {"b/pal8badindex.bmp", S::BadPaletteIndex},
        {"b/reallybig.bmp", S::BadDimensions},
        {"b/rgb16-880.bmp", S::BadMasks},
        {"b/rletopdown.bmp", S::BadRle},
        {"b/shortfile.bmp", S::Truncated},
        {"x/ba-bm.bmp", S::NoSignature},
    };
    // Every b/ file expected to read shows the same pixels as g/pal1.bmp, so that file is decoded
    // once before the loop.
    Picture24 pal1;
    ASSERT_EQ(StatusOf(CorpusFile("g/pal1.bmp"), &pal1), S::Ok);
    for (const auto& c : cases) {
        Bytes file = CorpusFile(c.file);
        Picture24 p;
        EXPECT_EQ(StatusOf(file, &p), c.status) << c.file;
        if (c.status == S::Ok)
            EXPECT_EQ(FirstDifference(p, pal1), "") << c.file << " against g/pal1.bmp";
        else
            EXPECT_EQ(Raised(file), c.status == S::Truncated ? ReadError : NotValid) << c.file;
    }
}

// The fuzz target's seeds and past findings, replayed: each returns cleanly.
TEST(BmpSuite, FuzzSeedsReplayCleanly)
{
    // The seeds are found under the source tree, so ZEN_SOURCE_DIR must be set; a missing
    // directory makes directory_iterator throw and fails the test.
    const char* src = std::getenv("ZEN_SOURCE_DIR");
    ASSERT_NE(src, nullptr) << "ZEN_SOURCE_DIR not set";
    int seen = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(src) + "/tests/platform/bmp/seeds")) {
        // Only a clean return is required: the status is ignored, while StatusOf still checks for
        // output left after a failure and applies the default cap.
        StatusOf(ReadWholeFile(entry.path().string()));
        ++seen;
    }
    // An empty directory fails here instead of passing with nothing replayed.
    EXPECT_GT(seen, 0) << "no seeds found";
}
