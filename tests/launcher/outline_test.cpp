#include "RowPictures.h"
#include "WindowOutline.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A 24-bit picture from its rows, top row first, stored bottom-up with rows
// padded to 4 bytes, in a heap block of exactly that size so that the
// sanitizer sees any read past it.
struct Picture {
    std::int32_t width = 0, height = 0, rowSize = 0;
    std::vector<std::uint8_t> bits;
};

Picture MakePicture(const std::vector<std::string>& rows)
{
    Picture p;
    p.height = std::int32_t(rows.size());
    p.width = std::int32_t(rows[0].size());
    p.rowSize = (p.width * 3 + 3) & ~3;
    p.bits.assign(std::size_t(p.rowSize) * p.height, 0);
    for (std::int32_t y = 0; y < p.height; ++y)
        for (std::int32_t x = 0; x < p.width; ++x)
            PutPixel(&p.bits[std::size_t(p.height - 1 - y) * p.rowSize + 3 * x], rows[y][x]);
    return p;
}

} // namespace

TEST(Outline, FirstRunOfEachRow)
{
    struct Case {
        std::vector<std::string> rows; // top row first
        std::vector<OutlineRow> expected;
    } const cases[] = {
        {{"KKAAAKK"}, {{0, 2, 5}}},
        {{"AAAKAA"}, {{0, 0, 3}}}, // pixels after the hole are outside
        {{"AAAA"}, {{0, 0, 4}}},
        {{"KA"}, {{0, 1, 2}}},
        {{"KKKK"}, {}},
        {{"A"}, {{0, 0, 1}}},
        {{"K"}, {}},
        {{"....."}, {{0, 0, 5}}},
        // Colours one step from the key belong to the window.
        {{"K123K"}, {{0, 1, 4}}},
        {{"1"}, {{0, 0, 1}}},
        {{"2"}, {{0, 0, 1}}},
        {{"3"}, {{0, 0, 1}}},
        // The top row (last in memory) is row 0; key-only rows add nothing.
        {{"KAK", "KKK", "AAK"}, {{0, 1, 2}, {2, 0, 2}}},
        {{"AKKKK", "KKKKK", "KKKKK"}, {{0, 0, 1}}},
        {{"KKKKK", "KKKKK", "KKKKA"}, {{2, 4, 5}}},
        {{"KKK", "KKK"}, {}},
        {{"AAAAA", "KAAAK", "KKAKK", "KAAAK", "AAAAA"},
         {{0, 0, 5}, {1, 1, 4}, {2, 2, 3}, {3, 1, 4}, {4, 0, 5}}},
    };
    for (const Case& c : cases) {
        const Picture p = MakePicture(c.rows);
        EXPECT_EQ(Show(OutlineRows(p.width, p.height, p.bits.data(), p.rowSize)), Show(c.expected))
            << ShowRows(c.rows);
    }
}

TEST(Outline, NoRowsOrColumnsReadsNothing)
{
    // A null pixel pointer: any read would fault.
    struct Case {
        std::int32_t width, height;
    } const cases[] = {{0, 1}, {-1, 1}, {1, 0}, {1, -1}, {0, 0}, {INT_MIN, 5}, {5, INT_MIN}, {-3, -3}};
    for (const Case& c : cases)
        EXPECT_TRUE(OutlineRows(c.width, c.height, nullptr, 16).empty()) << c.width << " x " << c.height;
}

TEST(Outline, ScanStopsAtTheKeyPixelEndingTheRun)
{
    // One row said to be a million pixels wide, but only a few are in memory:
    // reading past the key pixel that ends the run would leave the block.
    struct Case {
        std::string pixels;
        OutlineRow expected;
    } const cases[] = {
        {"AK", {0, 0, 1}},
        {"KKAK", {0, 2, 3}},
        {"KAAAK", {0, 1, 4}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> row(c.pixels.size() * 3);
        for (std::size_t x = 0; x < c.pixels.size(); ++x)
            PutPixel(&row[3 * x], c.pixels[x]);
        EXPECT_EQ(Show(OutlineRows(1000000, 1, row.data(), 1 << 30)), Show({c.expected})) << c.pixels;
    }
}

TEST(Outline, RowsFollowTheRowSizeNotTheWidth)
{
    // Rows 40 bytes apart although 2 pixels need only 6.
    const std::int32_t rowSize = 40;
    std::vector<std::uint8_t> bits(rowSize * 3, 0);
    PutPixel(&bits[0 * rowSize + 0], 'K'); // bottom row: K A
    PutPixel(&bits[1 * rowSize + 0], 'K'); // middle row: K K
    PutPixel(&bits[1 * rowSize + 3], 'K');
    PutPixel(&bits[2 * rowSize + 3], 'K'); // top row: . K
    EXPECT_EQ(Show(OutlineRows(2, 3, bits.data(), rowSize)), Show({{0, 0, 1}, {2, 1, 2}}));
}
