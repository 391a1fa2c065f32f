// libFuzzer target for the PNG reader: any input gives a picture or an
// exception of the platform's, never a crash, leak or undefined behaviour.
// Checksums are off so that mutated inputs reach inflate and the filters.
#include "PngImage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TPNGObject png;
    png.SetVerifyChecksums(false);
    try {
        png.LoadFromMemory(data, size);
        // Touch the whole picture so that a short buffer shows under ASan.
        std::uint8_t sum = 0;
        for (std::size_t i = 0; i < png.PixelBytes(); ++i)
            sum ^= png.Pixels()[i];
        volatile std::uint8_t sink = sum;
        (void)sink;
        if (png.PixelBytes() != png.BytesPerLine() * static_cast<std::size_t>(png.Height()))
            __builtin_trap();
    } catch (const Exception&) {
    }
    return 0;
}
