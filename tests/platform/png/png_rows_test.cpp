// The row stages of the PNG reader, portable, SSE2 and SSSE3, on rows this
// test filters itself: every filter type at every pixel size, read as it is
// and with red and blue exchanged, widths around the block sizes of the SIMD
// code, and data that makes Paeth's choice tie or change.
#include "PngRows.h"
#include "PngTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

enum class Data { Random, FewLevels, Smooth, Extremes, Flat };

// Random bytes; few levels make ties between Paeth's distances; smooth rows
// make Paeth pick the left pixel for long runs, broken now and then; flat
// rows repeat a pixel for a while, then change one of its bytes.
Bytes RowOf(Data kind, std::size_t len, std::size_t bpp, std::mt19937& random)
{
    Bytes row(len);
    if (kind == Data::Flat) {
        for (std::size_t i = 0; i < len; ++i)
            row[i] = i < bpp ? static_cast<std::uint8_t>(random()) : row[i - bpp];
        for (std::size_t i = bpp; i < len; i += bpp)
            if (random() % 7 == 0)
                for (std::size_t j = i + random() % bpp; j < len; j += bpp)
                    row[j] = static_cast<std::uint8_t>(row[j] + 1 + random() % 254);
        return row;
    }
    int level = int(random() % 256);
    for (std::size_t i = 0; i < len; ++i) {
        switch (kind) {
        case Data::Random:
            row[i] = static_cast<std::uint8_t>(random());
            break;
        case Data::FewLevels:
            row[i] = static_cast<std::uint8_t>(random() % 3 * 2);
            break;
        case Data::Smooth:
            level += random() % 23 == 0 ? int(random() % 256) : int(random() % 3) - 1;
            row[i] = static_cast<std::uint8_t>(level);
            break;
        case Data::Extremes:
            row[i] = random() % 2 ? 255 : 0;
            break;
        case Data::Flat: // made above
            break;
        }
    }
    return row;
}

// Every code up to the best that this processor has.
std::vector<PngRowCode> Codes()
{
    std::vector<PngRowCode> codes;
    for (PngRowCode code : {PngRowCode::Portable, PngRowCode::Sse2, PngRowCode::Ssse3})
        if (codes.empty() || codes.back() != PngBestRowCode())
            codes.push_back(code);
    return codes;
}

const char* Name(PngRowCode code)
{
    return code == PngRowCode::Portable ? "portable" : code == PngRowCode::Sse2 ? "sse2" : "ssse3";
}

Bytes RedBlueSwapped(Bytes row)
{
    for (std::size_t i = 0; i + 2 < row.size(); i += 3)
        std::swap(row[i], row[i + 2]);
    return row;
}

// want, filtered against prev, unfiltered again by code; with swap, in the
// order blue, green, red, against prev in that order.
::testing::AssertionResult Unfilters(PngRowCode code, const Bytes& want, const Bytes& prev, std::size_t bpp,
                                     unsigned type, bool swap)
{
    // Rows of exactly their length: the sanitizer sees any access outside them.
    const Bytes filtered = pngtest::FilterRow(want, prev, bpp, type);
    const Bytes above = swap ? RedBlueSwapped(prev) : prev;
    Bytes got(want.size());
    if (!PngUnfilterRow(code, got.data(), filtered.data(), above.data(), bpp, type, want.size(), swap))
        return ::testing::AssertionFailure() << "refused";
    if (got != (swap ? RedBlueSwapped(want) : want))
        return ::testing::AssertionFailure() << "wrong bytes";
    return ::testing::AssertionSuccess();
}

TEST(PngRows, EveryFilterAtEveryPixelSizeAndWidthRestoresTheRow)
{
    // Widths around the 16-byte blocks and the two-pixel tail of 3-byte pixels.
    const std::size_t widths[] = {1, 2, 3, 4, 5, 6, 7, 8, 15, 16, 17, 31, 32, 33, 100, 257};
    std::mt19937 random(5);
    for (PngRowCode code : Codes())
        for (std::size_t bpp : {1, 2, 3, 4, 6, 8})
            for (bool swap : {false, true})
                for (unsigned type = 0; type <= 4 && (!swap || bpp == 3); ++type)
                    for (std::size_t width : widths)
                        for (Data kind :
                             {Data::Random, Data::FewLevels, Data::Smooth, Data::Extremes, Data::Flat}) {
                            const std::size_t len = width * bpp;
                            const Bytes prev = RowOf(kind, len, bpp, random),
                                        want = RowOf(kind, len, bpp, random);
                            ASSERT_TRUE(Unfilters(code, want, prev, bpp, type, swap))
                                << Name(code) << " filter=" << type << " bpp=" << bpp << " width=" << width
                                << " data=" << int(kind) << (swap ? " red and blue swapped" : "");
                        }
}

TEST(PngRows, FilterTypesAbove4AreRefused)
{
    for (PngRowCode code : Codes())
        for (std::size_t bpp : {1, 3, 4})
            for (unsigned type : {5u, 255u}) {
                Bytes src(12, 7), prev(12, 9), dst(12);
                EXPECT_FALSE(
                    PngUnfilterRow(code, dst.data(), src.data(), prev.data(), bpp, type, src.size(), false))
                    << Name(code) << " type " << type << " bpp " << bpp;
            }
}

// Rows that are not whole pixels, and a red and blue swap of pixels that are
// not 3 bytes: the vector code would stop at the last whole pixel, so every
// code refuses them as the portable code does and writes nothing. The
// lengths leave a tail after one or more 16-byte blocks.
TEST(PngRows, RowsOfPartPixelsAreRefusedAlikeByEveryCode)
{
    struct Case {
        std::size_t bpp, len;
        bool swap;
    };
    const Case cases[] = {
        {3, 1, false},  {3, 4, false},  {3, 17, false}, {3, 47, false}, {3, 49, false}, {4, 2, false},
        {4, 18, false}, {4, 67, false}, {2, 33, false}, {6, 40, false}, {8, 36, false}, {3, 16, true},
        {3, 50, true},  {4, 48, true},  {1, 30, true},  {6, 48, true},
    };
    std::mt19937 random(13);
    for (const Case& c : cases)
        for (unsigned type = 0; type <= 4; ++type) {
            Bytes src(c.len), prev(c.len);
            for (std::size_t i = 0; i < c.len; ++i)
                src[i] = static_cast<std::uint8_t>(random()), prev[i] = static_cast<std::uint8_t>(random());
            const Bytes untouched(c.len, 0xA5);
            Bytes portable = untouched;
            const bool portableTook = PngUnfilterRow(PngRowCode::Portable, portable.data(), src.data(),
                                                     prev.data(), c.bpp, type, c.len, c.swap);
            for (PngRowCode code : Codes()) {
                Bytes dst = untouched;
                const bool took =
                    PngUnfilterRow(code, dst.data(), src.data(), prev.data(), c.bpp, type, c.len, c.swap);
                const std::string what = std::string(Name(code)) + " filter=" + std::to_string(type) +
                                         " bpp=" + std::to_string(c.bpp) + " len=" + std::to_string(c.len) +
                                         (c.swap ? " red and blue swapped" : "");
                EXPECT_EQ(took, portableTook) << what;
                EXPECT_EQ(dst, portable) << what;
                EXPECT_FALSE(took) << what;
                EXPECT_EQ(dst, untouched) << what;
            }
        }
}

TEST(PngRows, RgbAndRgbaBecomeBlueGreenRed)
{
    std::mt19937 random(9);
    for (PngRowCode code : Codes())
        for (std::size_t channels : {3, 4})
            for (std::size_t n = 0; n <= 40; ++n) {
                const std::string what = std::string(Name(code)) + " channels=" + std::to_string(channels) +
                                         " pixels=" + std::to_string(n);
                Bytes src(channels * n), want;
                for (auto& b : src)
                    b = static_cast<std::uint8_t>(random());
                for (std::size_t i = 0; i < n; ++i)
                    for (std::size_t c : {2, 1, 0})
                        want.push_back(src[i * channels + c]);
                Bytes dst(3 * n); // exactly: nothing may be written beyond
                if (channels == 3)
                    PngRgbToBgr(code, src.data(), n, dst.data());
                else
                    PngRgbaToBgr(code, src.data(), n, dst.data());
                EXPECT_EQ(dst, want) << what;
            }
}

} // namespace
