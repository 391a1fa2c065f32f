// libFuzzer target for the BMP reader: any input either decodes or raises the
// platform's exception; the sanitizers catch everything else.
#include "BmpReader.h"
#include "SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A tiny RLE file may legally describe a huge all-black picture; a lower
    // cap first keeps the run from spending its time zeroing hundreds of
    // megabytes. Above the cap the reader answers OutOfMemory; beyond what
    // can be addressed at all, BadDimensions.
    Picture24 picture;
    const BmpStatus capped = TryDecodeBmp(data, size, picture, 64u << 20);
    if (capped == BmpStatus::OutOfMemory || capped == BmpStatus::BadDimensions)
        return 0;
    try {
        DecodeBmp(data, size);
    } catch (const Exception&) {
    }
    return 0;
}
