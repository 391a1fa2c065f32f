// The reader behind the platform bitmap: turns the bytes of a Windows bitmap
// file into one picture in the layout the window code hands straight to GDI
// (24 bits per pixel, rows bottom-up, each row padded to a multiple of 4
// bytes). Platform-neutral, so it builds on the host for sanitizers and
// fuzzing.
//
// Read: the 12-byte OS/2 core header and the 40, 52, 56, 108 and 124-byte
// Windows headers; 1, 2, 4 and 8-bit palettes, RLE8 and RLE4; 16 and 32 bits
// with the default layouts or BI_BITFIELDS masks; 24 bits; top-down rows.
// Everything else is refused. Channels narrower or wider than 8 bits are
// scaled so that their full value is 255; alpha is ignored. A pixel that
// names a palette entry the file does not hold is refused; pixels that RLE
// codes skip are black.
#pragma once

#include "Picture24.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Why a decode failed. RaiseBmpError is the one table that turns each into
// the exception class and text the program shows.
enum class BmpStatus {
    Ok,
    ShortHeader,     // fewer bytes than the 14-byte file header
    Truncated,       // the file ends inside the headers, palette or pixels it announces
    NoSignature,     // does not begin with "BM"
    BadHeaderSize,   // a bitmap header of a size that is not read
    BadDimensions,   // width or height zero, negative width, or beyond the cap
    BadPlanes,       // planes other than 1
    BadBitCount,     // a bit count that is not read, or one the compression does not allow
    BadCompression,  // JPEG, PNG, Huffman, RLE24, alpha bit fields or an unknown method
    BadMasks,        // bit field masks that are empty, overlap, have gaps or exceed the pixel
    BadPixelOffset,  // the pixels are said to start inside the headers
    BadPaletteIndex, // a pixel names a palette entry the file does not hold
    BadRle,          // an RLE code would write outside the picture, or RLE rows are top-down
    OutOfMemory,     // the output is beyond the caller's limit or could not be allocated
};

// Decodes data[0..size). Zero bytes give an empty picture and Ok. On failure
// picture is left empty. Never reads outside the given bytes. Output beyond
// kMaxAddressableBytes is BadDimensions; output beyond maxOutputBytes, the
// caller's memory limit, is OutOfMemory; both are found before allocating.
BmpStatus TryDecodeBmp(const std::uint8_t* data, std::size_t size, Picture24& picture,
                       std::uint64_t maxOutputBytes = kMaxAddressableBytes);

// The same with the program's picture limit, raising the platform's exception
// for a failure: EReadError "Stream read error" for ShortHeader and Truncated,
// EOutOfMemory "Out of memory" for OutOfMemory, EInvalidGraphic "Bitmap image
// is not valid" for the rest.
Picture24 DecodeBmp(const std::uint8_t* data, std::size_t size);

// Raises the exception that stands for a failed status; does nothing for Ok.
void RaiseBmpError(BmpStatus status);
