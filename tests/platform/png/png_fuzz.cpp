// libFuzzer target for the PNG reader: any input gives a picture or an
// exception of the platform's, never a crash, leak or undefined behaviour,
// and the same outcome on every path of the row and checksum code.
//
// The first byte chooses what the reader runs, so that every path is fuzzed
// whatever the best of this processor is; the rest is the file (each seed is
// a PngSuite file behind such a byte). Bits 0-1: the row code (portable,
// SSE2, SSSE3, SSSE3). Bit 2: the checksum code (zlib's, PCLMULQDQ). Bit 3:
// checksums verified; off lets mutated inputs reach inflate and the filters,
// on runs the chosen checksum code over every chunk. A choice other than the
// portable rows and zlib's checksums is decoded again with those, and the two
// must agree.
#include "PngImage.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

struct Outcome {
    TPNGObject png;
    std::string error; // empty when the picture was read
};

void Decode(Outcome& out, const std::uint8_t* data, std::size_t size, bool verify, PngRowCode rows,
            PngCrcCode crc)
{
    out.png.SetVerifyChecksums(verify);
    out.png.SetCodes(rows, crc);
    try {
        out.png.LoadFromMemory(data, size);
    } catch (const Exception& e) {
        out.error = e.Message().empty() ? "(no message)" : e.Message();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const unsigned choice = data[0];
    ++data, --size;
    const PngRowCode rows = (choice & 3) == 0   ? PngRowCode::Portable
                            : (choice & 3) == 1 ? PngRowCode::Sse2
                                                : PngRowCode::Ssse3;
    const PngCrcCode crc = choice & 4 ? PngCrcCode::Pclmul : PngCrcCode::Zlib;
    const bool verify = choice & 8;

    Outcome got;
    Decode(got, data, size, verify, rows, crc);
    const TPNGObject& png = got.png;
    // Touch the whole picture so that a short buffer shows under ASan.
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < png.PixelBytes(); ++i)
        sum ^= png.Pixels()[i];
    volatile std::uint8_t sink = sum;
    (void)sink;
    if (png.PixelBytes() != png.BytesPerLine() * static_cast<std::size_t>(png.Height()))
        __builtin_trap();

    if (rows == PngRowCode::Portable && crc == PngCrcCode::Zlib)
        return 0;
    Outcome want;
    Decode(want, data, size, verify, PngRowCode::Portable, PngCrcCode::Zlib);
    if (got.error != want.error || png.Width() != want.png.Width() || png.Height() != want.png.Height() ||
        png.PixelBytes() != want.png.PixelBytes() ||
        (png.PixelBytes() && std::memcmp(png.Pixels(), want.png.Pixels(), png.PixelBytes()) != 0))
        __builtin_trap();
    return 0;
}
