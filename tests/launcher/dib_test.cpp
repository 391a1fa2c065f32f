#include "DibImage.h"

#include "SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Records the size of every block the buffer asks for; hands out blocks
// filled with a pattern so that only the buffer's own zero-fill makes them
// zero, or fails the call numbered failAt (1 = the first).
struct AllocationLog {
    static inline std::vector<std::size_t> sizes;
    static inline std::size_t failAt = 0;

    static void* Allocate(std::size_t size)
    {
        sizes.push_back(size);
        if (sizes.size() == failAt)
            return nullptr;
        void* block = std::malloc(size);
        if (block)
            std::memset(block, 0xCD, size);
        return block;
    }
};

// Installs the recording allocator for one scope.
class LoggedAllocations {
public:
    explicit LoggedAllocations(std::size_t failAt = 0)
    {
        AllocationLog::sizes.clear();
        AllocationLog::failAt = failAt;
        previous_ = SetDibAllocator(&AllocationLog::Allocate);
    }
    ~LoggedAllocations() { SetDibAllocator(previous_); }
    const std::vector<std::size_t>& Sizes() const { return AllocationLog::sizes; }

private:
    TDibAllocator previous_;
};

bool AllZero(const void* block, std::size_t size)
{
    const auto* p = static_cast<const std::uint8_t*>(block);
    for (std::size_t i = 0; i < size; ++i)
        if (p[i] != 0)
            return false;
    return true;
}

void ExpectEmpty(const TDibImage& dib, const std::string& what)
{
    EXPECT_EQ(dib.GetWidth(), 0) << what;
    EXPECT_EQ(dib.GetHeight(), 0) << what;
    EXPECT_EQ(dib.GetBitCount(), 0u) << what;
    EXPECT_EQ(dib.GetImageSize(), 0u) << what;
    EXPECT_EQ(dib.GetBytesPerLine(), 0) << what;
    EXPECT_EQ(dib.GetBits(), nullptr) << what;
    EXPECT_EQ(dib.GetBitmapInfo(), nullptr) << what;
}

} // namespace

TEST(CalcBytesPerLine, RoundsRowBitsUpToWholeDwords)
{
    struct Case {
        std::int32_t width, bitCount, expected;
    } const cases[] = {
        {1, 24, 4},
        {3, 24, 12},
        {5, 24, 16},
        {3, 1, 4},
        {33, 1, 8},
        {100, 4, 52},
        {7, 32, 28},
        {0, 24, 0},
        {24, 24, 72},
        {708, 24, 2124},
        {1, 0, 0},
        // The 32-bit arithmetic wraps, and the last shift is unsigned.
        {0x7FFFFFFF, 32, 0x1FFFFFFC}, // 0xFFFFFFE0 bits
        {0x40000000, 2, 0x10000000},  // 0x80000000 bits: positive after the shift
        {0x10000000, 32, 0},          // 2^33 bits wrap to 0
        {0x10000001, 16, 4},          // 2^32 + 16 bits wrap to 16
        {-1, 24, 0},                  // -24 + 31 = 7, rounded down to 0
        {-1, 1, 0},
        {-5, -8, 8},          // 40 bits
        {-1, 32, 0x1FFFFFFC}, // -32 + 31 = -1
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalcBytesPerLine(c.width, c.bitCount), c.expected) << c.width << " x " << c.bitCount;
}

TEST(DibImage, EmptyBufferDescribesNothingAndDrawsNothing)
{
    TDibImage fresh;
    ExpectEmpty(fresh, "new");
    EXPECT_FALSE(fresh.Draw(nullptr, 0, 0, -1, -1, 0, 0));

    TDibImage cleared;
    cleared.SetSize(10, 10, 24);
    cleared.Clear();
    ExpectEmpty(cleared, "after Clear");
    EXPECT_FALSE(cleared.Draw(nullptr, 0, 0, -1, -1, 0, 0));

    // An empty buffer already counts as 0 x 0 at 0 bits.
    LoggedAllocations log;
    TDibImage zero;
    EXPECT_TRUE(zero.SetSize(0, 0, 0));
    ExpectEmpty(zero, "SetSize(0, 0, 0)");
    EXPECT_TRUE(log.Sizes().empty());
}

TEST(DibImage, SetSizeAllocatesZeroedHeaderAndRows)
{
    struct Case {
        std::int32_t width, height, bitCount;
        std::size_t headerSize;
        std::int32_t bytesPerLine;
        std::uint32_t imageSize;
    } const cases[] = {
        {24, 24, 24, 40, 72, 1728},
        {10, 10, 24, 40, 32, 320},
        {100, 10, 8, 1064, 100, 1000},
        {10, 10, 1, 48, 4, 40},
        {10, 10, 4, 104, 8, 80},
        {7, 3, 32, 40, 28, 84},
        {708, 438, 24, 40, 2124, 930312},
        // A picture without pixels gets a header but no pixel memory.
        {0, 10, 24, 40, 0, 0},
        {10, 0, 24, 40, 32, 0},
    };
    for (const Case& c : cases) {
        const std::string name =
            std::to_string(c.width) + " x " + std::to_string(c.height) + " x " + std::to_string(c.bitCount);
        LoggedAllocations log;
        TDibImage dib;
        ASSERT_TRUE(dib.SetSize(c.width, c.height, c.bitCount)) << name;
        std::vector<std::size_t> expectedBlocks{c.headerSize};
        if (c.imageSize)
            expectedBlocks.push_back(c.imageSize);
        EXPECT_EQ(log.Sizes(), expectedBlocks) << name;

        EXPECT_EQ(dib.GetWidth(), c.width) << name;
        EXPECT_EQ(dib.GetHeight(), c.height) << name;
        EXPECT_EQ(dib.GetBitCount(), std::uint32_t(c.bitCount)) << name;
        EXPECT_EQ(dib.GetBytesPerLine(), c.bytesPerLine) << name;
        EXPECT_EQ(dib.GetImageSize(), c.imageSize) << name;

        const BITMAPINFO* info = dib.GetBitmapInfo();
        ASSERT_NE(info, nullptr) << name;
        const BITMAPINFOHEADER& h = info->bmiHeader;
        EXPECT_EQ(h.biSize, 40u) << name;
        EXPECT_EQ(h.biWidth, c.width) << name;
        EXPECT_EQ(h.biHeight, c.height) << name;
        EXPECT_EQ(h.biPlanes, 1u) << name;
        EXPECT_EQ(h.biBitCount, c.bitCount) << name;
        EXPECT_EQ(h.biCompression, DWORD(BI_RGB)) << name;
        EXPECT_EQ(h.biSizeImage, c.imageSize) << name;
        EXPECT_EQ(h.biXPelsPerMeter | h.biYPelsPerMeter | h.biClrUsed | h.biClrImportant, 0u) << name;
        // The palette entries stay black.
        EXPECT_TRUE(AllZero(reinterpret_cast<const std::uint8_t*>(info) + 40, c.headerSize - 40)) << name;

        if (c.imageSize) {
            ASSERT_NE(dib.GetBits(), nullptr) << name;
            EXPECT_TRUE(AllZero(dib.GetBits(), c.imageSize)) << name;
        } else {
            EXPECT_EQ(dib.GetBits(), nullptr) << name;
            EXPECT_FALSE(dib.Draw(nullptr, 0, 0, -1, -1, 0, 0)) << name;
        }
    }
}

TEST(DibImage, SameSizeKeepsTheBlocksAndAnyChangeGivesNewZeroedOnes)
{
    struct Case {
        std::int32_t width, height, bitCount;
    } const changes[] = {{11, 10, 24}, {10, 11, 24}, {10, 10, 32}, {10, 10, 8}, {0, 10, 24}};
    for (const Case& c : changes) {
        const std::string name =
            std::to_string(c.width) + " x " + std::to_string(c.height) + " x " + std::to_string(c.bitCount);
        TDibImage dib;
        dib.SetSize(10, 10, 24);
        std::uint8_t* bits = dib.GetBits();
        BITMAPINFO* info = dib.GetBitmapInfo();
        std::memset(bits, 0x5A, dib.GetImageSize());
        {
            LoggedAllocations log;
            EXPECT_TRUE(dib.SetSize(10, 10, 24)) << name;
            EXPECT_TRUE(log.Sizes().empty()) << name;
        }
        EXPECT_EQ(dib.GetBits(), bits) << name;
        EXPECT_EQ(dib.GetBitmapInfo(), info) << name;
        EXPECT_EQ(bits[0], 0x5A) << name;
        EXPECT_EQ(bits[319], 0x5A) << name;

        LoggedAllocations log;
        EXPECT_TRUE(dib.SetSize(c.width, c.height, c.bitCount)) << name;
        EXPECT_EQ(log.Sizes().size(), dib.GetImageSize() ? 2u : 1u) << name;
        EXPECT_EQ(dib.GetWidth(), c.width) << name;
        EXPECT_EQ(dib.GetBitCount(), std::uint32_t(c.bitCount)) << name;
        if (dib.GetImageSize()) {
            EXPECT_TRUE(AllZero(dib.GetBits(), dib.GetImageSize())) << name;
        }
    }
}

TEST(DibImage, SizesItCannotHoldLeaveItEmptyAndRaiseOutOfMemory)
{
    // Negative values, a bit count beyond the header's 16-bit field, a row
    // size that wraps, and pixel memory of 2^31 bytes or more are refused
    // before anything is allocated: the header never describes more pixel
    // bytes than the buffer holds.
    struct Case {
        std::int32_t width, height, bitCount;
    } const cases[] = {
        {-1, 10, 24},        {10, -1, 24},      {-1, -1, 24},       {10, 10, -1},       {INT32_MIN, 1, 24},
        {10, 10, 0x10000},   {10, 10, 0x10018}, {65535, 65535, 24}, {16384, 32768, 32}, // exactly 2^31 bytes
        {0x10000001, 1, 16}, // 2^32 + 16 bits: the row would wrap to 4 bytes
        {0x7FFFFFFF, 0, 32}, // no pixels, but the row size would wrap
        {1, 0x7FFFFFFF, 32},
    };
    for (const Case& c : cases) {
        const std::string name =
            std::to_string(c.width) + " x " + std::to_string(c.height) + " x " + std::to_string(c.bitCount);
        TDibImage dib;
        dib.SetSize(10, 10, 24);
        LoggedAllocations log;
        try {
            dib.SetSize(c.width, c.height, c.bitCount);
            ADD_FAILURE() << name << ": no exception";
        } catch (const EOutOfMemory& e) {
            EXPECT_EQ(e.Message(), SOutOfMemory) << name;
        }
        EXPECT_TRUE(log.Sizes().empty()) << name;
        ExpectEmpty(dib, name);
    }
}

TEST(DibImage, FailedAllocationRaisesOutOfMemory)
{
    {
        // Just below 2^31 bytes is allowed: the pixel memory is asked for.
        // When it cannot be had, the new header stays without pixels.
        TDibImage dib;
        dib.SetSize(2, 2, 24);
        LoggedAllocations log(2);
        EXPECT_THROW(dib.SetSize(16384, 32767, 32), EOutOfMemory);
        EXPECT_EQ(log.Sizes(), (std::vector<std::size_t>{40, 0x7FFF0000}));
        EXPECT_EQ(dib.GetWidth(), 16384);
        EXPECT_EQ(dib.GetHeight(), 32767);
        EXPECT_EQ(dib.GetBytesPerLine(), 65536);
        EXPECT_EQ(dib.GetBits(), nullptr);
        EXPECT_FALSE(dib.Draw(nullptr, 0, 0, -1, -1, 0, 0));
    }
    {
        // Without the header the buffer is empty; the old picture is gone.
        TDibImage dib;
        dib.SetSize(2, 2, 24);
        LoggedAllocations log(1);
        EXPECT_THROW(dib.SetSize(10, 10, 24), EOutOfMemory);
        EXPECT_EQ(log.Sizes(), (std::vector<std::size_t>{40}));
        ExpectEmpty(dib, "header failed");
    }
}

namespace {

constexpr std::uint32_t Untouched = 0x123456;

// A canvas of Untouched pixels.
class Canvas : public testsupport::Canvas {
public:
    Canvas(int width, int height) : testsupport::Canvas(width, height, Untouched) {}
};

// The colour the test pictures hold at column x of row y counted from the
// top: each pixel tells where it came from.
std::uint32_t SourceColour(int x, int y)
{
    return 0x400000u | (std::uint32_t(y & 0xFF) << 8) | std::uint32_t(x & 0xFF);
}

// A 24-bit picture of SourceColour pixels, written bottom-up as holders do.
void FillPicture(TDibImage& dib, int width, int height)
{
    ASSERT_TRUE(dib.SetSize(width, height, 24));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = dib.GetBits() + std::size_t(height - 1 - y) * dib.GetBytesPerLine() + 3 * x;
            const std::uint32_t c = SourceColour(x, y);
            p[0] = std::uint8_t(c), p[1] = std::uint8_t(c >> 8), p[2] = std::uint8_t(c >> 16);
        }
}

// Compares every canvas pixel: inside [left, left + width) x [top, top +
// height) it must be the picture's pixel (srcX + dx, srcY + dy), elsewhere
// untouched. Returns the first difference, or an empty text.
std::string CheckDrawn(const Canvas& canvas, int left, int top, int width, int height, int srcX, int srcY)
{
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x) {
            const bool inside = x >= left && x < left + width && y >= top && y < top + height;
            const std::uint32_t expected = inside ? SourceColour(srcX + x - left, srcY + y - top) : Untouched;
            if (canvas.Pixel(x, y) != expected) {
                char text[96];
                std::snprintf(text, sizeof text, "(%d, %d) is %06X, not %06X", x, y, canvas.Pixel(x, y),
                              expected);
                return text;
            }
        }
    return {};
}

} // namespace

TEST(DibImageDraw, CopiesTheRequestedBandTheRightWayUp)
{
    struct Case {
        const char* name;
        int pictureWidth, pictureHeight;
        int x, y, width, height, srcX, srcY;
        // What must appear: the rectangle drawn and the picture pixel at its
        // top-left corner.
        int left, top, drawnWidth, drawnHeight, fromX, fromY;
    } const cases[] = {
        {"whole picture", 7, 5, 0, 0, -1, -1, 0, 0, 0, 0, 7, 5, 0, 0},
        {"whole picture elsewhere", 7, 5, 30, 40, -1, -1, 0, 0, 30, 40, 7, 5, 0, 0},
        {"band", 120, 200, 10, 20, 100, 50, 5, 30, 10, 20, 100, 50, 5, 30},
        {"full width, two rows", 9, 6, 3, 4, -1, 2, 0, 1, 3, 4, 9, 2, 0, 1},
        {"three columns, full height", 9, 6, 3, 4, 3, -1, 2, 0, 3, 4, 3, 6, 2, 0},
        {"bottom row", 9, 6, 0, 0, 9, 1, 0, 5, 0, 0, 9, 1, 0, 5},
        // Rows 170..229 of 200 give a source y of -30, passed on as it is:
        // GDI draws the 30 rows that exist at the band's top and leaves the
        // rest of the destination alone.
        {"band reaching below the picture", 40, 200, 10, 20, 30, 60, 0, 170, 10, 20, 30, 30, 0, 170},
    };
    for (const Case& c : cases) {
        TDibImage dib;
        FillPicture(dib, c.pictureWidth, c.pictureHeight);
        Canvas canvas(256, 256);
        EXPECT_TRUE(dib.Draw(canvas.DC(), c.x, c.y, c.width, c.height, c.srcX, c.srcY)) << c.name;
        EXPECT_EQ(CheckDrawn(canvas, c.left, c.top, c.drawnWidth, c.drawnHeight, c.fromX, c.fromY), "")
            << c.name;
    }
}

TEST(DibImageDraw, ZeroWidthOrHeightDrawsNothing)
{
    // Only values below zero stand for the picture's size; 0 stays 0.
    struct Case {
        int width, height;
    } const cases[] = {{0, -1}, {-1, 0}, {0, 0}, {0, 5}};
    for (const Case& c : cases) {
        TDibImage dib;
        FillPicture(dib, 8, 8);
        Canvas canvas(32, 32);
        dib.Draw(canvas.DC(), 2, 2, c.width, c.height, 0, 0);
        EXPECT_EQ(CheckDrawn(canvas, 0, 0, 0, 0, 0, 0), "") << c.width << " x " << c.height;
    }
}
