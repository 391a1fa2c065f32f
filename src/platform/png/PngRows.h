// The row stages of the PNG reader: reversing a row's filter, and turning
// 8-bit RGB and RGBA samples into blue, green, red.
//
// Each stage comes as portable code and, on x86, as SSE2 code, with SSSE3
// byte shuffles for the colour order. The reader takes the best that the
// processor has, asking CPUID, as the 32-bit program must still run on
// processors without SSE2 and no x86-64 processor is sure to have SSSE3. The
// tests run every one that the processor has on the same rows.
#pragma once

#include <cstddef>
#include <cstdint>

enum class PngRowCode {
    Portable,
    Sse2,  // SSE2
    Ssse3, // SSE2, and SSSE3 for the colour order
};

// The best code that this build and the running processor have.
PngRowCode PngBestRowCode();

// Reverses one row's filter: src is the row as filtered, dst receives it
// unfiltered, prev is the previous row of the same pass unfiltered (zeros for
// the first row); each holds len bytes, and dst overlaps neither of the
// others. bpp is the distance in bytes of the pixel a filter refers to (at
// least 1), and len a whole number of such pixels, as every row of a PNG is.
// No byte outside the three rows is touched.
//
// With swapRedBlue (3-byte pixels only: 8-bit red, green, blue), src's pixels
// are taken with their first and third bytes exchanged, so that dst and prev
// hold blue, green, red: a filter works on each byte of a pixel alike, so the
// order of the bytes within pixels does not change what it does.
//
// Returns false, with nothing written, for a filter type above 4, a len that
// is not a multiple of bpp, or swapRedBlue with a bpp other than 3: the
// vector code works on whole pixels only, and every code refuses alike.
bool PngUnfilterRow(PngRowCode code, std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* prev,
                    std::size_t bpp, unsigned type, std::size_t len, bool swapRedBlue);

// n pixels of 8-bit red, green, blue (PngRgbaToBgr: and alpha, dropped) as
// blue, green, red: 3n bytes at dst, and none beyond.
void PngRgbToBgr(PngRowCode code, const std::uint8_t* src, std::size_t n, std::uint8_t* dst);
void PngRgbaToBgr(PngRowCode code, const std::uint8_t* src, std::size_t n, std::uint8_t* dst);
