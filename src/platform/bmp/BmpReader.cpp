// The BMP reader's stages: the headers, the palette, the rows of each pixel
// form and RLE, then the one entry point. Just over 400 lines, kept in one
// file because each stage is checked against what the headers announced.
#include "BmpReader.h"

#include "SysUtils.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace {

// Raised inside the decoder and caught once in TryDecodeBmp, so each stage
// can stop with its reason without threading a status through every call.
struct Failure {
    BmpStatus status;
};

[[noreturn]] void Fail(BmpStatus status)
{
    throw Failure{status};
}

constexpr std::size_t kFileHeaderSize = 14;

enum Compression : std::uint32_t {
    BiRgb = 0,
    BiRle8 = 1,
    BiRle4 = 2,
    BiBitfields = 3,
};

// Little-endian reads; callers have checked the bounds.
std::uint16_t U16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t U32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// What the headers say, gathered from whichever header form the file has.
struct Layout {
    std::uint32_t headerSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0; // always positive here; topDown keeps the sign
    bool topDown = false;
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = BiRgb;
    std::uint32_t colorsUsed = 0;         // 0: not given
    std::array<std::uint32_t, 3> masks{}; // red, green, blue
    std::uint64_t paletteStart = 0;
    std::uint32_t paletteEntrySize = 4;
    std::uint64_t pixelOffset = 0;
};

bool IsKnownHeaderSize(std::uint32_t size)
{
    return size == 12 || size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// The file header and the bitmap header, checked for what can be read.
Layout ReadHeaders(const std::uint8_t* data, std::size_t size)
{
    if (data[0] != 'B' || data[1] != 'M')
        Fail(BmpStatus::NoSignature);
    Layout l;
    l.pixelOffset = U32(data + 10);
    if (size < kFileHeaderSize + 4)
        Fail(BmpStatus::Truncated);
    l.headerSize = U32(data + kFileHeaderSize);
    if (!IsKnownHeaderSize(l.headerSize))
        Fail(BmpStatus::BadHeaderSize);
    if (size < kFileHeaderSize + l.headerSize)
        Fail(BmpStatus::Truncated);

    const std::uint8_t* h = data + kFileHeaderSize;
    if (l.headerSize == 12) {
        // OS/2 core header: 16-bit unsigned sizes, palette entries of 3 bytes.
        l.width = U16(h + 4);
        l.height = U16(h + 6);
        l.planes = U16(h + 8);
        l.bitCount = U16(h + 10);
        l.paletteEntrySize = 3;
    } else {
        l.width = static_cast<std::int32_t>(U32(h + 4));
        l.height = static_cast<std::int32_t>(U32(h + 8));
        l.planes = U16(h + 12);
        l.bitCount = U16(h + 14);
        l.compression = U32(h + 16);
        l.colorsUsed = U32(h + 32);
    }
    l.paletteStart = kFileHeaderSize + l.headerSize;

    if (l.height < 0) {
        l.topDown = true;
        l.height = -l.height;
    }
    if (l.planes != 1)
        Fail(BmpStatus::BadPlanes);
    if (l.width <= 0 || l.height == 0)
        Fail(BmpStatus::BadDimensions);

    switch (l.compression) {
    case BiRgb:
        if (l.bitCount != 1 && l.bitCount != 2 && l.bitCount != 4 && l.bitCount != 8 && l.bitCount != 16 &&
            l.bitCount != 24 && l.bitCount != 32)
            Fail(BmpStatus::BadBitCount);
        if (l.headerSize == 12 && (l.bitCount == 2 || l.bitCount == 16 || l.bitCount == 32))
            Fail(BmpStatus::BadBitCount);
        break;
    case BiRle8:
    case BiRle4:
        if (l.bitCount != (l.compression == BiRle8 ? 8 : 4))
            Fail(BmpStatus::BadBitCount);
        // RLE rows run bottom-up by definition; a negative height is not allowed.
        if (l.topDown)
            Fail(BmpStatus::BadRle);
        break;
    case BiBitfields:
        if (l.bitCount != 16 && l.bitCount != 32)
            Fail(BmpStatus::BadBitCount);
        if (l.headerSize == 40) {
            // The three masks follow the 40-byte header, before any palette.
            if (size < l.paletteStart + 12)
                Fail(BmpStatus::Truncated);
            l.paletteStart += 12;
        }
        for (int i = 0; i < 3; ++i)
            l.masks[i] = U32(h + 40 + 4 * i);
        break;
    default:
        Fail(BmpStatus::BadCompression);
    }
    if (l.compression == BiRgb && l.bitCount == 16)
        l.masks = {0x7C00, 0x03E0, 0x001F};
    if (l.compression == BiRgb && l.bitCount == 32)
        l.masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
    if (l.pixelOffset < l.paletteStart)
        Fail(BmpStatus::BadPixelOffset);
    return l;
}

// One colour channel of a 16 or 32-bit pixel: where its bits are and how to
// widen or narrow them to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint64_t max = 0;

    std::uint8_t From(std::uint32_t pixel) const
    {
        std::uint64_t v = (pixel & mask) >> shift;
        // Scale so the channel's full value maps to 255 and 8-bit channels stay exact.
        return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
    }
};

// Masks must be non-empty, contiguous, disjoint and inside the pixel.
std::array<Channel, 3> MakeChannels(const Layout& l)
{
    std::uint64_t limit = l.bitCount == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    std::uint32_t seen = 0;
    std::array<Channel, 3> channels;
    for (int i = 0; i < 3; ++i) {
        std::uint32_t m = l.masks[i];
        if (m == 0 || m > limit || (m & seen) != 0)
            Fail(BmpStatus::BadMasks);
        seen |= m;
        int shift = 0;
        while (((m >> shift) & 1) == 0)
            ++shift;
        std::uint64_t bits = static_cast<std::uint64_t>(m) >> shift;
        if ((bits & (bits + 1)) != 0) // not a run of ones
            Fail(BmpStatus::BadMasks);
        channels[i] = Channel{m, shift, bits};
    }
    return channels;
}

struct Palette {
    std::array<std::uint8_t, 256 * 3> bgr{};
    std::uint32_t count = 0;
};

// The colour table, cut to the entries a pixel can name and that lie before
// the pixels (a short table is announced only by the pixel offset).
Palette ReadPalette(const std::uint8_t* data, std::size_t size, const Layout& l)
{
    Palette p;
    std::uint64_t entry = l.paletteEntrySize;
    if (l.colorsUsed != 0 && l.paletteStart + l.colorsUsed * entry > size)
        Fail(BmpStatus::Truncated);
    if (l.bitCount > 8)
        return p; // a palette beside true colour is only a display hint
    std::uint64_t possible = std::uint64_t{1} << l.bitCount;
    std::uint64_t count = l.colorsUsed != 0 ? std::min<std::uint64_t>(l.colorsUsed, possible) : possible;
    count = std::min(count, (l.pixelOffset - l.paletteStart) / entry);
    if (l.paletteStart + count * entry > size)
        Fail(BmpStatus::Truncated);
    p.count = static_cast<std::uint32_t>(count); // at most 256
    const std::uint8_t* src = data + l.paletteStart;
    for (std::size_t i = 0; i < p.count; ++i)
        std::memcpy(&p.bgr[i * 3], src + i * entry, 3);
    return p;
}

void PutIndex(std::uint8_t* out, const Palette& p, unsigned index)
{
    if (index >= p.count)
        Fail(BmpStatus::BadPaletteIndex);
    std::memcpy(out, &p.bgr[index * 3], 3);
}

// One source row of width pixels to one output row.
void ConvertRow(const std::uint8_t* src, std::uint8_t* out, std::int64_t width, const Layout& l,
                const Palette& palette, const std::array<Channel, 3>& ch)
{
    switch (l.bitCount) {
    case 1:
    case 2:
    case 4:
    case 8: {
        const int bits = l.bitCount;
        const unsigned valueMask = (1u << bits) - 1;
        for (std::int64_t x = 0; x < width; ++x) {
            std::uint64_t bit = static_cast<std::uint64_t>(x) * bits;
            // Leftmost pixel in the most significant bits of each byte.
            unsigned shift = 8 - bits - static_cast<unsigned>(bit % 8);
            PutIndex(out + x * 3, palette, (src[bit / 8] >> shift) & valueMask);
        }
        break;
    }
    case 16:
    case 32: {
        const bool wide = l.bitCount == 32;
        for (std::int64_t x = 0; x < width; ++x) {
            std::uint32_t px = wide ? U32(src + x * 4) : U16(src + x * 2);
            out[x * 3] = ch[2].From(px);
            out[x * 3 + 1] = ch[1].From(px);
            out[x * 3 + 2] = ch[0].From(px);
        }
        break;
    }
    case 24:
        std::memcpy(out, src, static_cast<std::size_t>(width) * 3);
        break;
    }
}

std::uint64_t SourceStride(const Layout& l)
{
    return (static_cast<std::uint64_t>(l.width) * l.bitCount + 31) / 32 * 4;
}

// Uncompressed rows must all be in the file before anything is allocated for
// them. The last row may lack its padding; every other row must be whole.
void CheckRowsPresent(std::size_t size, const Layout& l)
{
    if (l.compression == BiRle8 || l.compression == BiRle4)
        return; // RLE data has no size of its own; its decoder stops at the file's end
    std::uint64_t lastRow = (static_cast<std::uint64_t>(l.width) * l.bitCount + 7) / 8;
    std::uint64_t needed = SourceStride(l) * static_cast<std::uint64_t>(l.height - 1) + lastRow;
    if (l.pixelOffset > size || needed > size - l.pixelOffset)
        Fail(BmpStatus::Truncated);
}

// Uncompressed rows, in file order bottom-up unless topDown.
void DecodeRows(const std::uint8_t* data, const Layout& l, const Palette& palette,
                const std::array<Channel, 3>& ch, std::uint8_t* out, std::uint64_t outStride)
{
    const std::uint64_t stride = SourceStride(l);
    for (std::int64_t r = 0; r < l.height; ++r) {
        std::int64_t y = l.topDown ? l.height - 1 - r : r;
        ConvertRow(data + l.pixelOffset + r * stride, out + y * outStride, l.width, l, palette, ch);
    }
}

// RLE8 and RLE4 from the pixel offset to the end of the file. Pixels that the
// codes skip (delta, early end of line or of bitmap) stay black.
void DecodeRle(const std::uint8_t* data, std::size_t size, const Layout& l, const Palette& palette,
               std::uint8_t* out, std::uint64_t outStride)
{
    if (l.pixelOffset > size)
        Fail(BmpStatus::Truncated);
    const bool four = l.compression == BiRle4;
    const std::int64_t w = l.width, h = l.height;
    std::size_t pos = static_cast<std::size_t>(l.pixelOffset);
    std::int64_t x = 0, y = 0;

    auto room = [&](std::int64_t count) {
        if (y >= h || x + count > w)
            Fail(BmpStatus::BadRle);
    };
    auto put = [&](unsigned index) {
        PutIndex(out + y * outStride + x * 3, palette, index);
        ++x;
    };

    for (;;) {
        if (size - pos < 2) {
            // Data that stops once every row has been ended lacks only its end marker.
            if (y >= h)
                return;
            Fail(BmpStatus::Truncated);
        }
        unsigned count = data[pos], value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            room(count);
            for (unsigned i = 0; i < count; ++i)
                put(four ? ((i % 2 == 0) ? value >> 4 : value & 0x0F) : value);
            continue;
        }
        switch (value) {
        case 0: // end of line
            x = 0;
            if (++y > h)
                Fail(BmpStatus::BadRle);
            break;
        case 1: // end of bitmap
            return;
        case 2: { // delta: move right and up
            if (size - pos < 2)
                Fail(BmpStatus::Truncated);
            x += data[pos];
            y += data[pos + 1];
            pos += 2;
            if (x > w || y > h)
                Fail(BmpStatus::BadRle);
            break;
        }
        default: { // absolute: value literal pixels, padded to a 16-bit boundary
            std::size_t bytes = four ? (value + 1) / 2 : value;
            if (size - pos < bytes)
                Fail(BmpStatus::Truncated);
            room(value);
            for (unsigned i = 0; i < value; ++i) {
                unsigned b = data[pos + (four ? i / 2 : i)];
                put(four ? ((i % 2 == 0) ? b >> 4 : b & 0x0F) : b);
            }
            pos += std::min(bytes + (bytes & 1), size - pos);
            break;
        }
        }
    }
}

} // namespace

BmpStatus TryDecodeBmp(const std::uint8_t* data, std::size_t size, Picture24& picture,
                       std::uint64_t maxOutputBytes)
{
    picture = Picture24{};
    if (size == 0)
        return BmpStatus::Ok;
    if (size < kFileHeaderSize)
        return BmpStatus::ShortHeader;
    try {
        Layout l = ReadHeaders(data, size);
        // Width and height are below 2^32, so this product cannot wrap in 64 bits.
        std::uint64_t outStride = RowBytes24(static_cast<std::uint64_t>(l.width));
        const std::uint64_t outBytes = outStride * static_cast<std::uint64_t>(l.height);
        if (outBytes > kMaxAddressableBytes)
            Fail(BmpStatus::BadDimensions);
        if (outBytes > maxOutputBytes)
            Fail(BmpStatus::OutOfMemory);
        std::array<Channel, 3> channels{};
        if (l.bitCount == 16 || l.bitCount == 32)
            channels = MakeChannels(l);
        Palette palette = ReadPalette(data, size, l);
        CheckRowsPresent(size, l);

        Picture24 result;
        try {
            result.Bits.assign(static_cast<std::size_t>(outStride * l.height), 0);
        } catch (const std::bad_alloc&) {
            Fail(BmpStatus::OutOfMemory);
        }
        if (l.compression == BiRle8 || l.compression == BiRle4)
            DecodeRle(data, size, l, palette, result.Bits.data(), outStride);
        else
            DecodeRows(data, l, palette, channels, result.Bits.data(), outStride);
        result.Width = static_cast<std::int32_t>(l.width);
        result.Height = static_cast<std::int32_t>(l.height);
        picture = std::move(result);
        return BmpStatus::Ok;
    } catch (const Failure& f) {
        return f.status;
    }
}

void RaiseBmpError(BmpStatus status)
{
    switch (status) {
    case BmpStatus::Ok:
        return;
    case BmpStatus::ShortHeader:
    case BmpStatus::Truncated:
        // What reading past the end of a stream reports.
        throw EReadError(std::string(SReadError));
    case BmpStatus::OutOfMemory:
        throw EOutOfMemory(std::string(SOutOfMemory));
    default:
        throw EInvalidGraphic(std::string(SInvalidBitmap));
    }
}

Picture24 DecodeBmp(const std::uint8_t* data, std::size_t size)
{
    Picture24 picture;
    RaiseBmpError(TryDecodeBmp(data, size, picture, kMaxPictureBytes));
    return picture;
}
