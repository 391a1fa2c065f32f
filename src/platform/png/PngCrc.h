// CRC-32 of the PNG reader's chunks: zlib's crc32, or on x86 processors with
// PCLMULQDQ a carry-less multiplication that folds 64 bytes a step (several
// times faster on the picture data, which is most of a file).
#pragma once

#include <cstddef>
#include <cstdint>

enum class PngCrcCode { Zlib, Pclmul };

// Pclmul when this build and the running processor have it (CPUID), else Zlib.
PngCrcCode PngBestCrcCode();

// Continues crc, a value as zlib's crc32 returns it (0 to start), over len
// bytes, and returns the same value as zlib's crc32 would.
std::uint32_t PngCrc32(PngCrcCode code, std::uint32_t crc, const std::uint8_t* data, std::size_t len);
