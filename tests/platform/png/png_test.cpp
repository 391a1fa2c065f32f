// The PNG reader against libpng on the PngSuite files, against pictures this
// test encodes itself, and against damaged files named after their fault.
#include "PngImage.h"
#include "PngTestSupport.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The PngSuite copy in tests/data; without it every test that reads it fails.
fs::path SuiteDir()
{
    // The corpus root comes from the environment on every call; when it is unset a non-fatal
    // failure is recorded and the relative path "pngsuite" is still returned, so each caller goes
    // on and fails at its own read or listing.
    const char* dir = std::getenv("ZEN_CORPUS_DIR");
    if (!dir)
        ADD_FAILURE() << "ZEN_CORPUS_DIR not set (ctest sets it to tests/data)";
    const fs::path suite = fs::path(dir ? dir : "") / "pngsuite";
    // The directory check runs only when the variable is set, so an unset variable yields one
    // failure message rather than two.
    if (dir && !fs::is_directory(suite))
        ADD_FAILURE() << "no PngSuite in " << suite;
    return suite;
}

// ---- writing PNG files -------------------------------------------------

void PutBE32(Bytes& b, std::uint32_t v)
{
    // Writes the most significant byte first, as PNG stores every 32-bit field: 13 becomes 00 00
    // 00 0D.
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Big-endian read of four bytes with no bounds check; the caller must guarantee p[0] to p[3]
// exist.
std::uint32_t BE32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// A chunk is length, four type letters, body, CRC. The CRC covers type and body but not the
// length, hence the start 4 bytes in and the count body.size() + 4; the empty IEND gets a CRC over
// its four letters alone. type must hold at least four characters.
Bytes Chunk(const char* type, const Bytes& body)
{
    Bytes c;
    PutBE32(c, static_cast<std::uint32_t>(body.size()));
    c.insert(c.end(), type, type + 4);
    c.insert(c.end(), body.begin(), body.end());
    PutBE32(c, crc32(0, c.data() + 4, static_cast<uInt>(body.size() + 4)));
    return c;
}

// Prepends the eight-byte PNG signature and concatenates chunks in the given order without any
// checks, so tests can build files with chunks missing, repeated or out of order.
Bytes Png(std::initializer_list<Bytes> chunks)
{
    Bytes file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (const Bytes& c : chunks)
        file.insert(file.end(), c.begin(), c.end());
    return file;
}

// The defaults let callers give interlace alone. The 13-byte body is still written in IHDR order
// (depth, colour type, compression, filter, interlace) by the loop below, whatever the parameter
// order.
Bytes IhdrBody(std::uint32_t w, std::uint32_t h, int depth, int colorType, int interlace = 0,
               int compression = 0, int filter = 0)
{
    Bytes b;
    PutBE32(b, w);
    PutBE32(b, h);
    for (int v : {depth, colorType, compression, filter, interlace})
        b.push_back(static_cast<std::uint8_t>(v));
    return b;
}

Bytes Ihdr(std::uint32_t w, std::uint32_t h, int depth, int colorType, int interlace = 0)
{
    return Chunk("IHDR", IhdrBody(w, h, depth, colorType, interlace));
}

// compressBound is a size compress2 never exceeds, so the buffer is allocated once and then cut to
// the real length. The result is a zlib stream with header and Adler-32, as IDAT expects.
Bytes Deflate(const Bytes& raw)
{
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    // EXPECT and not ASSERT, because gtest's ASSERT macros can only be used in functions returning
    // void.
    EXPECT_EQ(compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6), Z_OK);
    out.resize(size);
    return out;
}

// The whole compressed picture goes into a single IDAT chunk.
Bytes Idat(const Bytes& scanlines)
{
    return Chunk("IDAT", Deflate(scanlines));
}

Bytes Iend()
{
    return Chunk("IEND", {});
}

// gAMA stores gamma times 100000, so 45455 stands for about 0.45455.
Bytes Gama(std::uint32_t g)
{
    Bytes b;
    PutBE32(b, g);
    return Chunk("gAMA", b);
}

// A picture in PNG sample order, rows top-down, unfiltered.
struct Raw {
    std::uint32_t w = 0, h = 0;
    int depth = 8, colorType = 2;
    Bytes rows; // h rows of RowLength(w) bytes
    // Maps the PNG colour type to samples per pixel: 2 (RGB) gives 3, 6 (RGBA) 4, 4 (grey with
    // alpha) 2, and any other type, grey or palette, 1.
    int Channels() const { return colorType == 2 ? 3 : colorType == 6 ? 4 : colorType == 4 ? 2 : 1; }
    std::size_t RowLength(std::uint32_t width) const
    {
        // Bits per row rounded up to whole bytes: width 5 RGB at depth 8 gives 15 bytes, width 3
        // grey at depth 1 gives (3 + 7) / 8 = 1.
        return (std::size_t(width) * Channels() * depth + 7) / 8;
    }
    // The filter's bytes-per-pixel, never below 1: 1-bit grey gives 0, raised to 1, and 16-bit
    // RGBA gives 8. Scanlines slices pixels with it, which is why it handles only 8 and 16-bit
    // samples.
    std::size_t PixelBytes() const { return std::max(1, Channels() * depth / 8); }
};

// Scanlines of raw (8 or 16-bit samples), Adam7 or not, filtered with type
// (row index % 5) so that every filter meets every pass.
Bytes Scanlines(const Raw& raw, bool adam7)
{
    // Adam7 start column, start row and steps for the seven passes; a non-interlaced picture uses
    // one pass from (0,0) with step 1.
    static const std::uint32_t x0[7] = {0, 4, 0, 2, 0, 1, 0}, y0[7] = {0, 0, 4, 0, 2, 0, 1};
    static const std::uint32_t dx[7] = {8, 8, 4, 4, 2, 2, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
    // line is the full unfiltered row length, used to index raw.rows at y * line + x * px.
    const std::size_t px = raw.PixelBytes(), line = raw.RowLength(raw.w);
    Bytes out;
    int rowIndex = 0;
    for (int pass = 0; pass < (adam7 ? 7 : 1); ++pass) {
        std::uint32_t sx = adam7 ? x0[pass] : 0, sy = adam7 ? y0[pass] : 0;
        std::uint32_t stepX = adam7 ? dx[pass] : 1, stepY = adam7 ? dy[pass] : 1;
        // prev restarts empty for each pass because each pass is filtered as its own picture, and
        // its first row filters against zeros.
        Bytes prev;
        for (std::uint32_t y = sy; y < raw.h; y += stepY) {
            Bytes cur;
            for (std::uint32_t x = sx; x < raw.w; x += stepX)
                cur.insert(cur.end(), &raw.rows[y * line + x * px], &raw.rows[y * line + x * px] + px);
            // A pass whose start column lies beyond the width has no pixels in any row, so the
            // pass ends. Width 1 leaves the passes starting at columns 4, 2 and 1 empty; a start
            // row at or past the height never enters the loop at all.
            if (cur.empty())
                break;
            if (prev.empty())
                prev.assign(cur.size(), 0);
            // rowIndex runs on across passes, so the filter sequence 0, 1, 2, 3, 4 does not
            // restart at each pass, and short passes still meet the later filter types.
            const int type = rowIndex++ % 5;
            out.push_back(static_cast<std::uint8_t>(type));
            const Bytes filtered = pngtest::FilterRow(cur, prev, px, static_cast<unsigned>(type));
            out.insert(out.end(), filtered.begin(), filtered.end());
            // prev takes the unfiltered row, since filters predict from the raw bytes of the row
            // above, not its filtered form.
            prev = cur;
        }
    }
    return out;
}

// ---- reading the reader's output ---------------------------------------

// The picture's rows top-down without padding, 3 bytes a pixel (blue, green,
// red); checks the layout on the way: size, row length and zero padding.
Bytes TopDownBgr(const TPNGObject& png, const std::string& what)
{
    // The expected stride is the width in 24-bit pixels rounded up to a multiple of 4 bytes: w = 3
    // gives 72 bits, rounded to 96, so 12 bytes; w = 1 gives 4.
    const std::size_t w = png.Width(), h = png.Height(), line = ((w * 24 + 31) & ~std::size_t(31)) / 8;
    EXPECT_EQ(png.BytesPerLine(), line) << what;
    EXPECT_EQ(png.PixelBytes(), line * h) << what;
    Bytes out;
    // On a size mismatch or a null buffer nothing is read, so a short buffer is never overrun; the
    // empty result then shows up in FirstDifference as a size difference.
    if (png.PixelBytes() != line * h || !png.Pixels())
        return out;
    for (std::size_t y = 0; y < h; ++y) {
        // The reader stores rows bottom-up, so top-down row y lies at (h - 1 - y) * line.
        const std::uint8_t* row = png.Pixels() + (h - 1 - y) * line;
        out.insert(out.end(), row, row + 3 * w);
        // Only the first non-zero padding byte of each row is reported.
        for (std::size_t i = 3 * w; i < line; ++i)
            if (row[i] != 0) {
                ADD_FAILURE() << what << ": padding byte " << i << " of row " << y << " is not zero";
                break;
            }
    }
    return out;
}

// First index where two buffers differ, as text, or "" when equal.
std::string FirstDifference(const Bytes& got, const Bytes& want, std::size_t width)
{
    if (got.size() != want.size())
        return "size " + std::to_string(got.size()) + " != " + std::to_string(want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i]) {
            // The index is taken as 3 bytes per pixel: with width 2, i = 10 is pixel 3, reported
            // as (1,1) byte 1.
            std::size_t px = i / 3;
            return "pixel (" + std::to_string(px % width) + "," + std::to_string(px / width) + ") byte " +
                   std::to_string(i % 3) + ": " + std::to_string(got[i]) + " != " + std::to_string(want[i]);
        }
    return "";
}

// ---- the reference: libpng to 8-bit RGB, our own gamma table ------------

struct Reference {
    std::uint32_t w = 0, h = 0;
    Bytes rgb; // top-down, 3 bytes a pixel
    // Row pointers into rgb for png_read_image; kept in the caller's struct so that nothing with a
    // destructor lives between setjmp and longjmp.
    std::vector<png_bytep> rows;
};

using pngtest::Cursor;
using pngtest::ReadFromCursor;

// Warnings are dropped. With a null error function, errors go to libpng's default handler, which
// jumps back to the setjmp below.
void IgnoreWarning(png_structp, png_const_charp) {}

// Only C calls and caller-owned objects between setjmp and any longjmp.
bool LibpngDecode(const Bytes& file, Reference& ref)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, IgnoreWarning);
    png_infop info = png_create_info_struct(png);
    // cursor is the read state handed to ReadFromCursor through png_set_read_fn.
    Cursor cursor{file.data(), file.size()};
    // setjmp returns non-zero when a libpng error jumps back here; the structs are freed and false
    // is returned, with ref possibly half filled.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &cursor, ReadFromCursor);
    png_read_info(png, info);
    // Expand turns palettes, sub-byte grey and tRNS into 8-bit channels and alpha. Strip_alpha
    // then drops alpha, gray_to_rgb widens grey, and interlace handling makes png_read_image
    // deinterlace, so every file should end up as 8-bit RGB.
    png_set_expand(png);
    png_set_strip_16(png); // keeps the high byte
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    // Updating the info is what makes png_get_rowbytes below report the transformed row size
    // rather than the file's.
    png_read_update_info(png, info);
    ref.w = png_get_image_width(png, info);
    ref.h = png_get_image_height(png, info);
    // This rejects any combination the transforms did not reduce to 3 bytes a pixel; png_error
    // jumps to the setjmp, so the function returns false.
    if (png_get_rowbytes(png, info) != ref.w * 3)
        png_error(png, "not 8-bit RGB");
    ref.rgb.assign(std::size_t(ref.w) * ref.h * 3, 0);
    ref.rows.resize(ref.h);
    for (std::uint32_t y = 0; y < ref.h; ++y)
        ref.rows[y] = ref.rgb.data() + std::size_t(y) * ref.w * 3;
    png_read_image(png, ref.rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// The gAMA value that applies: the first gAMA chunk before the first IDAT, 0 for none.
std::uint32_t GammaBeforeIdat(const Bytes& file)
{
    // Walks the chunks after the signature while a whole 12-byte frame (length, type, CRC) fits. A
    // length running past the end moves pos beyond the file and ends the loop.
    for (std::size_t pos = 8; pos + 12 <= file.size();) {
        std::uint32_t len = BE32(&file[pos]);
        std::string type(file.begin() + pos + 4, file.begin() + pos + 8);
        if (type == "IDAT" || type == "IEND")
            return 0;
        // Only a 4-byte gAMA counts. A stored value of 0 comes back as 0 and so reads as no gAMA,
        // which the "gAMA 0 is ignored" case relies on.
        if (type == "gAMA" && len == 4)
            return BE32(&file[pos + 8]);
        pos += 12 + std::size_t(len);
    }
    return 0;
}

std::uint8_t GammaCorrect(std::uint32_t g, std::uint8_t v)
{
    // 255 * (v / 255) ^ (1 / (gamma * 2.2)). For g = 100000, v = 128: 0.50196 ^ 0.45455 = 0.7310,
    // times 255 = 186.4. For g = 45455 the exponent is about 1, so 128 stays 128.
    double x = std::pow(v / 255.0, 1.0 / (g / 100000.0 * 2.2)) * 255.0;
    double whole = std::floor(x), frac = x - whole;
    // Rounds half to even: 127.5 becomes 128 because 127 is odd, while 126.5 stays 126.
    if (frac > 0.5 || (frac == 0.5 && std::fmod(whole, 2.0) != 0.0))
        whole += 1;
    // With g > 0 the exponent is positive and v / 255 is at most 1, so x lies in 0 to 255 and the
    // cast fits. 0 and 255 map to themselves at every gamma.
    return static_cast<std::uint8_t>(whole);
}

// What the reader should give for a file: libpng's RGB turned into BGR, through the gamma table.
Bytes ExpectedBgr(const Bytes& file, const Reference& ref)
{
    // One table for all three channels; g == 0 means the samples pass unchanged.
    const std::uint32_t g = GammaBeforeIdat(file);
    Bytes out(ref.rgb.size());
    for (std::size_t i = 0; i < out.size(); i += 3)
        for (int c = 0; c < 3; ++c) {
            // RGB becomes BGR: c = 0 reads index i + 2 (red's neighbour, blue) and c = 2 reads
            // index i (red).
            std::uint8_t v = ref.rgb[i + 2 - c];
            out[i + c] = g ? GammaCorrect(g, v) : v;
        }
    return out;
}

std::vector<fs::path> SuiteFiles(bool corrupt)
{
    std::vector<fs::path> files;
    // Files whose names start with 'x' form the corrupt group; corrupt selects which group is
    // listed.
    for (const auto& entry : fs::directory_iterator(SuiteDir()))
        if (entry.path().extension() == ".png" && (entry.path().filename().string()[0] == 'x') == corrupt)
            files.push_back(entry.path());
    // Directory order is unspecified, so the list is sorted to make runs and failure reports
    // repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

// ---- the suite ---------------------------------------------------------

TEST(PngSuite, EveryValidFileMatchesLibpng)
{
    const auto files = SuiteFiles(false);
    ASSERT_FALSE(files.empty()) << "no PngSuite files in " << SuiteDir();
    for (const fs::path& path : files) {
        const std::string name = path.filename().string();
        const Bytes file = ReadWholeFile(path.string());
        Reference ref;
        // ASSERT stops the whole test: a valid file that libpng refuses leaves no reference for
        // the rest.
        ASSERT_TRUE(LibpngDecode(file, ref)) << name << ": libpng refused it";
        TPNGObject png;
        // A throw from the reader is reported and the next file is tried, so one failing file does
        // not hide the others.
        try {
            png.LoadFromFile(path.string());
        } catch (const Exception& e) {
            ADD_FAILURE() << name << ": " << e.Message();
            continue;
        }
        // ASSERT, because TopDownBgr and FirstDifference index the buffers with the reference
        // width.
        ASSERT_EQ(png.Width(), int(ref.w)) << name;
        ASSERT_EQ(png.Height(), int(ref.h)) << name;
        EXPECT_EQ(FirstDifference(TopDownBgr(png, name), ExpectedBgr(file, ref), ref.w), "") << name;
    }
}

TEST(PngSuite, InterlacedFilesEqualTheirPlainTwins)
{
    int pairs = 0;
    for (const fs::path& path : SuiteFiles(false)) {
        std::string name = path.filename().string();
        // The fourth character of the name marks the layout: 'i' here, 'n' in the twin, so
        // basi0g01.png pairs with basn0g01.png.
        if (name.size() < 4 || name[3] != 'i')
            continue;
        fs::path twin = path.parent_path() / (name.substr(0, 3) + 'n' + name.substr(4));
        if (!fs::exists(twin))
            continue;
        // Pairs are counted so that a suite with none fails instead of passing vacuously.
        ++pairs;
        TPNGObject a, b;
        a.LoadFromFile(path.string());
        b.LoadFromFile(twin.string());
        // The whole output buffers are compared, padding included.
        ASSERT_EQ(a.PixelBytes(), b.PixelBytes()) << name;
        EXPECT_EQ(std::memcmp(a.Pixels(), b.Pixels(), a.PixelBytes()), 0) << name;
    }
    EXPECT_GT(pairs, 0) << "no interlaced/plain pairs found";
}

TEST(PngSuite, CorruptFilesGiveTheErrorOfTheirFault)
{
    const struct {
        const char* file;
        PngError error;
    } cases[] = {
        {"xs1n0g01.png", PngError::InvalidSignature}, {"xs2n0g01.png", PngError::InvalidSignature},
        {"xs4n0g01.png", PngError::InvalidSignature}, {"xs7n0g01.png", PngError::InvalidSignature},
        {"xcrn0g04.png", PngError::InvalidSignature}, {"xlfn0g04.png", PngError::InvalidSignature},
        {"xhdn0g08.png", PngError::CrcMismatch},      {"xc1n0g08.png", PngError::NotSupported},
        {"xc9n2c08.png", PngError::NotSupported},     {"xd0n2c08.png", PngError::NotSupported},
        {"xd3n2c08.png", PngError::NotSupported},     {"xd9n2c08.png", PngError::NotSupported},
        {"xdtn0g01.png", PngError::NoImageData},      {"xcsn0g01.png", PngError::CrcMismatch},
    };
    // Compares counts only: it catches a corrupt file in the folder with no entry here, but not a
    // misnamed entry.
    EXPECT_EQ(std::size(cases), SuiteFiles(true).size()) << "a corrupt suite file has no expected error";
    for (const auto& c : cases) {
        TPNGObject png;
        // A valid picture is loaded first, so that the checks after the failed load show it was
        // cleared.
        png.LoadFromFile((SuiteDir() / "basn2c08.png").string());
        try {
            // Only EPNGError is caught; any other exception leaves the loop and fails the test as
            // an uncaught throw.
            png.LoadFromFile((SuiteDir() / c.file).string());
            ADD_FAILURE() << c.file << ": loaded";
        } catch (const EPNGError& e) {
            EXPECT_EQ(e.Error(), c.error) << c.file << ": " << e.Message();
            // The message must be exactly the code's text, with no detail appended.
            EXPECT_EQ(e.Message(), PngErrorText(c.error)) << c.file;
        }
        // a failed load leaves nothing of the earlier picture either
        EXPECT_EQ(png.Width(), 0) << c.file;
        EXPECT_EQ(png.Pixels(), nullptr) << c.file;
        EXPECT_EQ(png.PixelBytes(), 0u) << c.file;
    }
}

// ---- messages ----------------------------------------------------------

// Each text whole on its line, as in the reader.
// clang-format off
TEST(PngMessages, TextsAreTheReadersOwn)
{
    const struct {
        PngError error;
        const char* text;
    } cases[] = {
        {PngError::InvalidSignature, "The file being readed is not a valid \"Portable Network Graphics\" image because it contains an invalid header. This file may be corruped, try obtaining it again."},
        {PngError::UnexpectedEnd, "This \"Portable Network Graphics\" image is invalid because the decoder found an unexpected end of the file."},
        {PngError::IhdrNotFirst, "This \"Portable Network Graphics\" image is not supported or it might be invalid.\r\n(IHDR chunk is not the first)"},
        {PngError::CrcMismatch, "This \"Portable Network Graphics\" image is not valid because it contains invalid pieces of data (crc error)"},
        {PngError::IhdrTooShort, "The \"Portable Network Graphics\" image could not be loaded because one of its main piece of data (ihdr) might be corrupted"},
        {PngError::TooLarge, "This \"Portable Network Graphics\" image is not supported because either it's width or height exceeds the maximum size, which is 65535 pixels length."},
        {PngError::UnknownCompression, "This \"Portable Network Graphics\" image is encoded with an unknown compression scheme which could not be decoded."},
        {PngError::UnknownInterlace, "This \"Portable Network Graphics\" image uses an unknown interlace scheme which could not be decoded."},
        {PngError::UnknownCritical, "This \"Portable Network Graphics\" image contains an unknown critical part which could not be decoded."},
        {PngError::InvalidPalette, "The \"Portable Network Graphics\" image contains an invalid palette."},
        {PngError::MissingImageParts, "This \"Portable Network Graphics\" image is invalid because it has missing image parts."},
        {PngError::NoImageData, "This \"Portable Network Graphics\" image contains no data."},
        {PngError::NotSupported, "This \"Portable Network Graphics\" image is not supported or it might be invalid."},
    };
    // Each code's text is compared byte for byte, \r\n breaks included, so any edit to the
    // reader's texts has to be mirrored here.
    for (const auto& c : cases)
        EXPECT_EQ(PngErrorText(c.error), c.text) << int(c.error);
    // BadCompressedData appends its detail after \r\n and " Description: ".
    EXPECT_EQ(PngErrorText(PngError::BadCompressedData, "data error (-3)"),
              "Could not decompress the image because it contains invalid compressed data.\r\n Description: data error (-3)");
}
// clang-format on

TEST(PngMessages, ZlibDescriptionIsItsTextAndCode)
{
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {Z_DATA_ERROR, "data error (-3)"},
        {Z_BUF_ERROR, "buffer error (-5)"},
        {Z_NEED_DICT, "need dictionary (2)"},
        {Z_MEM_ERROR, "insufficient memory (-4)"},
    };
    // A zlib return code is described as its text followed by the number in parentheses.
    for (const auto& c : cases)
        EXPECT_EQ(ZlibErrorDescription(c.code), c.text) << c.code;
}

// ---- damaged files of our own --------------------------------------------

// A 2 x 2 RGB 8-bit picture's scanlines (filter 0).
Bytes TinyRgbRows()
{
    // Two rows of one filter byte plus six samples: pixels (10,20,30) and (40,50,60) on top, then
    // (70,80,90) and (100,110,120).
    return {0, 10, 20, 30, 40, 50, 60, 0, 70, 80, 90, 100, 110, 120};
}

// The extra chunks go after IHDR and before the single IDAT and IEND.
Bytes TinyRgb(std::initializer_list<Bytes> between = {})
{
    Bytes file = Png({Ihdr(2, 2, 8, 2)});
    for (const Bytes& c : between)
        file.insert(file.end(), c.begin(), c.end());
    for (const Bytes& c : {Idat(TinyRgbRows()), Iend()})
        file.insert(file.end(), c.begin(), c.end());
    return file;
}

Bytes WithCorruptedCrc(Bytes file, std::size_t chunkStart)
{
    // A chunk's CRC starts at chunkStart + 8 + len (length, type, body); flipping its lowest bit
    // breaks only the checksum, while all lengths stay valid.
    std::uint32_t len = BE32(&file[chunkStart]);
    file[chunkStart + 8 + len] ^= 0x01;
    return file;
}

// Offset of the first chunk of the given type.
std::size_t FindChunk(const Bytes& file, const char* type)
{
    // Steps by the stored lengths. When the type is absent it returns 0, the signature's offset
    // rather than a chunk, so callers must only look for chunks they know are there.
    for (std::size_t pos = 8; pos + 8 <= file.size(); pos += 12 + std::size_t(BE32(&file[pos])))
        if (std::memcmp(&file[pos + 4], type, 4) == 0)
            return pos;
    return 0;
}

TEST(PngDamaged, FilesNamedAfterTheirFaultGiveTheirError)
{
    const Bytes good = TinyRgb();
    const Bytes idatBody = Deflate(TinyRgbRows());
    const Bytes rows = TinyRgbRows();
    Bytes longRows = rows;
    // The seven added bytes are a whole extra row (filter byte plus six samples), so the stream
    // inflates to more than two rows.
    longRows.insert(longRows.end(), rows.begin(), rows.begin() + 7); // one row too many
    Bytes dictStream = Deflate(rows);
    dictStream[1] = 0xBB; // FDICT set; 0x78BB is a multiple of 31
    // The same valid stream split after 5 bytes over two IDATs; it serves as the base for cutting
    // a file inside its IDAT data.
    Bytes twoIdat = Png({Ihdr(2, 2, 8, 2), Chunk("IDAT", Bytes(idatBody.begin(), idatBody.begin() + 5)),
                         Chunk("IDAT", Bytes(idatBody.begin() + 5, idatBody.end())), Iend()});
    Bytes badFilter = rows;
    // Byte 7 is the second row's filter byte; 5 lies beyond the types 0 to 4.
    badFilter[7] = 5;
    Bytes bigPalette;
    // 771 bytes, 257 entries of three, one more than the 256 a palette may hold.
    for (int i = 0; i < 257 * 3; ++i)
        bigPalette.push_back(static_cast<std::uint8_t>(i));

    const struct {
        const char* name;
        Bytes file;
        PngError error;
        // When a case gives no detail, the expected message is PngErrorText called with an empty
        // detail.
        const char* detail = "";
    } cases[] = {
        {"damaged_stream", Png({Ihdr(2, 2, 8, 2), Chunk("IDAT", {0x78, 0x9C, 0x07, 0x00}), Iend()}),
         PngError::BadCompressedData, "data error (-3)"},
        {"preset_dictionary", Png({Ihdr(2, 2, 8, 2), Chunk("IDAT", dictStream), Iend()}),
         PngError::BadCompressedData, "need dictionary (2)"},
        {"too_much_image_data", Png({Ihdr(2, 2, 8, 2), Idat(longRows), Iend()}), PngError::BadCompressedData,
         "buffer error (-5)"},
        {"too_little_image_data", Png({Ihdr(2, 2, 8, 2), Idat(Bytes(rows.begin(), rows.end() - 1)), Iend()}),
         PngError::MissingImageParts},
        {"missing_image_parts",
         Png({Ihdr(2, 2, 8, 2), Chunk("IDAT", Bytes(idatBody.begin(), idatBody.begin() + 5)), Iend()}),
         PngError::MissingImageParts},
        {"idat_split_by_another_chunk",
         Png({Ihdr(2, 2, 8, 2), Chunk("IDAT", Bytes(idatBody.begin(), idatBody.begin() + 5)), Gama(45455),
              Chunk("IDAT", Bytes(idatBody.begin() + 5, idatBody.end())), Iend()}),
         PngError::MissingImageParts},
        {"truncated_in_idat", Bytes(twoIdat.begin(), twoIdat.begin() + FindChunk(twoIdat, "IEND") - 9),
         PngError::UnexpectedEnd},
        {"truncated_before_iend", Bytes(good.begin(), good.begin() + FindChunk(good, "IEND")),
         PngError::UnexpectedEnd},
        {"truncated_in_chunk_length", Bytes(good.begin(), good.begin() + FindChunk(good, "IEND") + 2),
         PngError::UnexpectedEnd},
        {"signature_only", Png({}), PngError::UnexpectedEnd},
        {"shorter_than_signature", Bytes(good.begin(), good.begin() + 7), PngError::InvalidSignature},
        {"chunk_length_beyond_file",
         [&] {
             Bytes f = good;
             // Putting 0xFF in the length's most significant byte makes IDAT claim over 4 billion
             // bytes, far beyond the file.
             f[FindChunk(f, "IDAT")] = 0xFF;
             return f;
         }(),
         PngError::UnexpectedEnd},
        {"no_idat", Png({Ihdr(2, 2, 8, 2), Gama(45455), Iend()}), PngError::NoImageData},
        {"unknown_critical_chunk", TinyRgb({Chunk("ABCD", {1, 2, 3})}), PngError::UnknownCritical},
        {"unknown_critical_chunk_after_idat", Png({Ihdr(2, 2, 8, 2), Idat(rows), Chunk("ZZZZ", {}), Iend()}),
         PngError::UnknownCritical},
        {"palette_not_multiple_of_3", TinyRgb({Chunk("PLTE", {1, 2, 3, 4})}), PngError::InvalidPalette},
        {"palette_of_257_entries", TinyRgb({Chunk("PLTE", bigPalette)}), PngError::InvalidPalette},
        {"empty_palette", TinyRgb({Chunk("PLTE", {})}), PngError::InvalidPalette},
        {"trns_of_257_bytes", TinyRgb({Chunk("tRNS", Bytes(257, 0))}), PngError::InvalidPalette},
        {"palette_picture_without_palette", Png({Ihdr(2, 2, 8, 3), Idat({0, 0, 0, 0, 0, 0}), Iend()}),
         PngError::InvalidPalette},
        {"width_above_65535", Png({Ihdr(65536, 1, 8, 2), Idat({0, 1, 2, 3}), Iend()}), PngError::TooLarge},
        {"height_above_65535", Png({Ihdr(1, 65536, 8, 2), Idat({0, 1, 2, 3}), Iend()}), PngError::TooLarge},
        {"zero_width", Png({Ihdr(0, 1, 8, 2), Idat({0}), Iend()}), PngError::NotSupported},
        {"ihdr_short", Png({Chunk("IHDR", Bytes(12, 1)), Idat(rows), Iend()}), PngError::IhdrTooShort},
        {"ihdr_not_first", Png({Gama(45455), Ihdr(2, 2, 8, 2), Idat(rows), Iend()}), PngError::IhdrNotFirst},
        {"second_ihdr", TinyRgb({Ihdr(2, 2, 8, 2)}), PngError::NotSupported},
        {"compression_method_1", Png({Chunk("IHDR", IhdrBody(2, 2, 8, 2, 0, 1)), Idat(rows), Iend()}),
         PngError::UnknownCompression},
        {"filter_method_1", Png({Chunk("IHDR", IhdrBody(2, 2, 8, 2, 0, 0, 1)), Idat(rows), Iend()}),
         PngError::NotSupported},
        {"interlace_method_2", Png({Ihdr(2, 2, 8, 2, 2), Idat(rows), Iend()}), PngError::UnknownInterlace},
        {"filter_type_5", Png({Ihdr(2, 2, 8, 2), Idat(badFilter), Iend()}), PngError::NotSupported},
        {"rgb_depth_4", Png({Ihdr(2, 2, 4, 2), Idat(rows), Iend()}), PngError::NotSupported},
        {"palette_depth_16", Png({Ihdr(2, 2, 16, 3), Idat(rows), Iend()}), PngError::NotSupported},
        {"bad_idat_crc", WithCorruptedCrc(good, FindChunk(good, "IDAT")), PngError::CrcMismatch},
        {"bad_iend_crc", WithCorruptedCrc(good, FindChunk(good, "IEND")), PngError::CrcMismatch},
        {"bad_ancillary_crc", WithCorruptedCrc(TinyRgb({Gama(45455)}), 33), PngError::CrcMismatch},
    };
    for (const auto& c : cases) {
        TPNGObject png;
        try {
            // Each case must throw EPNGError with its code and exact message. Another Exception is
            // a failure, and an exception outside that hierarchy escapes the test.
            png.LoadFromMemory(c.file.data(), c.file.size());
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const EPNGError& e) {
            EXPECT_EQ(e.Error(), c.error) << c.name << ": " << e.Message();
            EXPECT_EQ(e.Message(), PngErrorText(c.error, c.detail)) << c.name;
        } catch (const Exception& e) {
            ADD_FAILURE() << c.name << ": " << e.Message();
        }
        // Whatever was thrown, no pixels may be left behind.
        EXPECT_EQ(png.Pixels(), nullptr) << c.name;
    }
}

TEST(PngDamaged, PicturesThatCannotFitInMemoryAreRefusedBeforeAllocating)
{
    // 65535 x 65535 passes the side limit, but its 24-bit rows need about 12 GiB,
    // more than 32 bits can count; smaller ones are still beyond the program's
    // picture limit of 256 MiB.
    const struct {
        const char* name;
        Bytes ihdr;
    } cases[] = {
        {"rgb8_65535_square", Ihdr(65535, 65535, 8, 2)},
        {"rgba16_65535_square_interlaced", Ihdr(65535, 65535, 16, 6, 1)},
        {"grey1_65535_square", Ihdr(65535, 65535, 1, 0)}, // small inflated rows, large 24-bit output
        // Within every side limit, but beyond the program's picture limit.
        {"rgb8_20000_square", Ihdr(20000, 20000, 8, 2)},
        {"rgb8_26500_x_27000", Ihdr(26500, 27000, 8, 2)},
        {"rgb8_9459_square_one_row_over", Ihdr(9459, 9459, 8, 2)},
    };
    // Each file holds only the header and a 4-byte IDAT, so the refusal has to come from the
    // dimensions alone, as EOutOfMemory with the SOutOfMemory text.
    for (const auto& c : cases) {
        const Bytes file = Png({c.ihdr, Idat({0, 0, 0, 0}), Iend()});
        TPNGObject png;
        try {
            png.LoadFromMemory(file.data(), file.size());
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const EOutOfMemory& e) {
            EXPECT_EQ(e.Message(), SOutOfMemory) << c.name;
        } catch (const Exception& e) {
            ADD_FAILURE() << c.name << ": " << e.Message();
        }
    }
    // One that would fit in memory but whose IDAT cannot possibly inflate to
    // its size is short of data, found without a gigabyte buffer.
    const Bytes shortData = Png({Ihdr(9458, 9458, 8, 2), Idat({0, 0, 0, 0}), Iend()});
    // With rows padded to 4 bytes, as TopDownBgr checks, 9459 gives 28380-byte rows and
    // 268,446,420 bytes, just over 256 MiB (268,435,456). 9458 gives 28376-byte rows and
    // 268,380,208 bytes, just under, so this one must reach the data check instead.
    TPNGObject png;
    try {
        png.LoadFromMemory(shortData.data(), shortData.size());
        ADD_FAILURE() << "loaded";
    } catch (const EPNGError& e) {
        // Only EPNGError is caught here; the code must be MissingImageParts.
        EXPECT_EQ(e.Error(), PngError::MissingImageParts) << e.Message();
    }
}

// ---- decoded pictures of our own -------------------------------------------

Bytes Load(const Bytes& file, const std::string& what, TPNGObject& png)
{
    // On a throw the failure is recorded and an empty buffer returned; on success TopDownBgr also
    // checks stride, size and padding.
    try {
        png.LoadFromMemory(file.data(), file.size());
    } catch (const Exception& e) {
        ADD_FAILURE() << what << ": " << e.Message();
        return {};
    }
    return TopDownBgr(png, what);
}

TEST(PngDecode, RowsAreBottomUpBgrPaddedWithZeros)
{
    // 3 x 2: rows of 9 bytes padded to 12; the top row comes last in memory.
    const Bytes file = Png({Ihdr(3, 2, 8, 2), Idat({0, 1,  2,  3,  4,  5,  6,  7,  8,  9,    //
                                                    0, 11, 12, 13, 14, 15, 16, 17, 18, 19}), //
                            Iend()});
    TPNGObject png;
    png.LoadFromMemory(file.data(), file.size());
    // The bottom row comes first in memory and each pixel is reversed: the top-left samples 1, 2,
    // 3 appear as 3, 2, 1 at offset 12, each row followed by three zero bytes.
    const Bytes want = {13, 12, 11, 16, 15, 14, 19, 18, 17, 0, 0, 0, //
                        3,  2,  1,  6,  5,  4,  9,  8,  7,  0, 0, 0};
    ASSERT_EQ(png.PixelBytes(), want.size());
    EXPECT_EQ(Bytes(png.Pixels(), png.Pixels() + png.PixelBytes()), want);
    EXPECT_EQ(png.BytesPerLine(), 12u);
}

// Encodes raw both plain and Adam7 and checks both decode to its samples.
void ExpectDecodesToItsSamples(const Raw& raw, const std::string& name)
{
    // Takes the first byte of each sample, the high byte at 16 bits, for channels 2, 1, 0; alpha
    // is skipped. i * px works because 8 and 16-bit rows have no partial bytes.
    Bytes want;
    const std::size_t sample = raw.depth / 8, px = raw.PixelBytes();
    for (std::size_t i = 0; i < std::size_t(raw.w) * raw.h; ++i)
        for (int c : {2, 1, 0})
            want.push_back(raw.rows[i * px + c * sample]);
    // The int interlace doubles as Scanlines' adam7 flag: 0 plain, 1 Adam7.
    for (int interlace : {0, 1}) {
        const std::string what = name + " type " + std::to_string(raw.colorType) + " depth " +
                                 std::to_string(raw.depth) + " " + std::to_string(raw.w) + "x" +
                                 std::to_string(raw.h) + " interlace " + std::to_string(interlace);
        const Bytes file = Png({Ihdr(raw.w, raw.h, raw.depth, raw.colorType, interlace),
                                Idat(Scanlines(raw, interlace)), Iend()});
        TPNGObject png;
        EXPECT_EQ(FirstDifference(Load(file, what, png), want, raw.w), "") << what;
    }
}

TEST(PngDecode, TrueColourOfEverySizeFilterAndLayoutMatchesItsSamples)
{
    // Sizes 1..9 leave some Adam7 passes empty; every row uses filter (row % 5).
    std::mt19937 random(7);
    // 2 colour types, 2 depths, 7 widths and 5 heights: 140 pictures, each decoded plain and
    // interlaced.
    for (int colorType : {2, 6})
        for (int depth : {8, 16})
            for (std::uint32_t w : {1u, 2u, 3u, 5u, 8u, 9u, 33u})
                for (std::uint32_t h : {1u, 2u, 4u, 7u, 9u}) {
                    Raw raw{w, h, depth, colorType, {}};
                    raw.rows.resize(raw.RowLength(w) * h);
                    for (auto& b : raw.rows)
                        b = static_cast<std::uint8_t>(random());
                    ExpectDecodesToItsSamples(raw, "random");
                }
}

TEST(PngDecode, PicturesLongerThanOneBatchOfRows)
{
    // The stream is inflated some rows at a time: wide rows come one at a time,
    // narrow ones thousands at a time. A smooth picture compresses so well that
    // zlib has taken all its input long before it has given all the rows.
    const struct {
        const char* name;
        std::uint32_t w, h;
        bool smooth;
    } cases[] = {
        {"wide", 12000, 5, false},
        {"tall", 1, 20000, false},
        {"smooth", 3000, 40, true},
    };
    std::mt19937 random(11);
    for (const auto& c : cases) {
        Raw raw{c.w, c.h, 8, 2, {}};
        raw.rows.resize(raw.RowLength(c.w) * c.h);
        for (std::size_t i = 0; i < raw.rows.size(); ++i)
            raw.rows[i] = static_cast<std::uint8_t>(c.smooth ? i / 7919 : random());
        ExpectDecodesToItsSamples(raw, c.name);
    }
}

TEST(PngDecode, KeyColourSurvives16BitReductionAndGamma)
{
    // red FFFF, green 00C0, blue FF00: the high bytes make the key colour FF 00 FF
    const Bytes rows = {0, 0xFF, 0xFF, 0x00, 0xC0, 0xFF, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00};
    // Each 16-bit row is filter byte 0, then (FFFF, 00C0, FF00) and a grey pixel of 8000 per
    // channel. 0xFF and 0x00 map to themselves at any gamma, so only mid varies: 186 at gAMA 1.0
    // and 128 at 0.45455.
    const struct {
        const char* name;
        bool withGama;
        std::uint32_t gamma;
        std::uint8_t mid; // what 0x80 becomes
    } cases[] = {
        {"no gAMA", false, 0, 0x80},
        {"gAMA 0 is ignored", true, 0, 0x80},
        {"gAMA 0.45455", true, 45455, GammaCorrect(45455, 0x80)},
        {"gAMA 1.0", true, 100000, GammaCorrect(100000, 0x80)},
        {"gAMA 2.5", true, 250000, GammaCorrect(250000, 0x80)},
    };
    for (const auto& c : cases) {
        Bytes file = c.withGama ? Png({Ihdr(2, 1, 16, 2), Gama(c.gamma), Idat(rows), Iend()})
                                : Png({Ihdr(2, 1, 16, 2), Idat(rows), Iend()});
        TPNGObject png;
        EXPECT_EQ(Load(file, c.name, png), Bytes({0xFF, 0x00, 0xFF, c.mid, c.mid, c.mid})) << c.name;
    }
    // 1.0 brightens mid-grey (the table uses 1 / (gamma * 2.2)); a gAMA after the data plays no part
    EXPECT_EQ(GammaCorrect(100000, 0x80), 186);
    // GammaBeforeIdat stops at IDAT, so the reference ignores this gAMA as the reader must.
    TPNGObject png;
    EXPECT_EQ(Load(Png({Ihdr(2, 1, 16, 2), Idat(rows), Gama(100000), Iend()}), "gAMA after IDAT", png),
              Bytes({0xFF, 0x00, 0xFF, 0x80, 0x80, 0x80}));
}

TEST(PngDecode, PaletteIndexBeyondThePaletteIsBlack)
{
    // 4 x 1 at 2 bits: indices 0, 1, 2, 3 with a palette of two entries.
    const Bytes file = Png({Ihdr(4, 1, 2, 3), Chunk("PLTE", {0xFF, 0x00, 0x10, 0x20, 0x30, 0x40}),
                            Idat({0, 0b00011011}), Iend()});
    TPNGObject png;
    // Index 0 is (FF,00,10) and index 1 is (20,30,40), giving BGR 10 00 FF and 40 30 20. Indices 2
    // and 3 have no entry and come out as zeros, and 4 pixels fill the 12-byte stride with no
    // padding.
    EXPECT_EQ(Load(file, "palette", png), Bytes({0x10, 0x00, 0xFF, 0x40, 0x30, 0x20, 0, 0, 0, 0, 0, 0}));
}

TEST(PngDecode, AncillaryChunksAreSkipped)
{
    // unknown ancillary chunks, a tRNS key colour and a palette suggestion change nothing
    const Bytes file = TinyRgb({Chunk("abCD", {1, 2, 3}), Chunk("tRNS", {0, 10, 0, 20, 0, 30}),
                                Chunk("PLTE", {1, 2, 3}), Chunk("tEXt", {'a', 0, 'b'})});
    TPNGObject png;
    // The output is just TinyRgbRows in BGR order, as if the four chunks were absent.
    EXPECT_EQ(Load(file, "ancillary", png), Bytes({30, 20, 10, 60, 50, 40, 90, 80, 70, 120, 110, 100}));
}

// ---- robustness ----------------------------------------------------------

TEST(PngRobustness, EveryPrefixOfAGoodFileIsRefused)
{
    // Every length from 0 up to one byte short is tried, and each must throw EPNGError; another
    // exception type escapes and fails the test.
    for (const char* name : {"basn2c08.png", "basi6a16.png", "basn3p04.png"}) {
        const Bytes file = ReadWholeFile((SuiteDir() / name).string());
        for (std::size_t n = 0; n < file.size(); ++n) {
            TPNGObject png;
            try {
                png.LoadFromMemory(file.data(), n);
                ADD_FAILURE() << name << " cut at " << n << ": loaded";
            } catch (const EPNGError&) {
            }
        }
    }
}

TEST(PngRobustness, EveryByteFlippedGivesAPictureOrAnError)
{
    // With checksums off the damage reaches the header checks, inflate and the filters.
    for (const char* name : {"basn2c08.png", "basi0g04.png", "s09i3p02.png"}) {
        Bytes file = ReadWholeFile((SuiteDir() / name).string());
        for (std::size_t i = 0; i < file.size(); ++i)
            for (std::uint8_t mask : {0x01, 0x80, 0xFF}) {
                // Each byte is flipped with a mask and restored after the load, so every load sees
                // exactly one damaged byte. Any Exception is accepted; a load that succeeds must
                // leave a buffer of exactly stride times height.
                file[i] ^= mask;
                TPNGObject png;
                png.SetVerifyChecksums(false);
                try {
                    png.LoadFromMemory(file.data(), file.size());
                    ASSERT_EQ(png.PixelBytes(), png.BytesPerLine() * png.Height()) << name << " byte " << i;
                } catch (const Exception&) {
                }
                file[i] ^= mask;
            }
    }
}

// The fuzz target's seeds, replayed: PngSuite files behind the byte that
// chooses the code. Each reads, with checksums, to the same picture on every
// row and checksum code this processor has.
TEST(PngRobustness, FuzzSeedsReadAlikeOnEveryCode)
{
    // The seed folder lies under the source tree. Each seed's first byte is the fuzz target's
    // choice byte and is skipped, so the rest is a plain PNG file.
    const char* src = std::getenv("ZEN_SOURCE_DIR");
    ASSERT_NE(src, nullptr) << "ZEN_SOURCE_DIR not set";
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(src) / "tests/platform/png/seeds")) {
        const std::string name = entry.path().filename().string();
        const Bytes seed = ReadWholeFile(entry.path().string());
        // A seed of one byte would leave an empty file to read.
        ASSERT_GT(seed.size(), 1u) << name;
        ++seen;
        TPNGObject first;
        first.SetCodes(PngRowCode::Portable, PngCrcCode::Zlib);
        ASSERT_NO_THROW(first.LoadFromMemory(seed.data() + 1, seed.size() - 1)) << name;
        // Each SSE2 and SSSE3 row code with each checksum code must read the seed without a throw
        // and give the same bytes as the portable rows with zlib's checksums.
        for (PngRowCode rows : {PngRowCode::Sse2, PngRowCode::Ssse3})
            for (PngCrcCode crc : {PngCrcCode::Zlib, PngCrcCode::Pclmul}) {
                TPNGObject png;
                png.SetCodes(rows, crc);
                ASSERT_NO_THROW(png.LoadFromMemory(seed.data() + 1, seed.size() - 1)) << name;
                ASSERT_EQ(png.PixelBytes(), first.PixelBytes()) << name;
                EXPECT_EQ(std::memcmp(png.Pixels(), first.Pixels(), png.PixelBytes()), 0)
                    << name << " rows " << int(rows) << " crc " << int(crc);
            }
    }
    EXPECT_GT(seen, 0) << "no seeds found";
}

TEST(PngFile, MissingFileRaisesTheFileOpenError)
{
    // A fixed name in the temporary folder that is expected not to exist. The loader must throw
    // EFOpenError, not EPNGError, and leave no pixels.
    const std::string path = (fs::temp_directory_path() / "zentrevo-no-such-file.png").string();
    TPNGObject png;
    EXPECT_THROW(png.LoadFromFile(path), EFOpenError);
    EXPECT_EQ(png.Pixels(), nullptr);
}

} // namespace
