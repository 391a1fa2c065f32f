// The PNG reader's stages behind the chunk walk (PngImage.cpp): the header's
// fields, the interlace passes, the inflated stream and the rows turned into
// the picture. Internal to the reader.
#pragma once

#include "Picture24.h"
#include "PngImage.h"
#include "PngRows.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

[[noreturn]] void PngFail(PngError error, std::string_view detail = {});
[[noreturn]] void PngOutOfMemory();

inline std::uint32_t ReadBE32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

struct PngHeader {
    std::uint32_t width = 0, height = 0;
    unsigned depth = 0, colorType = 0, interlace = 0;
    unsigned bitsPerPixel = 0;
    unsigned filterStride = 0; // distance of the byte a filter refers to: one pixel, at least one byte
};

// One IDAT chunk's data.
struct PngSpan {
    const std::uint8_t* data;
    std::size_t size;
};

struct PngPalette {
    std::uint8_t rgb[256 * 3] = {};
    unsigned entries = 0;
};

// The 13 bytes of an IHDR chunk; raises the reader's error for a header that
// is not read.
PngHeader ParsePngHeader(const std::uint8_t* p);

// Inflates the IDAT run, reverses the filters and converts the rows into the
// picture: the palette for colour type 3, gammaValue when a gAMA chunk came
// before the data, verify for zlib's Adler-32, code for the row stages.
Picture24 DecodePngPicture(const PngHeader& h, const std::vector<PngSpan>& idat, const PngPalette* palette,
                           const std::uint32_t* gammaValue, bool verify, PngRowCode code);
