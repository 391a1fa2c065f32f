// The chunk CRC, zlib's and the carry-less multiplication one, against zlib's
// crc32 at lengths around the 16- and 64-byte steps, unaligned, continued.
#include "PngCrc.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace {

TEST(PngCrc, EveryCodeGivesZlibsCrc32)
{
    std::vector<PngCrcCode> codes = {PngCrcCode::Zlib};
    if (PngBestCrcCode() != PngCrcCode::Zlib)
        codes.push_back(PngBestCrcCode());
    std::mt19937 random(3);
    std::vector<std::uint8_t> data(70000);
    for (auto& b : data)
        b = static_cast<std::uint8_t>(random());
    const std::size_t lengths[] = {0,  1,  4,   15,  16,  17,  63,  64,   65,
                                   79, 80, 127, 128, 129, 191, 192, 1000, 65541};
    for (PngCrcCode code : codes)
        for (std::size_t len : lengths)
            for (std::size_t offset : {0, 1, 3})
                for (std::uint32_t start : {0u, 0xFFFFFFFFu, 0x1234ABCDu}) {
                    // exactly len bytes, so that the sanitizer sees any read beyond them
                    const std::vector<std::uint8_t> bytes(data.begin() + offset, data.begin() + offset + len);
                    EXPECT_EQ(PngCrc32(code, start, bytes.data(), len),
                              crc32(start, bytes.data(), static_cast<uInt>(len)))
                        << "code " << int(code) << " length " << len << " offset " << offset << " start "
                        << start;
                }
}

} // namespace
