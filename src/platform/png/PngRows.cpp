// The row stages in all their versions. One file on purpose, though it is
// long: each stage's portable, SSE2 and SSSE3 code stands side by side, so a
// change to one is made to all and the tests' comparison of them (every
// version on the same rows) stays meaningful.
#include "PngRows.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#define PNG_ROWS_X86 1
#include <cpuid.h>
#include <emmintrin.h>
#include <tmmintrin.h>
// The SSE2 and SSSE3 functions are compiled for them whatever the build's
// baseline, and only called after PngBestRowCode said the processor has them.
#define SSE2_CODE __attribute__((target("sse2")))
#define SSSE3_CODE __attribute__((target("ssse3")))
#endif

namespace {

// ---- portable code -----------------------------------------------------

inline std::uint8_t Paeth(int a, int b, int c)
{
    int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// With swap, src's 3-byte pixels are read with their first and third bytes
// exchanged.
template <bool swap>
bool UnfilterPortable(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* prev, std::size_t bpp,
                      unsigned type, std::size_t len)
{
    auto x = [src](std::size_t i) -> int { return swap ? src[i + 2 - 2 * (i % 3)] : src[i]; };
    const std::size_t first = bpp < len ? bpp : len; // bytes with no pixel to their left
    switch (type) {
    case 0:
        for (std::size_t i = 0; i < len; ++i)
            dst[i] = static_cast<std::uint8_t>(x(i));
        return true;
    case 1:
        for (std::size_t i = 0; i < first; ++i)
            dst[i] = static_cast<std::uint8_t>(x(i));
        for (std::size_t i = first; i < len; ++i)
            dst[i] = static_cast<std::uint8_t>(x(i) + dst[i - bpp]);
        return true;
    case 2:
        for (std::size_t i = 0; i < len; ++i)
            dst[i] = static_cast<std::uint8_t>(x(i) + prev[i]);
        return true;
    case 3:
        for (std::size_t i = 0; i < first; ++i)
            dst[i] = static_cast<std::uint8_t>(x(i) + (prev[i] >> 1));
        for (std::size_t i = first; i < len; ++i)
            dst[i] = static_cast<std::uint8_t>(x(i) + ((dst[i - bpp] + prev[i]) >> 1));
        return true;
    case 4:
        for (std::size_t i = 0; i < first; ++i)
            dst[i] = static_cast<std::uint8_t>(x(i) + prev[i]);
        for (std::size_t i = first; i < len; ++i)
            dst[i] = static_cast<std::uint8_t>(x(i) + Paeth(dst[i - bpp], prev[i], prev[i - bpp]));
        return true;
    }
    return false;
}

void RgbToBgrPortable(const std::uint8_t* src, std::size_t n, std::uint8_t* dst)
{
    for (std::size_t i = 0; i < n; ++i, src += 3, dst += 3) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
    }
}

void RgbaToBgrPortable(const std::uint8_t* src, std::size_t n, std::uint8_t* dst)
{
    for (std::size_t i = 0; i < n; ++i, src += 4, dst += 3) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
    }
}

#ifdef PNG_ROWS_X86

// ---- SSE2 code ---------------------------------------------------------
//
// Sub, Average and Paeth make each pixel from the one before it, so their
// SSE2 code works one pixel at a time in the low lanes of a register: the
// gain is that a whole pixel goes through each step at once.

template <std::size_t bytes> SSE2_CODE inline __m128i LoadPixel(const std::uint8_t* p)
{
    std::uint32_t v = 0;
    std::memcpy(&v, p, bytes);
    return _mm_cvtsi32_si128(static_cast<int>(v));
}

template <std::size_t bytes> SSE2_CODE inline void StorePixel(std::uint8_t* p, __m128i v)
{
    const std::uint32_t u = static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
    std::memcpy(p, &u, bytes);
}

// How a kernel reads the filtered row: as it is, or with red and blue
// exchanged in each 3-byte pixel. Pixel reads one pixel into the low lanes,
// Block 16 bytes (for 3-byte pixels: 5 pixels and a byte of no use).
struct AsIs {
    template <std::size_t bytes> SSE2_CODE static __m128i Pixel(const std::uint8_t* p)
    {
        return LoadPixel<bytes>(p);
    }
    SSE2_CODE static __m128i Block(const std::uint8_t* p)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
};

// Lane l of a 15-byte block (5 pixels) takes byte l + 2, l or l - 2 of it as
// l % 3 is 0, 1 or 2: red and blue change places, green stays.
SSE2_CODE inline __m128i SwapRedBlueSse2(__m128i v)
{
    const __m128i fromRight = _mm_setr_epi8(-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0);
    const __m128i inPlace = _mm_setr_epi8(0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0);
    const __m128i fromLeft = _mm_setr_epi8(0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0);
    return _mm_or_si128(
        _mm_or_si128(_mm_and_si128(_mm_srli_si128(v, 2), fromRight), _mm_and_si128(v, inPlace)),
        _mm_and_si128(_mm_slli_si128(v, 2), fromLeft));
}

// SSE2 only: a pixel through a byte swap of its 32-bit word, a block with
// shifts and masks.
struct SwapSse2 {
    template <std::size_t bytes> SSE2_CODE static __m128i Pixel(const std::uint8_t* p)
    {
        std::uint32_t v = 0;
        std::memcpy(&v, p, bytes);
        return _mm_cvtsi32_si128(static_cast<int>(__builtin_bswap32(v) >> 8)); // x86 is little-endian
    }
    SSE2_CODE static __m128i Block(const std::uint8_t* p)
    {
        return SwapRedBlueSse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
};

// SSSE3's byte shuffle, written out: the compiler takes its intrinsic only
// in SSSE3 functions, and the kernels are SSE2 ones, run with this only after
// the processor was found to have SSSE3.
SSE2_CODE inline __m128i Pshufb(__m128i v, __m128i order)
{
    __asm__("pshufb %1, %0" : "+x"(v) : "x"(order));
    return v;
}

struct SwapSsse3 {
    template <std::size_t bytes> SSE2_CODE static __m128i Pixel(const std::uint8_t* p)
    {
        return Pshufb(LoadPixel<bytes>(p),
                      _mm_setr_epi8(2, 1, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    }
    SSE2_CODE static __m128i Block(const std::uint8_t* p)
    {
        return Pshufb(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                      _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15));
    }
};

// The pixel above, or nothing for the filters that do not use it.
template <std::size_t bytes, bool withPrev>
SSE2_CODE inline __m128i Above(const std::uint8_t* prev, std::size_t offset)
{
    if constexpr (withPrev)
        return LoadPixel<bytes>(prev + offset);
    else
        return _mm_setzero_si128();
}

// Unfilters pixel k with step: step(x, b) gets its filtered bytes and the
// pixel above, and returns it unfiltered. A 3-byte pixel moves as 4 bytes but
// at the row's end: the fourth byte written is the next pixel's, written
// again with it.
template <class In, std::size_t bpp, bool withPrev, class Step>
SSE2_CODE inline void UnfilterPixel(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* prev,
                                    std::size_t k, std::size_t n, Step& step)
{
    const std::size_t i = bpp * k;
    if (bpp == 4 || k + 1 < n)
        StorePixel<4>(dst + i, step(In::template Pixel<4>(src + i), Above<4, withPrev>(prev, i)));
    else
        StorePixel<3>(dst + i, step(In::template Pixel<3>(src + i), Above<3, withPrev>(prev, i)));
}

template <class In, std::size_t bpp, bool withPrev, class Step>
SSE2_CODE inline void EachPixel(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* prev,
                                std::size_t n, Step& step)
{
    if (n == 0)
        return;
    std::size_t i = 0;
    for (; i + bpp < bpp * (n - 1); i += 2 * bpp) {
        StorePixel<4>(dst + i, step(In::template Pixel<4>(src + i), Above<4, withPrev>(prev, i)));
        StorePixel<4>(dst + i + bpp,
                      step(In::template Pixel<4>(src + i + bpp), Above<4, withPrev>(prev, i + bpp)));
    }
    for (; i < bpp * (n - 1); i += bpp)
        StorePixel<4>(dst + i, step(In::template Pixel<4>(src + i), Above<4, withPrev>(prev, i)));
    UnfilterPixel<In, bpp, withPrev>(dst, src, prev, n - 1, n, step);
}

// Up, 16 bytes at a time, or 15 (5 pixels) when red and blue change places;
// two blocks a turn.
template <class In>
SSE2_CODE void UpSse2(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* prev, std::size_t len)
{
    constexpr bool asIs = std::is_same_v<In, AsIs>;
    constexpr std::size_t step = asIs ? 16 : 15;
    auto block = [dst, src, prev](std::size_t i) SSE2_CODE {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_add_epi8(In::Block(src + i), b));
    };
    std::size_t i = 0;
    if (len >= 16) {
        const std::size_t last = len - 16; // the last byte a block may start at
        for (; i + step <= last; i += 2 * step) {
            block(i);
            block(i + step);
        }
        if (i <= last) {
            block(i);
            i += step;
        }
    }
    for (; i < len; ++i)
        dst[i] = static_cast<std::uint8_t>(src[asIs ? i : i + 2 - 2 * (i % 3)] + prev[i]);
}

struct SubStep {
    __m128i a; // the pixel to the left
    SSE2_CODE __m128i operator()(__m128i x, __m128i)
    {
        a = _mm_add_epi8(a, x);
        return a;
    }
};

// Average: x + floor((a + b) / 2). pavgb rounds up, but on inverted bytes it
// rounds down: floor((a + b) / 2) = ~avg(~a, ~b). Keeping ~a rather than a
// leaves two steps between one pixel and the next: ~a' = avg(~a, ~b) - x.
struct AverageStep {
    __m128i ones, notA;
    SSE2_CODE __m128i operator()(__m128i x, __m128i b)
    {
        notA = _mm_sub_epi8(_mm_avg_epu8(notA, _mm_xor_si128(b, ones)), x);
        return _mm_xor_si128(notA, ones);
    }
};

// Paeth in 16-bit lanes. With d = a - c and e = b - c, the predictor is a
// unless e2 < d < e1, where e1 = max(e, -2e) and e2 = min(e, -2e). The bounds
// depend on b and c only; moved by c they are compared with a itself.
SSE2_CODE inline __m128i PicksOtherThanLeft(__m128i a, __m128i b, __m128i c)
{
    const __m128i e = _mm_sub_epi16(b, c);
    const __m128i minus2e = _mm_sub_epi16(_mm_setzero_si128(), _mm_add_epi16(e, e));
    const __m128i above = _mm_add_epi16(_mm_max_epi16(e, minus2e), c);
    const __m128i below = _mm_add_epi16(_mm_min_epi16(e, minus2e), c);
    return _mm_and_si128(_mm_cmplt_epi16(a, above), _mm_cmpgt_epi16(a, below));
}

// One Paeth pixel. When the predictor is not a, it is b when (d > h) xor
// (e < 0), where h = (~e - [e < 0]) >> 1, and c when not. A pixel reaches the
// next one through five steps.
struct PaethStep {
    __m128i zero, ones;
    __m128i a, c; // the pixels to the left and above-left, 16-bit lanes
    SSE2_CODE __m128i operator()(__m128i x8, __m128i b8)
    {
        const __m128i b = _mm_unpacklo_epi8(b8, zero), x = _mm_unpacklo_epi8(x8, zero);
        const __m128i e = _mm_sub_epi16(b, c);
        const __m128i eNeg = _mm_srai_epi16(e, 15);
        const __m128i h = _mm_add_epi16(_mm_srai_epi16(_mm_sub_epi16(_mm_xor_si128(e, ones), eNeg), 1), c);
        // 8-bit additions of bytes in 16-bit lanes keep each lane's high byte 0.
        const __m128i bx = _mm_add_epi8(b, x), cx = _mm_add_epi8(c, x);
        const __m128i bxorc = _mm_xor_si128(bx, cx);
        const __m128i bOrCIfNotAbove = _mm_xor_si128(cx, _mm_and_si128(eNeg, bxorc)); // if a <= h
        const __m128i ax = _mm_add_epi8(a, x);
        const __m128i notA = PicksOtherThanLeft(a, b, c);
        const __m128i bOrC = _mm_xor_si128(bOrCIfNotAbove, _mm_and_si128(_mm_cmpgt_epi16(a, h), bxorc));
        a = _mm_or_si128(_mm_and_si128(notA, bOrC), _mm_andnot_si128(notA, ax));
        c = b;
        return _mm_packus_epi16(a, a);
    }
};

// Sub as running sums of blocks of 16 bytes (5 or 4 pixels) from the pixel to
// their left, then the rest one pixel at a time.
template <class In, std::size_t bpp>
SSE2_CODE void SubSse2(std::uint8_t* dst, const std::uint8_t* src, std::size_t n)
{
    constexpr std::size_t kBlock = 16 / bpp;
    const __m128i pixelMask = _mm_setr_epi32(bpp == 4 ? -1 : 0xFFFFFF, 0, 0, 0);
    __m128i left = _mm_setzero_si128();
    std::size_t k = 0;
    if (bpp * n >= 16)
        for (const std::size_t last = (bpp * n - 16) / bpp; k <= last; k += kBlock) {
            __m128i r = _mm_add_epi8(In::Block(src + bpp * k), left);
            r = _mm_add_epi8(r, _mm_slli_si128(r, bpp));
            r = _mm_add_epi8(r, _mm_slli_si128(r, 2 * bpp));
            if constexpr (kBlock > 4)
                r = _mm_add_epi8(r, _mm_slli_si128(r, 4 * bpp));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + bpp * k),
                             r); // bytes past the block: written again
            left = _mm_and_si128(_mm_srli_si128(r, bpp * (kBlock - 1)), pixelMask);
        }
    SubStep step{left};
    EachPixel<In, bpp, false>(dst + bpp * k, src + bpp * k, nullptr, n - k, step);
}

template <class In, std::size_t bpp>
SSE2_CODE void AverageSse2(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* prev,
                           std::size_t n)
{
    AverageStep step{_mm_set1_epi8(-1), _mm_set1_epi8(-1)}; // ~a of the pixel left of the first, 0
    EachPixel<In, bpp, true>(dst, src, prev, n, step);
}

// Whether Paeth picks a, byte by byte (0xFF where it does not). With
// pa = |b - c| and pb = |a - c|: when a and b lie on the same side of c, pc is
// pa + pb and a is picked when pa <= pb; when c lies strictly between them,
// pc is |pb - pa| and a is picked when 2 pa <= pb. 2 pa saturates at 255,
// which changes nothing: pb is 255 only with c at 0 or 255, never between.
SSE2_CODE inline __m128i PicksOtherThanLeft8(__m128i a, __m128i b, __m128i c)
{
    const __m128i ac = _mm_subs_epu8(a, c), ca = _mm_subs_epu8(c, a);
    const __m128i bc = _mm_subs_epu8(b, c), cb = _mm_subs_epu8(c, b);
    const __m128i pa = _mm_or_si128(bc, cb), pb = _mm_or_si128(ac, ca);
    const __m128i between = _mm_or_si128(_mm_min_epu8(ac, cb), _mm_min_epu8(ca, bc)); // 0 when not
    const __m128i notBetween = _mm_cmpeq_epi8(between, _mm_setzero_si128());
    const __m128i least = _mm_adds_epu8(pa, _mm_andnot_si128(notBetween, pa)); // the least pb that picks a
    return _mm_xor_si128(_mm_cmpeq_epi8(_mm_subs_epu8(least, pb), _mm_setzero_si128()), _mm_set1_epi8(-1));
}

// Paeth, guessing that the predictor is a for a whole block of 16 bytes (5 or
// 4 pixels): then the block is a running sum of its filtered pixels from the
// pixel to its left, which takes a few steps for all of them, and the guess is
// checked for all of them at once. Smooth pictures pick a most of the time.
// Pixels from the first wrong guess on go one at a time; after guesses that
// keep failing (noise), more and more of them do before the next guess.
template <class In, std::size_t bpp>
SSE2_CODE void PaethSse2(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* prev, std::size_t n)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i pixelMask = _mm_setr_epi32(bpp == 4 ? -1 : 0xFFFFFF, 0, 0, 0);
    constexpr std::size_t kBlock = 16 / bpp;
    constexpr int kBlockBytes = bpp == 4 ? 0xFFFF : 0x7FFF; // movemask bits of the block's pixels
    constexpr std::size_t kMostAtATime = 64;
    PaethStep step{zero, _mm_set1_epi8(-1), zero, zero}; // left of the first pixel: 0
    const std::size_t len = bpp * n;
    const std::size_t blocksEnd = len >= 16 ? (len - 16) / bpp + 1 : 0; // a block starts before this pixel
    std::size_t k = 0;
    std::size_t atATime = 1; // the first pixel: it has no pixel above-left to load
    std::size_t backoff = 0;
    for (;;) {
        for (const std::size_t stop = k + atATime < n ? k + atATime : n; k < stop; ++k)
            UnfilterPixel<In, bpp, true>(dst, src, prev, k, n, step);
        if (k >= blocksEnd) {
            for (; k < n; ++k)
                UnfilterPixel<In, bpp, true>(dst, src, prev, k, n, step);
            return;
        }
        // the pixel left of the block, bytes 0..bpp-1, zeros above
        __m128i left = _mm_and_si128(_mm_packus_epi16(step.a, step.a), pixelMask);
        int wrong = 0;
        do {
            const std::size_t i = bpp * k;
            const __m128i x = In::Block(src + i);
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i - bpp));
            __m128i r = _mm_add_epi8(x, left);
            r = _mm_add_epi8(r, _mm_slli_si128(r, bpp));
            r = _mm_add_epi8(r, _mm_slli_si128(r, 2 * bpp));
            if constexpr (bpp == 3)
                r = _mm_add_epi8(r, _mm_slli_si128(r, 12));
            // Where b equals c the predictor is a whatever a is: rows above that
            // are flat need no check.
            if ((_mm_movemask_epi8(_mm_cmpeq_epi8(b, c)) & kBlockBytes) != kBlockBytes) {
                const __m128i a = _mm_or_si128(_mm_slli_si128(r, bpp), left);
                wrong = _mm_movemask_epi8(PicksOtherThanLeft8(a, b, c)) & kBlockBytes;
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                             r); // byte 15 of 3-byte pixels: written again
            if (wrong)
                break;
            k += kBlock;
            left = _mm_and_si128(_mm_srli_si128(r, bpp * (kBlock - 1)), pixelMask);
        } while (k < blocksEnd);
        if (wrong) {
            // The pixels before the first wrong guess are right; go on from there.
            const std::size_t right =
                static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(wrong))) / bpp;
            if (right > 0) {
                k += right;
                left = _mm_and_si128(LoadPixel<4>(dst + bpp * (k - 1)), pixelMask);
            }
            backoff = backoff * 2 + 1 < kMostAtATime ? backoff * 2 + 1 : kMostAtATime;
            atATime = backoff;
        } else {
            backoff = 0;
            atATime = n; // the rest, shorter than a block
        }
        if (k >= n)
            return;
        step.a = _mm_unpacklo_epi8(left, zero);
        step.c = _mm_unpacklo_epi8(LoadPixel<4>(prev + bpp * (k - 1)), zero);
    }
}

template <class In>
SSE2_CODE bool UnfilterSse2(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* prev,
                            std::size_t bpp, unsigned type, std::size_t len)
{
    if (type == 2) {
        UpSse2<In>(dst, src, prev, len);
        return true;
    }
    if (type == 0 || type > 4 || (bpp != 3 && bpp != 4))
        return UnfilterPortable<!std::is_same_v<In, AsIs>>(dst, src, prev, bpp, type, len);
    const std::size_t n = len / bpp;
    switch (type << 4 | bpp) {
    case 1 << 4 | 3:
        SubSse2<In, 3>(dst, src, n);
        break;
    case 1 << 4 | 4:
        SubSse2<In, 4>(dst, src, n);
        break;
    case 3 << 4 | 3:
        AverageSse2<In, 3>(dst, src, prev, n);
        break;
    case 3 << 4 | 4:
        AverageSse2<In, 4>(dst, src, prev, n);
        break;
    case 4 << 4 | 3:
        PaethSse2<In, 3>(dst, src, prev, n);
        break;
    case 4 << 4 | 4:
        PaethSse2<In, 4>(dst, src, prev, n);
        break;
    }
    return true;
}

SSE2_CODE void RgbToBgrSse2(const std::uint8_t* src, std::size_t n, std::uint8_t* dst)
{
    const std::size_t len = 3 * n;
    std::size_t i = 0;
    for (; i + 16 <= len; i += 15) // byte 15 of each block is the next one's
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), SwapSse2::Block(src + i));
    RgbToBgrPortable(src + i, n - i / 3, dst + i);
}

// One pixel as a 32-bit word R | G << 8 | B << 16 | A << 24 (x86 is
// little-endian); byte-swapped and shifted it is B | G << 8 | R << 16.
void RgbaToBgrX86(const std::uint8_t* src, std::size_t n, std::uint8_t* dst)
{
    if (n == 0)
        return;
    for (std::size_t i = 0; i + 1 < n; ++i, src += 4, dst += 3) {
        std::uint32_t v;
        std::memcpy(&v, src, 4);
        v = __builtin_bswap32(v) >> 8;
        std::memcpy(dst, &v, 4); // the fourth byte is the next pixel's
    }
    RgbaToBgrPortable(src, 1, dst);
}

// ---- SSSE3 code: one byte shuffle per block --------------------------------

SSSE3_CODE void RgbToBgrSsse3(const std::uint8_t* src, std::size_t n, std::uint8_t* dst)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    const std::size_t len = 3 * n;
    std::size_t i = 0;
    for (; i + 16 <= len; i += 15) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_shuffle_epi8(v, order)); // byte 15: the next block's
    }
    RgbToBgrPortable(src + i, n - i / 3, dst + i);
}

SSSE3_CODE void RgbaToBgrSsse3(const std::uint8_t* src, std::size_t n, std::uint8_t* dst)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    std::size_t k = 0;
    for (; 3 * k + 16 <= 3 * n; k += 4) { // 4 pixels in, 12 bytes out and 4 more that the next 4 overwrite
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 3 * k), _mm_shuffle_epi8(v, order));
    }
    RgbaToBgrX86(src + 4 * k, n - k, dst + 3 * k);
}

PngRowCode CpuRowCode()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return PngRowCode::Portable;
    if (ecx & bit_SSSE3)
        return PngRowCode::Ssse3;
    return edx & bit_SSE2 ? PngRowCode::Sse2 : PngRowCode::Portable;
}

#endif // PNG_ROWS_X86

} // namespace

PngRowCode PngBestRowCode()
{
#ifdef PNG_ROWS_X86
    static const PngRowCode best = CpuRowCode();
    return best;
#else
    return PngRowCode::Portable;
#endif
}

bool PngUnfilterRow(PngRowCode code, std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* prev,
                    std::size_t bpp, unsigned type, std::size_t len, bool swapRedBlue)
{
    if (bpp == 0 || len % bpp != 0 || (swapRedBlue && bpp != 3))
        return false;
#ifdef PNG_ROWS_X86
    if (code != PngRowCode::Portable && !swapRedBlue)
        return UnfilterSse2<AsIs>(dst, src, prev, bpp, type, len);
    if (code != PngRowCode::Portable && type == 0) {
        PngRgbToBgr(code, src, len / 3, dst);
        return true;
    }
    if (code == PngRowCode::Sse2)
        return UnfilterSse2<SwapSse2>(dst, src, prev, bpp, type, len);
    if (code == PngRowCode::Ssse3)
        return UnfilterSse2<SwapSsse3>(dst, src, prev, bpp, type, len);
#endif
    (void)code;
    return swapRedBlue ? UnfilterPortable<true>(dst, src, prev, bpp, type, len)
                       : UnfilterPortable<false>(dst, src, prev, bpp, type, len);
}

void PngRgbToBgr(PngRowCode code, const std::uint8_t* src, std::size_t n, std::uint8_t* dst)
{
#ifdef PNG_ROWS_X86
    if (code == PngRowCode::Ssse3)
        return RgbToBgrSsse3(src, n, dst);
    if (code == PngRowCode::Sse2)
        return RgbToBgrSse2(src, n, dst);
#endif
    RgbToBgrPortable(src, n, dst);
}

void PngRgbaToBgr(PngRowCode code, const std::uint8_t* src, std::size_t n, std::uint8_t* dst)
{
#ifdef PNG_ROWS_X86
    if (code == PngRowCode::Ssse3)
        return RgbaToBgrSsse3(src, n, dst);
    if (code == PngRowCode::Sse2)
        return RgbaToBgrX86(src, n, dst);
#endif
    RgbaToBgrPortable(src, n, dst);
}
