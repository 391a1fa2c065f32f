#include "WindowOutline.h"

#include <cstddef>

namespace {

// The first run of window pixels in one row; false when the row has none.
bool FirstRun(const std::uint8_t* row, std::int32_t width, std::int32_t& x1, std::int32_t& x2)
{
    std::int32_t x = 0;
    while (x < width && IsKeyColour(row + 3 * static_cast<std::ptrdiff_t>(x)))
        ++x;
    if (x == width)
        return false;
    x1 = x;
    // The run ends at the next key pixel; what lies after it is not read.
    while (x < width && !IsKeyColour(row + 3 * static_cast<std::ptrdiff_t>(x)))
        ++x;
    x2 = x;
    return true;
}

} // namespace

std::vector<OutlineRow> OutlineRows(std::int32_t width, std::int32_t height, const void* bits,
                                    std::int32_t rowSize)
{
    std::vector<OutlineRow> rows;
    if (height <= 0 || width <= 0)
        return rows;
    const auto* base = static_cast<const std::uint8_t*>(bits);
    for (std::int32_t y = 0; y < height; ++y) {
        // Row y from the top is row height - 1 - y in the bottom-up memory.
        const std::uint8_t* row = base + static_cast<std::ptrdiff_t>(std::int64_t{height - 1 - y} * rowSize);
        std::int32_t x1 = 0, x2 = 0;
        if (FirstRun(row, width, x1, x2))
            rows.push_back({y, x1, x2});
    }
    return rows;
}
