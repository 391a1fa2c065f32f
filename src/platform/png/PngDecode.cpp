// The PNG reader's stages after the chunk walk: the header's fields, the
// Adam7 passes, inflating the IDAT run a batch of rows at a time, reversing
// each row's filter (PngRows.h) and converting it into the picture's blue,
// green, red rows.
#include "PngStages.h"

#include "PngRows.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr std::uint32_t kMaxSide = 65535;
// Deflate cannot expand its input more than about 1032 times. A picture that
// needs more than that from its IDAT bytes is short of data for sure, so it is
// refused before a buffer is allocated for it.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
// Rows are inflated in batches of about this many bytes: small enough to stay
// in cache between inflate, unfiltering and conversion.
constexpr std::size_t kBatchBytes = 64 * 1024;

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

} // namespace

PngHeader ParsePngHeader(const std::uint8_t* p)
{
    PngHeader h;
    h.width = ReadBE32(p);
    h.height = ReadBE32(p + 4);
    h.depth = p[8];
    h.colorType = p[9];
    unsigned compression = p[10], filter = p[11];
    h.interlace = p[12];
    if (h.width > kMaxSide || h.height > kMaxSide)
        PngFail(PngError::TooLarge);
    if (h.width == 0 || h.height == 0)
        PngFail(PngError::NotSupported);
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
        PngFail(PngError::NotSupported);
    if (compression != 0)
        PngFail(PngError::UnknownCompression);
    if (filter != 0)
        PngFail(PngError::NotSupported);
    if (h.interlace > 1)
        PngFail(PngError::UnknownInterlace);
    h.bitsPerPixel = channels * h.depth;
    h.filterStride = std::max(1u, h.bitsPerPixel / 8);
    return h;
}

namespace {

// Fills passes[] and returns how many there are; Adam7 passes of a small
// picture may be empty (width or height 0) and then hold no bytes at all.
int Passes(const PngHeader& h, Pass passes[7])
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

// The picture's inflated bytes, read in order from the run of IDAT chunks.
// Read gives exactly the bytes asked for; Finish checks that the stream ends
// there. A stream that ends early or runs out of IDAT data is missing image
// parts; one that would give more than the picture holds is refused too.
class InflatedStream {
public:
    InflatedStream(const std::vector<PngSpan>& idat, bool verify) : idat_(idat)
    {
        int rc = inflateInit(&zs_);
        if (rc == Z_MEM_ERROR)
            PngOutOfMemory();
        if (rc != Z_OK)
            PngFail(PngError::BadCompressedData, ZlibErrorDescription(rc));
        if (!verify)
            inflateValidate(&zs_, 0);
    }
    ~InflatedStream() { inflateEnd(&zs_); }
    InflatedStream(const InflatedStream&) = delete;
    InflatedStream& operator=(const InflatedStream&) = delete;

    void Read(std::uint8_t* out, std::size_t size)
    {
        while (size > 0) {
            if (ended_)
                PngFail(PngError::MissingImageParts);
            std::size_t produced = Step(out, size);
            out += produced;
            size -= produced;
        }
    }

    void Finish()
    {
        std::uint8_t spill[64];
        while (!ended_)
            if (Step(spill, sizeof spill) > 0)
                PngFail(PngError::BadCompressedData, ZlibErrorDescription(Z_BUF_ERROR));
    }

private:
    // One call of inflate into out; returns the bytes it gave.
    std::size_t Step(std::uint8_t* out, std::size_t size)
    {
        // A chunk's length is 32 bits, so a span always fits avail_in. With no
        // input left zlib may still hold output (a match cut short by the end
        // of the previous read), so inflate runs even then.
        if (zs_.avail_in == 0 && next_ < idat_.size()) {
            zs_.next_in = const_cast<Bytef*>(idat_[next_].data);
            zs_.avail_in = static_cast<uInt>(idat_[next_++].size);
        }
        zs_.next_out = out;
        zs_.avail_out = static_cast<uInt>(std::min<std::size_t>(size, UINT_MAX));
        const uInt inBefore = zs_.avail_in, outBefore = zs_.avail_out;
        int rc = inflate(&zs_, Z_NO_FLUSH);
        const std::size_t produced = outBefore - zs_.avail_out;
        if (rc == Z_STREAM_END) {
            ended_ = true;
        } else if (rc == Z_MEM_ERROR) {
            PngOutOfMemory();
        } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
            PngFail(PngError::BadCompressedData, ZlibErrorDescription(rc));
        } else if (produced == 0 && zs_.avail_in == inBefore) {
            if (zs_.avail_in == 0) // the IDAT run ended before the stream did
                PngFail(PngError::MissingImageParts);
            PngFail(PngError::BadCompressedData, ZlibErrorDescription(Z_BUF_ERROR)); // never spin
        }
        return produced;
    }

    const std::vector<PngSpan>& idat_;
    std::size_t next_ = 0; // next span to feed
    z_stream zs_{};
    bool ended_ = false;
};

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
    const PngHeader& h;
    const std::uint8_t* gamma;   // 256 entries; null when no gAMA applies
    const std::uint8_t* palette; // 256 entries of blue, green, red, gamma applied
    PngRowCode code;

    void Row(const std::uint8_t* src, std::uint32_t n, std::uint8_t* dst) const
    {
        const unsigned key = h.colorType << 8 | h.depth;
        switch (key) {
        case 2 << 8 | 8:
            return gamma ? ExpandRgb<3, 1, true>(src, n, gamma, dst) : PngRgbToBgr(code, src, n, dst);
        case 2 << 8 | 16:
            return gamma ? ExpandRgb<6, 2, true>(src, n, gamma, dst)
                         : ExpandRgb<6, 2, false>(src, n, gamma, dst);
        case 6 << 8 | 8:
            return gamma ? ExpandRgb<4, 1, true>(src, n, gamma, dst) : PngRgbaToBgr(code, src, n, dst);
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

void BuildGammaTable(std::uint32_t g, std::uint8_t table[256])
{
    const double exponent = 1.0 / (g / 100000.0 * 2.2);
    for (int v = 0; v < 256; ++v) {
        // nearbyint rounds halves to the even neighbour in the default rounding mode
        double x = std::nearbyint(std::pow(v / 255.0, exponent) * 255.0);
        table[v] = static_cast<std::uint8_t>(std::clamp(x, 0.0, 255.0));
    }
}

} // namespace

Picture24 DecodePngPicture(const PngHeader& h, const std::vector<PngSpan>& idat, const PngPalette* palette,
                           const std::uint32_t* gammaValue, bool verify, PngRowCode code)
{
    Pass passes[7];
    const int passCount = Passes(h, passes);
    const std::uint64_t stride64 = RowBytes24(h.width);

    std::uint64_t compressed = 0;
    for (const PngSpan& s : idat)
        compressed += s.size;
    if (InflatedSize(passes, passCount) / kMaxDeflateRatio > compressed)
        PngFail(PngError::MissingImageParts);
    if (h.colorType == 3 && !palette)
        PngFail(PngError::InvalidPalette);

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
    const Converter convert{h, gammaValue ? gamma : nullptr, bgr, code};

    // Every byte of the rows is written below: the padding here, the pixels
    // by the passes, so the picture is not zero-filled first.
    Picture24 pic;
    pic.Width = static_cast<std::int32_t>(h.width);
    pic.Height = static_cast<std::int32_t>(h.height);
    pic.Bits.resize(static_cast<std::size_t>(stride64 * h.height));
    const std::size_t stride = static_cast<std::size_t>(stride64);
    const std::size_t used = std::size_t(h.width) * 3;
    // Output row of picture row y (0 = top): the rows are stored bottom-up.
    auto outRow = [&](std::uint32_t y) { return pic.Bits.data() + (h.height - 1 - y) * stride; };
    for (std::uint32_t y = 0; y < h.height; ++y)
        std::memset(outRow(y) + used, 0, stride - used);

    // The stream is inflated a batch of rows at a time into a small buffer
    // that stays in cache, rather than whole: each row a filter byte and the
    // row's bytes. Each row is unfiltered into one of two lines, the other
    // holding the row before it (zeros at the start of a pass), and converted
    // from there. 8-bit RGB with nothing to change but the colour order is
    // unfiltered straight into the picture, as blue, green, red, against the
    // picture's row above.
    const bool direct = h.colorType == 2 && h.depth == 8 && !gammaValue && !h.interlace;
    std::size_t widest = 0;
    for (int i = 0; i < passCount; ++i)
        widest = std::max(widest, static_cast<std::size_t>(passes[i].rowBytes));
    std::uint32_t tallest = 0;
    for (int i = 0; i < passCount; ++i)
        tallest = std::max(tallest, passes[i].height);
    const std::size_t batch = std::clamp<std::size_t>(kBatchBytes / (widest + 1), 1, tallest);
    const std::unique_ptr<std::uint8_t[]> rows(new std::uint8_t[batch * (widest + 1)]); // inflate fills it
    std::vector<std::uint8_t> lines(2 * widest);
    std::vector<std::uint8_t> line(h.interlace ? used : 0);

    InflatedStream stream(idat, verify);
    for (int i = 0; i < passCount; ++i) {
        const Pass& p = passes[i];
        if (!p.width || !p.height)
            continue;
        const std::size_t passBytes = static_cast<std::size_t>(p.rowBytes), len = passBytes + 1;
        std::uint8_t* prev = lines.data();
        std::uint8_t* cur = lines.data() + widest;
        std::fill(prev, prev + passBytes, 0);
        for (std::uint32_t y = 0; y < p.height;) {
            const std::size_t count = std::min<std::size_t>(batch, p.height - y);
            stream.Read(rows.get(), count * len);
            for (std::size_t j = 0; j < count; ++j, ++y) {
                const std::uint8_t* row = &rows[j * len];
                if (direct) {
                    if (!PngUnfilterRow(code, outRow(y), row + 1, y ? outRow(y - 1) : prev, 3, row[0],
                                        passBytes, true))
                        PngFail(PngError::NotSupported);
                    continue;
                }
                if (!PngUnfilterRow(code, cur, row + 1, prev, h.filterStride, row[0], passBytes, false))
                    PngFail(PngError::NotSupported);
                std::swap(prev, cur);
                if (!h.interlace) {
                    convert.Row(prev, p.width, outRow(y));
                    continue;
                }
                convert.Row(prev, p.width, line.data());
                std::uint8_t* dst = outRow(p.y0 + y * p.dy) + 3 * p.x0;
                for (std::uint32_t x = 0; x < p.width; ++x, dst += 3 * p.dx)
                    std::memcpy(dst, &line[3 * x], 3);
            }
        }
    }
    stream.Finish();
    return pic;
}
