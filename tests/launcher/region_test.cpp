#include "DibImage.h"
#include "RowPictures.h"
#include "WindowOutline.h"
#include "WindowRegion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Owns a region for one test.
struct Region {
    HRGN handle;
    explicit Region(HRGN h) : handle(h) {}
    ~Region() { DeleteObject(handle); }
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;
};

// The region read back with GetRegionData, as one [X1, X2) span per row that
// each rectangle covers, ordered by row and column.
std::vector<OutlineRow> Spans(HRGN region)
{
    std::vector<OutlineRow> spans;
    const DWORD size = GetRegionData(region, 0, nullptr);
    if (size == 0) {
        ADD_FAILURE() << "GetRegionData gave no size";
        return spans;
    }
    std::vector<std::uint8_t> buffer(size);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    if (GetRegionData(region, size, data) == 0) {
        ADD_FAILURE() << "GetRegionData failed";
        return spans;
    }
    const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
    for (DWORD i = 0; i < data->rdh.nCount; ++i)
        for (LONG y = rects[i].top; y < rects[i].bottom; ++y)
            spans.push_back({y, rects[i].left, rects[i].right});
    std::sort(spans.begin(), spans.end(),
              [](const OutlineRow& a, const OutlineRow& b) { return a.Y != b.Y ? a.Y < b.Y : a.X1 < b.X1; });
    return spans;
}

// A 24-bit picture from its rows, top row first (see RowPictures.h).
void FillPicture(TDibImage& dib, const std::vector<std::string>& rows)
{
    const int height = int(rows.size()), width = int(rows[0].size());
    ASSERT_TRUE(dib.SetSize(width, height, 24));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            PutPixel(dib.GetBits() + std::size_t(height - 1 - y) * dib.GetBytesPerLine() + 3 * x, rows[y][x]);
}

} // namespace

TEST(WindowRegion, OneRectangleForTheFirstRunOfEachRow)
{
    struct Case {
        std::vector<std::string> rows; // top row first
        std::vector<OutlineRow> expected;
    } const cases[] = {
        {{"KKAAAKK"}, {{0, 2, 5}}},
        {{"AAAKAA"}, {{0, 0, 3}}},
        {{"AAAA"}, {{0, 0, 4}}},
        {{"KA"}, {{0, 1, 2}}},
        {{"K123K"}, {{0, 1, 4}}},
        // The top row, last in memory, is row 0.
        {{"AKK", "KKK", "KKK"}, {{0, 0, 1}}},
        {{"KKK", "KKK", "KKA"}, {{2, 2, 3}}},
        // A key-only row is a slit through the window.
        {{"AAAA", "KKKK", "KAAK", "AAKA"}, {{0, 0, 4}, {2, 1, 3}, {3, 0, 2}}},
        // Rows with the same run: GDI may merge them; the area is the same.
        {{"KAAK", "KAAK", "KAAK"}, {{0, 1, 3}, {1, 1, 3}, {2, 1, 3}}},
    };
    for (const Case& c : cases) {
        TDibImage dib;
        FillPicture(dib, c.rows);
        Region region(BuildWindowRegion(dib.GetBitmapInfo(), dib.GetBits(), dib.GetBytesPerLine()));
        ASSERT_NE(region.handle, nullptr) << ShowRows(c.rows);
        EXPECT_EQ(Show(Spans(region.handle)), Show(c.expected)) << ShowRows(c.rows);
    }
}

TEST(WindowRegion, NothingToShowGivesTheEmptyRegion)
{
    {
        TDibImage dib;
        FillPicture(dib, {"KKKK", "KKKK", "KKKK"});
        Region region(BuildWindowRegion(dib.GetBitmapInfo(), dib.GetBits(), dib.GetBytesPerLine()));
        RECT box;
        EXPECT_EQ(GetRgnBox(region.handle, &box), NULLREGION) << "all key";
    }
    // No rows or no columns: the pixels are not read (there are none).
    struct Case {
        LONG width, height;
    } const cases[] = {{5, 0}, {5, -3}, {0, 5}, {-2, 5}, {0, 0}};
    for (const Case& c : cases) {
        BITMAPINFO header{};
        header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        header.bmiHeader.biWidth = c.width;
        header.bmiHeader.biHeight = c.height;
        header.bmiHeader.biPlanes = 1;
        header.bmiHeader.biBitCount = 24;
        Region region(BuildWindowRegion(&header, nullptr, 16));
        ASSERT_NE(region.handle, nullptr) << c.width << " x " << c.height;
        RECT box;
        EXPECT_EQ(GetRgnBox(region.handle, &box), NULLREGION) << c.width << " x " << c.height;
    }
}

TEST(WindowRegion, BoxIsThePicturesWindowPartWhateverTheWindowSize)
{
    // Pictures smaller and larger than the window's 708 x 438: the region is
    // the picture's, not the window's.
    struct Case {
        int width, height;
        RECT inside; // the pixels that are not key-coloured
    } const cases[] = {
        {600, 400, {0, 0, 600, 400}},
        {800, 500, {20, 10, 780, 490}},
        {800, 500, {0, 0, 800, 500}},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.width) + " x " + std::to_string(c.height);
        TDibImage dib;
        ASSERT_TRUE(dib.SetSize(c.width, c.height, 24)) << name;
        std::vector<OutlineRow> expected;
        for (int y = 0; y < c.height; ++y) {
            std::uint8_t* row = dib.GetBits() + std::size_t(c.height - 1 - y) * dib.GetBytesPerLine();
            for (int x = 0; x < c.width; ++x) {
                const bool inside =
                    x >= c.inside.left && x < c.inside.right && y >= c.inside.top && y < c.inside.bottom;
                std::memcpy(row + 3 * x, inside ? "\x20\x60\xA0" : "\xFF\x00\xFF", 3);
            }
            if (y >= c.inside.top && y < c.inside.bottom)
                expected.push_back({y, c.inside.left, c.inside.right});
        }
        Region region(BuildWindowRegion(dib.GetBitmapInfo(), dib.GetBits(), dib.GetBytesPerLine()));
        RECT box{};
        EXPECT_EQ(GetRgnBox(region.handle, &box), SIMPLEREGION) << name;
        EXPECT_EQ(box.left, c.inside.left) << name;
        EXPECT_EQ(box.top, c.inside.top) << name;
        EXPECT_EQ(box.right, c.inside.right) << name;
        EXPECT_EQ(box.bottom, c.inside.bottom) << name;
        EXPECT_EQ(Show(Spans(region.handle)), Show(expected)) << name;
    }
}
