// What the PNG tests and the PNG benchmark share: the encoder's side of the
// row filters, and reading a PNG held in memory through libpng.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pngtest {

using Bytes = std::vector<std::uint8_t>;

inline int PaethPredictor(int a, int b, int c)
{
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// The encoder's side: cur filtered with type against prev (zeros for the
// first row), bpp bytes from one pixel to the next.
inline Bytes FilterRow(const Bytes& cur, const Bytes& prev, std::size_t bpp, unsigned type)
{
    Bytes out(cur.size());
    for (std::size_t i = 0; i < cur.size(); ++i) {
        int a = i >= bpp ? cur[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
        int pred = type == 0   ? 0
                   : type == 1 ? a
                   : type == 2 ? b
                   : type == 3 ? (a + b) / 2
                               : PaethPredictor(a, b, c);
        out[i] = static_cast<std::uint8_t>(cur[i] - pred);
    }
    return out;
}

// libpng's reader over bytes in memory.
struct Cursor {
    const std::uint8_t* p;
    std::size_t left;
};

inline void ReadFromCursor(png_structp png, png_bytep out, png_size_t n)
{
    auto* c = static_cast<Cursor*>(png_get_io_ptr(png));
    if (n > c->left)
        png_error(png, "end of data");
    std::memcpy(out, c->p, n);
    c->p += n;
    c->left -= n;
}

} // namespace pngtest
