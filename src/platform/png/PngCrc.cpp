#include "PngCrc.h"

#include <zlib.h>

#if defined(__x86_64__) || defined(__i386__)
#define PNG_CRC_X86 1
#include <cpuid.h>
#include <emmintrin.h>
#include <wmmintrin.h>
// Compiled for PCLMULQDQ whatever the build's baseline; called only after
// PngBestCrcCode said the processor has it.
#define PCLMUL_CODE __attribute__((target("sse2,pclmul")))
#endif

namespace {

#ifdef PNG_CRC_X86

// The message is a polynomial over GF(2) taken bit-reflected, 128 bits to a
// register. A register D bits before the data it is added to is first
// multiplied by x^D modulo the CRC polynomial P: its two 64-bit halves are
// multiplied by the constants x^(D+32) and x^(D-32) mod P (bit-reflected and
// doubled, as the reflected product comes out one bit short), which gives a
// 128-bit value to add. Four registers run 512 bits apart; then they are
// folded into one, which is reduced to 96, 64 and finally, by Barrett
// reduction with floor(x^64 / P), to the 32-bit remainder.
PCLMUL_CODE inline __m128i Fold(__m128i x, __m128i constants, __m128i next)
{
    return _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(x, constants, 0x00), _mm_clmulepi64_si128(x, constants, 0x11)),
        next);
}

PCLMUL_CODE inline __m128i Load(const std::uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// state: the CRC register (zlib's value inverted); len: at least 64, a multiple of 16.
PCLMUL_CODE std::uint32_t FoldPclmul(std::uint32_t state, const std::uint8_t* p, std::size_t len)
{
    const __m128i by512 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);   // x^(512-32), x^(512+32)
    const __m128i by128 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);   // x^(128-32), x^(128+32)
    const __m128i by64 = _mm_set_epi64x(0, 0x163cd6124);              // x^64
    const __m128i barrett = _mm_set_epi64x(0x1f7011641, 0x1db710641); // floor(x^64 / P), P
    const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);

    __m128i a = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(state)));
    __m128i b = Load(p + 16), c = Load(p + 32), d = Load(p + 48);
    for (p += 64, len -= 64; len >= 64; p += 64, len -= 64) {
        a = Fold(a, by512, Load(p));
        b = Fold(b, by512, Load(p + 16));
        c = Fold(c, by512, Load(p + 32));
        d = Fold(d, by512, Load(p + 48));
    }
    a = Fold(Fold(Fold(a, by128, b), by128, c), by128, d);
    for (; len >= 16; p += 16, len -= 16)
        a = Fold(a, by128, Load(p));

    a = _mm_xor_si128(_mm_srli_si128(a, 8), _mm_clmulepi64_si128(a, by128, 0x10)); // 96 bits
    a = _mm_xor_si128(_mm_srli_si128(a, 4), _mm_clmulepi64_si128(_mm_and_si128(a, low32), by64, 0x00)); // 64
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(a, low32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(_mm_xor_si128(a, t), 4)));
}

bool CpuHasPclmul()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_PCLMUL) && (edx & bit_SSE2);
}

#endif // PNG_CRC_X86

} // namespace

PngCrcCode PngBestCrcCode()
{
#ifdef PNG_CRC_X86
    static const PngCrcCode best = CpuHasPclmul() ? PngCrcCode::Pclmul : PngCrcCode::Zlib;
    return best;
#else
    return PngCrcCode::Zlib;
#endif
}

std::uint32_t PngCrc32(PngCrcCode code, std::uint32_t crc, const std::uint8_t* data, std::size_t len)
{
#ifdef PNG_CRC_X86
    if (code == PngCrcCode::Pclmul && len >= 64) {
        const std::size_t folded = len & ~std::size_t(15);
        crc = ~FoldPclmul(~crc, data, folded);
        data += folded;
        len -= folded;
    }
#endif
    (void)code;
    return static_cast<std::uint32_t>(crc32_z(crc, data, len));
}
