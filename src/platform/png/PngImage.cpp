#include "PngImage.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint32_t kMaxSide = 65535;
// Each buffer stays below 2 GiB: the DIB the picture is copied into describes
// its size in 32 bits, and a 32-bit process could not hold more anyway.
constexpr std::uint64_t kMaxBuffer = 0x7FFFFFFF;
// Deflate cannot expand its input more than about 1032 times. A picture that
// needs more than that from its IDAT bytes is short of data for sure, so it is
// refused before a buffer is allocated for it.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

std::uint32_t ReadBE32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

constexpr std::uint32_t ChunkType(const char (&s)[5])
{
    return std::uint32_t(std::uint8_t(s[0])) << 24 | std::uint32_t(std::uint8_t(s[1])) << 16 |
           std::uint32_t(std::uint8_t(s[2])) << 8 | std::uint8_t(s[3]);
}

constexpr std::uint32_t kIHDR = ChunkType("IHDR");
constexpr std::uint32_t kPLTE = ChunkType("PLTE");
constexpr std::uint32_t kIDAT = ChunkType("IDAT");
constexpr std::uint32_t kIEND = ChunkType("IEND");
constexpr std::uint32_t kTRNS = ChunkType("tRNS");
constexpr std::uint32_t kGAMA = ChunkType("gAMA");

[[noreturn]] void Fail(PngError error, std::string_view detail = {})
{
    throw EPNGError(error, detail);
}

[[noreturn]] void OutOfMemory()
{
    throw EOutOfMemory(std::string(SOutOfMemory));
}

std::unique_ptr<std::uint8_t[]> Allocate(std::uint64_t bytes)
{
    if (bytes > kMaxBuffer || bytes > SIZE_MAX)
        OutOfMemory();
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bytes)]);
    if (!block)
        OutOfMemory();
    return block;
}

struct Header {
    std::uint32_t width = 0, height = 0;
    unsigned depth = 0, colorType = 0, interlace = 0;
    unsigned bitsPerPixel = 0;
    unsigned filterStride = 0; // distance of the byte a filter refers to: one pixel, at least one byte
};

// One image of the stream: the whole picture, or one Adam7 pass.
struct Pass {
    std::uint32_t x0 = 0, y0 = 0, dx = 1, dy = 1;
    std::uint32_t width = 0, height = 0;
    std::uint64_t rowBytes = 0; // without the filter byte
};

constexpr std::uint32_t kAdam7X0[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr std::uint32_t kAdam7Y0[7] = {0, 0, 4, 0, 2, 0, 1};
constexpr std::uint32_t kAdam7DX[7] = {8, 8, 4, 4, 2, 2, 1};
constexpr std::uint32_t kAdam7DY[7] = {8, 8, 8, 4, 4, 2, 2};

Header ParseHeader(const std::uint8_t* p)
{
    Header h;
    h.width = ReadBE32(p);
    h.height = ReadBE32(p + 4);
    h.depth = p[8];
    h.colorType = p[9];
    unsigned compression = p[10], filter = p[11];
    h.interlace = p[12];
    if (h.width > kMaxSide || h.height > kMaxSide)
        Fail(PngError::TooLarge);
    if (h.width == 0 || h.height == 0)
        Fail(PngError::NotSupported);
    unsigned channels = 0;
    bool depthOk = false;
    switch (h.colorType) {
    case 0: // grey
        channels = 1;
        depthOk = h.depth == 1 || h.depth == 2 || h.depth == 4 || h.depth == 8 || h.depth == 16;
        break;
    case 3: // palette
        channels = 1;
        depthOk = h.depth == 1 || h.depth == 2 || h.depth == 4 || h.depth == 8;
        break;
    case 2: // red, green, blue
    case 4: // grey, alpha
    case 6: // red, green, blue, alpha
        channels = h.colorType == 2 ? 3 : h.colorType == 4 ? 2 : 4;
        depthOk = h.depth == 8 || h.depth == 16;
        break;
    }
    if (!depthOk)
        Fail(PngError::NotSupported);
    if (compression != 0)
        Fail(PngError::UnknownCompression);
    if (filter != 0)
        Fail(PngError::NotSupported);
    if (h.interlace > 1)
        Fail(PngError::UnknownInterlace);
    h.bitsPerPixel = channels * h.depth;
    h.filterStride = std::max(1u, h.bitsPerPixel / 8);
    return h;
}

// Fills passes[] and returns how many there are; Adam7 passes of a small
// picture may be empty (width or height 0) and then hold no bytes at all.
int Passes(const Header& h, Pass passes[7])
{
    if (h.interlace == 0) {
        passes[0].width = h.width;
        passes[0].height = h.height;
        passes[0].rowBytes = (std::uint64_t(h.width) * h.bitsPerPixel + 7) / 8;
        return 1;
    }
    for (int i = 0; i < 7; ++i) {
        Pass& p = passes[i];
        p.x0 = kAdam7X0[i];
        p.y0 = kAdam7Y0[i];
        p.dx = kAdam7DX[i];
        p.dy = kAdam7DY[i];
        p.width = h.width > p.x0 ? (h.width - p.x0 + p.dx - 1) / p.dx : 0;
        p.height = h.height > p.y0 ? (h.height - p.y0 + p.dy - 1) / p.dy : 0;
        p.rowBytes = (std::uint64_t(p.width) * h.bitsPerPixel + 7) / 8;
    }
    return 7;
}

std::uint64_t InflatedSize(const Pass* passes, int count)
{
    std::uint64_t total = 0;
    for (int i = 0; i < count; ++i)
        if (passes[i].width && passes[i].height)
            total += std::uint64_t(passes[i].height) * (1 + passes[i].rowBytes);
    return total;
}

struct Span {
    const std::uint8_t* data;
    std::size_t size;
};

// Inflates the concatenated IDAT data into exactly outSize bytes at out.
// A stream that ends early or runs out of IDAT data is missing image parts;
// one that would produce more than outSize bytes is refused too.
void Inflate(const std::vector<Span>& idat, std::uint8_t* out, std::size_t outSize, bool verify)
{
    z_stream zs{};
    int rc = inflateInit(&zs);
    if (rc == Z_MEM_ERROR)
        OutOfMemory();
    if (rc != Z_OK)
        Fail(PngError::BadCompressedData, ZlibErrorDescription(rc));
    struct End {
        z_stream* zs;
        ~End() { inflateEnd(zs); }
    } end{&zs};
    if (!verify)
        inflateValidate(&zs, 0);

    std::uint8_t spill[64]; // where output beyond the picture lands, to detect it
    std::size_t outLeft = outSize;
    for (const Span& span : idat) {
        const std::uint8_t* in = span.data;
        std::size_t inLeft = span.size;
        while (inLeft > 0) {
            zs.next_in = const_cast<Bytef*>(in);
            zs.avail_in = static_cast<uInt>(std::min<std::size_t>(inLeft, UINT_MAX));
            if (outLeft > 0) {
                zs.next_out = out;
                zs.avail_out = static_cast<uInt>(std::min<std::size_t>(outLeft, UINT_MAX));
            } else {
                zs.next_out = spill;
                zs.avail_out = sizeof spill;
            }
            uInt inBefore = zs.avail_in, outBefore = zs.avail_out;
            rc = inflate(&zs, Z_NO_FLUSH);
            std::size_t used = inBefore - zs.avail_in, produced = outBefore - zs.avail_out;
            in += used;
            inLeft -= used;
            if (outLeft == 0 && produced > 0)
                Fail(PngError::BadCompressedData, ZlibErrorDescription(Z_BUF_ERROR));
            if (outLeft > 0) {
                out += produced;
                outLeft -= produced;
            }
            if (rc == Z_STREAM_END) {
                if (outLeft > 0)
                    Fail(PngError::MissingImageParts);
                return;
            }
            if (rc == Z_MEM_ERROR)
                OutOfMemory();
            if (rc != Z_OK && rc != Z_BUF_ERROR)
                Fail(PngError::BadCompressedData, ZlibErrorDescription(rc));
            if (used == 0 && produced == 0) // cannot happen with room on both sides; never spin
                Fail(PngError::BadCompressedData, ZlibErrorDescription(Z_BUF_ERROR));
        }
    }
    if (outLeft == 0) {
        // zlib may still hold output of a match cut short by the full buffer.
        zs.next_in = nullptr;
        zs.avail_in = 0;
        zs.next_out = spill;
        zs.avail_out = sizeof spill;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (zs.avail_out != sizeof spill)
            Fail(PngError::BadCompressedData, ZlibErrorDescription(Z_BUF_ERROR));
        if (rc == Z_STREAM_END)
            return;
    }
    Fail(PngError::MissingImageParts);
}

inline std::uint8_t Paeth(int a, int b, int c)
{
    int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Reverses one row's filter in place. prev is the previous row of the same
// pass after its own unfiltering, or a row of zeros for the first row.
void UnfilterRow(std::uint8_t* cur, const std::uint8_t* prev, std::size_t stride, unsigned type,
                 std::size_t len)
{
    switch (type) {
    case 0:
        break;
    case 1:
        for (std::size_t i = stride; i < len; ++i)
            cur[i] = static_cast<std::uint8_t>(cur[i] + cur[i - stride]);
        break;
    case 2:
        for (std::size_t i = 0; i < len; ++i)
            cur[i] = static_cast<std::uint8_t>(cur[i] + prev[i]);
        break;
    case 3:
        for (std::size_t i = 0; i < stride && i < len; ++i)
            cur[i] = static_cast<std::uint8_t>(cur[i] + (prev[i] >> 1));
        for (std::size_t i = stride; i < len; ++i)
            cur[i] = static_cast<std::uint8_t>(cur[i] + ((cur[i - stride] + prev[i]) >> 1));
        break;
    case 4:
        for (std::size_t i = 0; i < stride && i < len; ++i)
            cur[i] = static_cast<std::uint8_t>(cur[i] + prev[i]);
        for (std::size_t i = stride; i < len; ++i)
            cur[i] = static_cast<std::uint8_t>(cur[i] + Paeth(cur[i - stride], prev[i], prev[i - stride]));
        break;
    default:
        Fail(PngError::NotSupported);
    }
}

// Rows of a pass at `rows`: each a filter byte followed by p.rowBytes bytes.
void UnfilterPass(std::uint8_t* rows, const Pass& p, unsigned stride, const std::uint8_t* zeros)
{
    const std::size_t len = static_cast<std::size_t>(p.rowBytes);
    const std::uint8_t* prev = zeros;
    for (std::uint32_t y = 0; y < p.height; ++y) {
        std::uint8_t* row = rows + y * (len + 1);
        UnfilterRow(row + 1, prev, stride, row[0], len);
        prev = row + 1;
    }
}

// Samples of 1, 2 or 4 bits, most significant first, as 0..2^depth-1.
inline unsigned SmallSample(const std::uint8_t* src, std::uint32_t i, unsigned depth)
{
    std::uint32_t bit = i * depth;
    unsigned shift = 8 - depth - (bit & 7);
    return (src[bit >> 3] >> shift) & ((1u << depth) - 1);
}

// Writes n pixels of one unfiltered row as blue, green, red at dst.
// step: bytes from one pixel to the next; sample: bytes of one sample (the
// first byte is the high byte of a 16-bit sample).
template <unsigned step, unsigned sample, bool useGamma>
void ExpandRgb(const std::uint8_t* src, std::uint32_t n, const std::uint8_t* gamma, std::uint8_t* dst)
{
    for (std::uint32_t i = 0; i < n; ++i, src += step, dst += 3) {
        if constexpr (useGamma) {
            dst[0] = gamma[src[2 * sample]];
            dst[1] = gamma[src[sample]];
            dst[2] = gamma[src[0]];
        } else {
            dst[0] = src[2 * sample];
            dst[1] = src[sample];
            dst[2] = src[0];
        }
    }
}

template <unsigned step>
void ExpandGrey(const std::uint8_t* src, std::uint32_t n, const std::uint8_t* gamma, std::uint8_t* dst)
{
    for (std::uint32_t i = 0; i < n; ++i, src += step, dst += 3)
        dst[0] = dst[1] = dst[2] = gamma[src[0]];
}

struct Converter {
    const Header& h;
    const std::uint8_t* gamma;   // 256 entries; null when no gAMA applies
    const std::uint8_t* palette; // 256 entries of blue, green, red, gamma applied

    void Row(const std::uint8_t* src, std::uint32_t n, std::uint8_t* dst) const
    {
        const unsigned key = h.colorType << 8 | h.depth;
        switch (key) {
        case 2 << 8 | 8:
            return gamma ? ExpandRgb<3, 1, true>(src, n, gamma, dst)
                         : ExpandRgb<3, 1, false>(src, n, gamma, dst);
        case 2 << 8 | 16:
            return gamma ? ExpandRgb<6, 2, true>(src, n, gamma, dst)
                         : ExpandRgb<6, 2, false>(src, n, gamma, dst);
        case 6 << 8 | 8:
            return gamma ? ExpandRgb<4, 1, true>(src, n, gamma, dst)
                         : ExpandRgb<4, 1, false>(src, n, gamma, dst);
        case 6 << 8 | 16:
            return gamma ? ExpandRgb<8, 2, true>(src, n, gamma, dst)
                         : ExpandRgb<8, 2, false>(src, n, gamma, dst);
        }
        const std::uint8_t* g = gamma ? gamma : Identity();
        switch (key) {
        case 0 << 8 | 8:
            return ExpandGrey<1>(src, n, g, dst);
        case 0 << 8 | 16:
        case 4 << 8 | 8:
            return ExpandGrey<2>(src, n, g, dst);
        case 4 << 8 | 16:
            return ExpandGrey<4>(src, n, g, dst);
        }
        if (h.colorType == 0) { // 1, 2 or 4 bits, scaled to 0..255
            const unsigned scale = 255 / ((1u << h.depth) - 1);
            for (std::uint32_t i = 0; i < n; ++i, dst += 3)
                dst[0] = dst[1] = dst[2] = g[SmallSample(src, i, h.depth) * scale];
            return;
        }
        // palette, 1 to 8 bits an index
        for (std::uint32_t i = 0; i < n; ++i, dst += 3) {
            unsigned index = h.depth == 8 ? src[i] : SmallSample(src, i, h.depth);
            std::memcpy(dst, palette + 3 * index, 3);
        }
    }

    static const std::uint8_t* Identity()
    {
        static const auto table = [] {
            struct {
                std::uint8_t v[256];
            } t;
            for (int i = 0; i < 256; ++i)
                t.v[i] = static_cast<std::uint8_t>(i);
            return t;
        }();
        return table.v;
    }
};

struct Palette {
    std::uint8_t rgb[256 * 3] = {};
    unsigned entries = 0;
};

void BuildGammaTable(std::uint32_t g, std::uint8_t table[256])
{
    const double exponent = 1.0 / (g / 100000.0 * 2.2);
    for (int v = 0; v < 256; ++v) {
        // nearbyint rounds halves to the even neighbour in the default rounding mode
        double x = std::nearbyint(std::pow(v / 255.0, exponent) * 255.0);
        table[v] = static_cast<std::uint8_t>(std::clamp(x, 0.0, 255.0));
    }
}

struct Picture {
    std::unique_ptr<std::uint8_t[]> pixels;
    std::size_t bytes = 0;
};

Picture DecodePicture(const Header& h, const std::vector<Span>& idat, const Palette* palette,
                      const std::uint32_t* gammaValue, bool verify)
{
    Pass passes[7];
    const int passCount = Passes(h, passes);
    const std::uint64_t inflated = InflatedSize(passes, passCount);
    const std::uint64_t rowBytes = TPNGObject::RowBytes(h.width);
    const std::uint64_t outBytes = rowBytes * h.height;

    std::uint64_t compressed = 0;
    for (const Span& s : idat)
        compressed += s.size;
    if (inflated / kMaxDeflateRatio > compressed)
        Fail(PngError::MissingImageParts);
    if (h.colorType == 3 && !palette)
        Fail(PngError::InvalidPalette);

    auto raw = Allocate(inflated);
    Inflate(idat, raw.get(), static_cast<std::size_t>(inflated), verify);

    std::uint64_t widest = 0;
    for (int i = 0; i < passCount; ++i)
        widest = std::max(widest, passes[i].rowBytes);
    std::vector<std::uint8_t> zeros(static_cast<std::size_t>(widest));
    std::uint8_t* rows = raw.get();
    for (int i = 0; i < passCount; ++i) {
        const Pass& p = passes[i];
        if (!p.width || !p.height)
            continue;
        UnfilterPass(rows, p, h.filterStride, zeros.data());
        rows += p.height * (p.rowBytes + 1);
    }

    std::uint8_t gamma[256];
    if (gammaValue)
        BuildGammaTable(*gammaValue, gamma);
    std::uint8_t bgr[256 * 3] = {}; // indices beyond the palette come out black
    if (palette) {
        for (unsigned i = 0; i < palette->entries; ++i)
            for (unsigned c = 0; c < 3; ++c) {
                std::uint8_t v = palette->rgb[3 * i + 2 - c];
                bgr[3 * i + c] = gammaValue ? gamma[v] : v;
            }
    }
    const Converter convert{h, gammaValue ? gamma : nullptr, bgr};

    Picture pic;
    pic.pixels = Allocate(outBytes);
    pic.bytes = static_cast<std::size_t>(outBytes);
    const std::size_t stride = static_cast<std::size_t>(rowBytes);
    const std::size_t used = std::size_t(h.width) * 3;
    // Output row of picture row y (0 = top): the rows are stored bottom-up.
    auto outRow = [&](std::uint32_t y) { return pic.pixels.get() + (h.height - 1 - y) * stride; };
    for (std::uint32_t y = 0; y < h.height; ++y)
        std::memset(outRow(y) + used, 0, stride - used);

    rows = raw.get();
    if (h.interlace == 0) {
        const std::size_t len = static_cast<std::size_t>(passes[0].rowBytes) + 1;
        for (std::uint32_t y = 0; y < h.height; ++y, rows += len)
            convert.Row(rows + 1, h.width, outRow(y));
        return pic;
    }
    std::vector<std::uint8_t> line(used);
    for (int i = 0; i < passCount; ++i) {
        const Pass& p = passes[i];
        if (!p.width || !p.height)
            continue;
        const std::size_t len = static_cast<std::size_t>(p.rowBytes) + 1;
        for (std::uint32_t py = 0; py < p.height; ++py, rows += len) {
            convert.Row(rows + 1, p.width, line.data());
            std::uint8_t* dst = outRow(p.y0 + py * p.dy) + 3 * p.x0;
            for (std::uint32_t px = 0; px < p.width; ++px, dst += 3 * p.dx)
                std::memcpy(dst, &line[3 * px], 3);
        }
    }
    return pic;
}

} // namespace

std::string PngErrorText(PngError error, std::string_view detail)
{
    switch (error) {
    case PngError::InvalidSignature:
        return "The file being readed is not a valid \"Portable Network Graphics\" image because it contains "
               "an "
               "invalid header. This file may be corruped, try obtaining it again.";
    case PngError::UnexpectedEnd:
        return "This \"Portable Network Graphics\" image is invalid because the decoder found an unexpected "
               "end "
               "of the file.";
    case PngError::IhdrNotFirst:
        return "This \"Portable Network Graphics\" image is not supported or it might be invalid.\r\n"
               "(IHDR chunk is not the first)";
    case PngError::CrcMismatch:
        return "This \"Portable Network Graphics\" image is not valid because it contains invalid pieces of "
               "data "
               "(crc error)";
    case PngError::IhdrTooShort:
        return "The \"Portable Network Graphics\" image could not be loaded because one of its main piece of "
               "data "
               "(ihdr) might be corrupted";
    case PngError::TooLarge:
        return "This \"Portable Network Graphics\" image is not supported because either it's width or "
               "height "
               "exceeds the maximum size, which is 65535 pixels length.";
    case PngError::UnknownCompression:
        return "This \"Portable Network Graphics\" image is encoded with an unknown compression scheme which "
               "could not be decoded.";
    case PngError::UnknownInterlace:
        return "This \"Portable Network Graphics\" image uses an unknown interlace scheme which could not be "
               "decoded.";
    case PngError::UnknownCritical:
        return "This \"Portable Network Graphics\" image contains an unknown critical part which could not "
               "be "
               "decoded.";
    case PngError::InvalidPalette:
        return "The \"Portable Network Graphics\" image contains an invalid palette.";
    case PngError::MissingImageParts:
        return "This \"Portable Network Graphics\" image is invalid because it has missing image parts.";
    case PngError::BadCompressedData:
        return "Could not decompress the image because it contains invalid compressed data.\r\n "
               "Description: " +
               std::string(detail);
    case PngError::NoImageData:
        return "This \"Portable Network Graphics\" image contains no data.";
    case PngError::NotSupported:
        break;
    }
    return "This \"Portable Network Graphics\" image is not supported or it might be invalid.";
}

std::string ZlibErrorDescription(int zlibCode)
{
    // zlib's generic text for the code, not z_stream.msg: the message names the
    // kind of fault and its number, as in "data error (-3)".
    return std::string(zError(zlibCode)) + " (" + std::to_string(zlibCode) + ")";
}

void TPNGObject::Clear()
{
    width_ = height_ = 0;
    pixels_.reset();
    pixelBytes_ = 0;
}

void TPNGObject::LoadFromFile(const std::string& path)
{
    Clear();
    std::vector<std::uint8_t> data = ReadWholeFile(path);
    LoadFromMemory(data.data(), data.size());
}

void TPNGObject::LoadFromMemory(const std::uint8_t* data, std::size_t size)
{
    Clear();
    if (size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0)
        Fail(PngError::InvalidSignature);

    Header header;
    bool haveHeader = false;
    Palette palette;
    bool havePalette = false;
    std::uint32_t gamma = 0;
    bool gammaSeen = false;
    std::vector<Span> idat;
    enum { BeforeIdat, InIdat, AfterIdat } idatState = BeforeIdat;

    std::size_t pos = sizeof kSignature;
    for (;;) {
        // pos <= size holds throughout; compare remaining lengths, never pos + len.
        const std::size_t left = size - pos;
        if (left < 4)
            Fail(PngError::UnexpectedEnd);
        const std::uint32_t len = ReadBE32(data + pos);
        if (left < 12 || len > left - 12)
            Fail(PngError::UnexpectedEnd);
        const std::uint8_t* typeBytes = data + pos + 4;
        const std::uint8_t* body = data + pos + 8;
        const std::uint32_t type = ReadBE32(typeBytes);
        if (!haveHeader && type != kIHDR)
            Fail(PngError::IhdrNotFirst);
        if (verifyChecksums_) {
            uLong crc = crc32(crc32(0L, typeBytes, 4), body, len);
            if (crc != ReadBE32(body + len))
                Fail(PngError::CrcMismatch);
        }
        pos += std::size_t(len) + 12;
        if (idatState == InIdat && type != kIDAT)
            idatState = AfterIdat;

        if (type == kIHDR) {
            if (haveHeader)
                Fail(PngError::NotSupported);
            if (len < 13)
                Fail(PngError::IhdrTooShort);
            header = ParseHeader(body);
            haveHeader = true;
            // Refuse what cannot fit before reading further: at 65535 x 65535
            // the sizes overflow 32 bits, so they are computed in 64.
            Pass passes[7];
            int count = Passes(header, passes);
            if (InflatedSize(passes, count) > kMaxBuffer ||
                TPNGObject::RowBytes(header.width) * header.height > kMaxBuffer)
                OutOfMemory();
        } else if (type == kPLTE) {
            if (len == 0 || len % 3 != 0 || len / 3 > 256)
                Fail(PngError::InvalidPalette);
            if (idatState == BeforeIdat && !havePalette) {
                std::memcpy(palette.rgb, body, len);
                palette.entries = len / 3;
                havePalette = true;
            }
        } else if (type == kTRNS) {
            if (len > 256)
                Fail(PngError::InvalidPalette);
        } else if (type == kGAMA) {
            if (idatState == BeforeIdat && !gammaSeen && len == 4) {
                gammaSeen = true;
                gamma = ReadBE32(body);
            }
        } else if (type == kIDAT) {
            // Only the first run of IDAT chunks is the picture; a stray IDAT
            // after other chunks is ignored.
            if (idatState != AfterIdat) {
                idatState = InIdat;
                if (len > 0)
                    idat.push_back({body, len});
            }
        } else if (type == kIEND) {
            if (idatState == BeforeIdat)
                Fail(PngError::NoImageData);
            Picture pic = DecodePicture(header, idat, havePalette ? &palette : nullptr,
                                        gamma ? &gamma : nullptr, verifyChecksums_);
            pixels_ = std::move(pic.pixels);
            pixelBytes_ = pic.bytes;
            width_ = static_cast<int>(header.width);
            height_ = static_cast<int>(header.height);
            return;
        } else if (!(typeBytes[0] & 0x20)) {
            Fail(PngError::UnknownCritical);
        }
    }
}
