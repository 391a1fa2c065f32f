// The window's outline, computed from the background picture without Windows:
// in each pixel row the first run of pixels that are not magenta belongs to
// the window, and the rest of the row does not. WindowRegion turns the runs
// into a GDI region; keeping the scan here lets it be tested on tiny buffers.
#pragma once

#include <cstdint>
#include <vector>

// One row's part of the outline: columns [X1, X2) of picture row Y, counted
// from the picture's top.
struct OutlineRow {
    std::int32_t Y;
    std::int32_t X1;
    std::int32_t X2;

    bool operator==(const OutlineRow&) const = default;
};

// A pixel outside the window: blue FF, green 00, red FF exactly, no tolerance.
inline bool IsKeyColour(const std::uint8_t* pixel)
{
    return pixel[0] == 0xFF && pixel[1] == 0x00 && pixel[2] == 0xFF;
}

// The outline of a 24-bit picture width x height (as a header's biWidth and
// biHeight) whose rows are stored bottom-up, rowSize bytes apart, from bits.
// Rows without a window pixel are left out, so the result is ordered by Y and
// holds at most one entry per row. Nothing is read when width or height is 0
// or less. Each row's scan stops at the first key pixel after its run, and
// every pixel is read as 3 bytes: a row must hold 3 x width bytes, or at least
// reach that key pixel.
std::vector<OutlineRow> OutlineRows(std::int32_t width, std::int32_t height, const void* bits,
                                    std::int32_t rowSize);
