// Decoding speed of TPNGObject against libspng and libpng on the same files,
// and against zlib's inflate of the same IDAT data alone (the floor every
// decoder pays).
//
//   png_bench [background.png]
//
// Pictures: the skin's background (708 x 438, or a generated one of that size
// when the skin file is missing), and generated photographic-like 2400 x 2400
// RGB and RGBA pictures encoded by libpng at its default settings.
//
// The four decoders run in interleaved rounds (ours, inflate, libspng,
// libpng, then the other way round), so that a change of load on the machine
// meets all four alike, and each is timed in CPU time of the decoding thread,
// which leaves out the time the thread waits for a processor. The times
// printed are medians over the rounds; each ratio is the median of that ratio
// taken in each round, where the decoders compared ran a moment apart. The
// two ratios printed for each picture are the reader's goals.
#include "PngImage.h"
#include "PngTestSupport.h"

#include <png.h>
#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Every decoder writes into a new buffer, as a real load does: the first touch
// of fresh pages is part of the cost (reusing one buffer would hide it).
std::unique_ptr<std::uint8_t[]> NewBuffer(std::size_t size)
{
    return std::unique_ptr<std::uint8_t[]>(new std::uint8_t[size]);
}

std::uint32_t BE32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// ---- the pictures ------------------------------------------------------

void WriteToVector(png_structp png, png_bytep data, png_size_t n)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

void NoFlush(png_structp) {}

// Smooth gradients plus noise, like a photograph; the same every run. With
// alpha, the fourth channel is a smooth mask with the same noise.
Bytes PhotoLikePng(std::uint32_t w, std::uint32_t h, bool alpha = false)
{
    const unsigned channels = alpha ? 4 : 3;
    Bytes pixels(std::size_t(w) * h * channels);
    std::uint32_t seed = 12345;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = &pixels[(std::size_t(y) * w + x) * channels];
            double fx = x / double(w), fy = y / double(h);
            double base[4] = {
                120 + 90 * std::sin(fx * 5.1 + fy * 2.3), 110 + 80 * std::cos(fx * 3.7 - fy * 4.4),
                100 + 70 * std::sin((fx + fy) * 6.2 + 1.0), 200 + 50 * std::cos(fx * 2.0 + fy * 1.3)};
            for (unsigned c = 0; c < channels; ++c) {
                seed = seed * 1664525u + 1013904223u;
                double noise = int(seed >> 28) - 8; // -8..7
                p[c] = static_cast<std::uint8_t>(std::clamp(base[c] + noise, 0.0, 255.0));
            }
        }
    Bytes file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not encode the picture");
    }
    png_set_write_fn(png, &file, WriteToVector, NoFlush);
    png_set_IHDR(png, info, w, h, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < h; ++y)
        png_write_row(png, &pixels[std::size_t(y) * w * channels]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return file;
}

// ---- the decoders ------------------------------------------------------

struct Stream {
    Bytes idat;           // the concatenated IDAT data
    std::size_t inflated; // its size inflated (non-interlaced pictures only)
    std::uint32_t w, h, depth, colorType;
};

Stream Inspect(const Bytes& file)
{
    Stream s{};
    for (std::size_t pos = 8; pos + 12 <= file.size();) {
        std::uint32_t len = BE32(&file[pos]);
        const std::uint8_t* type = &file[pos + 4];
        const std::uint8_t* body = &file[pos + 8];
        if (std::memcmp(type, "IHDR", 4) == 0) {
            s.w = BE32(body);
            s.h = BE32(body + 4);
            s.depth = body[8];
            s.colorType = body[9];
            if (body[12] != 0)
                throw std::runtime_error("the benchmark takes non-interlaced pictures");
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            s.idat.insert(s.idat.end(), body, body + len);
        }
        pos += 12 + std::size_t(len);
    }
    const unsigned channels = s.colorType == 2 ? 3 : s.colorType == 6 ? 4 : s.colorType == 4 ? 2 : 1;
    s.inflated = std::size_t(s.h) * (1 + (std::size_t(s.w) * channels * s.depth + 7) / 8);
    return s;
}

void InflateOnly(const Stream& s)
{
    auto out = NewBuffer(s.inflated);
    z_stream zs{};
    inflateInit(&zs);
    zs.next_in = const_cast<Bytef*>(s.idat.data());
    zs.avail_in = static_cast<uInt>(s.idat.size());
    zs.next_out = out.get();
    zs.avail_out = static_cast<uInt>(s.inflated);
    int rc = inflate(&zs, Z_FINISH);
    inflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("inflate failed");
}

void DecodeOurs(const Bytes& file)
{
    TPNGObject png;
    png.LoadFromMemory(file.data(), file.size());
}

void DecodeSpng(const Bytes& file)
{
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, file.data(), file.size());
    std::size_t size = 0;
    int rc = spng_decoded_image_size(ctx, SPNG_FMT_RGB8, &size);
    if (rc == 0) {
        auto out = NewBuffer(size);
        rc = spng_decode_image(ctx, out.get(), size, SPNG_FMT_RGB8, 0);
    }
    spng_ctx_free(ctx);
    if (rc)
        throw std::runtime_error(std::string("libspng: ") + spng_strerror(rc));
}

using pngtest::Cursor;
using pngtest::ReadFromCursor;

void DecodeLibpng(const Bytes& file)
{
    std::unique_ptr<std::uint8_t[]> out;
    std::vector<png_bytep> rows;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Cursor cursor{file.data(), file.size()};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw std::runtime_error("libpng refused the picture");
    }
    png_set_read_fn(png, &cursor, ReadFromCursor);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    const std::size_t line = png_get_rowbytes(png, info), h = png_get_image_height(png, info);
    out = NewBuffer(line * h);
    rows.resize(h);
    for (std::size_t y = 0; y < h; ++y)
        rows[y] = out.get() + y * line;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
}

// ---- timing ------------------------------------------------------------

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

const char* ColourName(std::uint32_t colorType)
{
    switch (colorType) {
    case 0:
        return "grey";
    case 2:
        return "RGB";
    case 3:
        return "palette";
    case 4:
        return "grey+alpha";
    case 6:
        return "RGBA";
    }
    return "?";
}

// About this many seconds of decoding per picture, in at least kMinRounds rounds.
constexpr double kBudgetMs = 6000;
constexpr int kMinRounds = 15, kMaxRounds = 301;

void Measure(const std::string& name, const Bytes& file)
{
    const Stream s = Inspect(file);
    enum { kOurs, kInflate, kSpng, kLibpng, kCount };
    const struct {
        const char* name;
        std::function<void()> decode;
    } decoders[kCount] = {
        {"ours", [&] { DecodeOurs(file); }},
        {"inflate alone", [&] { InflateOnly(s); }},
        {"libspng", [&] { DecodeSpng(file); }},
        {"libpng", [&] { DecodeLibpng(file); }},
    };
    std::vector<double> times[kCount], toInflate, toLibraries;
    // Every other round runs them in the opposite order, so that none always
    // comes after the same one (and finds the caches as that one left them).
    int roundsRun = 0;
    auto round = [&] {
        double t[kCount], total = 0;
        const bool reversed = roundsRun++ % 2;
        for (int k = 0; k < kCount; ++k) {
            const int i = reversed ? kCount - 1 - k : k;
            const double t0 = ThreadCpuMs();
            decoders[i].decode();
            t[i] = ThreadCpuMs() - t0;
            times[i].push_back(t[i]);
            total += t[i];
        }
        toInflate.push_back(t[kOurs] / t[kInflate]);
        toLibraries.push_back(t[kOurs] / std::min(t[kSpng], t[kLibpng]));
        return total;
    };
    round(); // warm caches and the allocator
    const double first = round();
    for (auto& t : times)
        t.clear();
    toInflate.clear();
    toLibraries.clear();
    const int rounds = std::clamp(int(kBudgetMs / std::max(first, 0.001)), kMinRounds, kMaxRounds);
    for (int r = 0; r < rounds; ++r)
        round();

    std::printf("%s\n  %u x %u, %s, %u bits, %zu bytes; median CPU ms of %d rounds:\n", name.c_str(), s.w,
                s.h, ColourName(s.colorType), s.depth, file.size(), rounds);
    for (int i = 0; i < kCount; ++i)
        std::printf("%s%s %.3f", i ? "   " : "    ", decoders[i].name, Median(times[i]));
    std::printf("\n  ratios, median over the rounds of each round's ratio:\n");
    const double ratios[] = {Median(toInflate), Median(toLibraries)};
    std::printf("    ours / inflate alone            %5.2f   goal <= 1.20  %s\n", ratios[0],
                ratios[0] <= 1.20 ? "met" : "NOT MET");
    std::printf("    ours / min(libspng, libpng)     %5.2f   goal <= 1.00  %s\n", ratios[1],
                ratios[1] <= 1.00 ? "met" : "NOT MET");
}

} // namespace

int main(int argc, char** argv)
{
    try {
        std::string background = argc > 1 ? argv[1] : std::string(ZEN_SOURCE_DIR) + "/skin/Skin/MainBack.PNG";
        if (std::filesystem::exists(background))
            Measure("skin background " + background, ReadWholeFile(background));
        else
            Measure("generated 708 x 438 (no skin background at " + background + ")", PhotoLikePng(708, 438));
        Measure("generated photographic RGB", PhotoLikePng(2400, 2400));
        Measure("generated photographic RGBA", PhotoLikePng(2400, 2400, true));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "png_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
