/*
 * Checks the picture classes against real files and bytes in memory, comparing every failure by
 * its exact message through ErrorOf. TPicture picks its loader from the file extension and keeps
 * its current graphic, and fires OnChange no more, when a load fails. TBitmap reads bitmap bytes
 * and draws them at their own size, cut to the target area. TJPEGImage takes its size from the
 * header at load time but decodes pixels only when first needed. Drawing is checked pixel by pixel
 * on an 8 x 8 white DrawSurface.
 */
#include "Graphics.h"
#include "PictureFiles.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include <functional>
#include <ole2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace {

// Runs f and gives the Message of any Exception it raises, or the marker "(no error)" when it
// returns normally; exceptions of other types are not caught and reach the test framework.
std::string ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "(no error)";
}

// An 8 x 8 white canvas; its pixels as COLORREF.
struct DrawSurface : testsupport::Canvas {
    // Every pixel starts as 0xFFFFFF, so any pixel still white after a draw was not touched by it.
    DrawSurface() : testsupport::Canvas(8, 8, 0xFFFFFF) {}
    COLORREF At(int x, int y) const
    {
        const std::uint32_t v = Pixel(x, y);
        // Pixel gives the colour as 0xRRGGBB; RGB rebuilds it as a COLORREF so it compares
        // directly with the colours given to the bitmap.
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
};

} // namespace

TEST(Picture, KindComesFromTheExtensionWithoutRegardToCase)
{
    TempFile upper("zen-test-picture.BMP", Solid(3, 2, RGB(1, 2, 3)));
    TPicture picture;
    int changes = 0;
    // Counts change notifications: the one successful load below must give exactly one, and the
    // failed loads none.
    picture.OnChange = [&] { ++changes; };
    picture.LoadFromFile(upper.path);
    ASSERT_TRUE(picture.Graphic());
    EXPECT_EQ(picture.Graphic()->Width(), 3);
    EXPECT_EQ(picture.Graphic()->Pixels().At(2, 1), RGB(1, 2, 3));
    EXPECT_EQ(changes, 1);

    struct Case {
        const char* file;
        const char* message;
    } cases[] = {
        {"C:\\skin\\picture.png", "Unknown picture file extension (.png)"},
        {"C:\\skin\\picture.Gif", "Unknown picture file extension (.Gif)"},
        {"C:\\skin.d\\picture", "Unknown picture file extension (.)"},
    };
    // Upper-case .BMP loaded above, yet .Gif is refused and keeps its case in the message; the dot
    // in the folder "skin.d" is not taken as an extension, so the last case shows a bare dot.
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf([&] { picture.LoadFromFile(c.file); }), c.message) << c.file;
    EXPECT_EQ(picture.Graphic()->Pixels().At(0, 0), RGB(1, 2, 3)) << "a failed load keeps the picture";
    EXPECT_EQ(changes, 1);
}

TEST(Picture, AFailedLoadKeepsTheCurrentPicture)
{
    TempFile good("zen-test-good.bmp", Solid(2, 2, RGB(9, 8, 7)));
    TempFile bad("zen-test-bad.bmp", "not a bitmap at all, just text");
    TPicture picture;
    picture.LoadFromFile(good.path);
    EXPECT_EQ(ErrorOf([&] { picture.LoadFromFile(bad.path); }), "Bitmap image is not valid");
    std::string missing = good.path + ".missing.bmp";
    std::string message = ErrorOf([&] { picture.LoadFromFile(missing); });
    // rfind with position 0 only matches at the start, so this checks that the message begins with
    // the quoted path and a full stop, followed by the system's own text.
    EXPECT_EQ(message.rfind("Cannot open file \"" + missing + "\". ", 0), 0u) << message;
    EXPECT_NE(message.back(), '.') << "the system's text loses its full stop";
    EXPECT_EQ(picture.Graphic()->Pixels().At(1, 1), RGB(9, 8, 7));
}

TEST(Bitmap, ShortAndEmptyFiles)
{
    TempFile empty("zen-test-empty.bmp", "");
    TempFile shortFile("zen-test-short.bmp", "BM1234");
    TBitmap bitmap;
    // The seed file is a temporary destroyed at the end of this statement, after the load; it
    // gives the bitmap content that the empty load must then clear.
    bitmap.LoadFromFile(TempFile("zen-test-seed.bmp", Solid(4, 4, RGB(5, 5, 5))).path);
    bitmap.LoadFromFile(empty.path);
    EXPECT_TRUE(bitmap.Empty()) << "a zero-byte file gives an empty picture, no error";
    // Six bytes start like a bitmap header but end too soon, which is an error, unlike a file of
    // no bytes at all.
    EXPECT_EQ(ErrorOf([&] { bitmap.LoadFromFile(shortFile.path); }), "Stream read error");
}

TEST(Bitmap, DrawsOpaqueAtItsOwnSizeCutToTheArea)
{
    // Olive is no transparent colour for a picture: it is drawn like any other.
    TBitmap bitmap;
    std::string file =
        Bmp(4, 3, [](int x, int y) { return x == 0 && y == 0 ? clOlive : RGB(10 * x, 20 * y, 200); });
    bitmap.LoadFromMemory(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());

    DrawSurface surface;
    bitmap.Draw(surface.DC(), 1, 2, 2, 5); // a 2-wide area: columns 0 and 1 only, all 3 rows
    EXPECT_EQ(surface.At(1, 2), clOlive);
    // Surface (2,2) is picture pixel (1,0) and surface (2,4) is picture pixel (1,2), since the
    // picture's top left lands at (1,2).
    EXPECT_EQ(surface.At(2, 2), RGB(10, 0, 200));
    EXPECT_EQ(surface.At(2, 4), RGB(10, 40, 200));
    EXPECT_EQ(surface.At(3, 2), RGB(255, 255, 255)) << "cut at the area's right edge";
    EXPECT_EQ(surface.At(1, 5), RGB(255, 255, 255)) << "the picture is only 3 rows high";
}

TEST(JpegImage, TheSystemPictureLoaderDecodesTheDesignTimePicture)
{
    // The system picture loader used for JPEG needs OLE on this thread; it is balanced by
    // OleUninitialize at the end.
    OleInitialize(nullptr);
    std::vector<std::uint8_t> data = ReadWholeFile(ZEN_RES_JPEG);
    TJPEGImage jpeg;
    jpeg.LoadFromMemory(data.data(), data.size());
    EXPECT_EQ(jpeg.Width(), 300);
    EXPECT_EQ(jpeg.Height(), 185);
    // Decoded when first needed, to the size its header gave.
    const Picture24& pixels = jpeg.Pixels();
    EXPECT_EQ(pixels.Width, 300);
    EXPECT_EQ(pixels.Height, 185);
    // The pixel buffer holds exactly 185 rows of BytesPerLine bytes each, so any row padding is
    // counted in BytesPerLine.
    ASSERT_EQ(pixels.Bits.size(), pixels.BytesPerLine() * 185);
    EXPECT_NE(std::count(pixels.Bits.begin(), pixels.Bits.end(), 0),
              static_cast<std::ptrdiff_t>(pixels.Bits.size()))
        << "a picture, not black";
    // Twenty bytes of the same file fail to load and leave the earlier 300 x 185 picture in place.
    EXPECT_EQ(ErrorOf([&] { jpeg.LoadFromMemory(data.data(), 20); }), "JPEG error");
    EXPECT_EQ(jpeg.Width(), 300) << "a failed load keeps the picture";
    OleUninitialize();
}

TEST(JpegImage, APictureTheLoaderCannotDecodeRaisesAtItsFirstDrawOnly)
{
    // Each has a frame header, so it loads with its size; the loader finds
    // nothing it can decode behind it.
    const std::vector<std::uint8_t> design = ReadWholeFile(ZEN_RES_JPEG);
    // The explicit length of 21 keeps the embedded zero bytes, which would otherwise end the
    // literal early.
    const std::string frame("\xFF\xD8\xFF\xC0\x00\x11\x08\x00\x02\x00\x03\x03"
                            "\x01\x22\x00\x02\x11\x01\x03\x11\x01",
                            21);
    const struct {
        const char* name;
        std::string data;
    } cases[] = {
        {"a frame header and its end, no scan", frame + "\xFF\xD9"},
        {"a frame header, then noise", frame + std::string(64, '\x5A')},
        {"the design-time picture cut after its frame header",
         std::string(design.begin(), design.begin() + 0xB1)},
    };
    for (const auto& c : cases) {
        TJPEGImage jpeg;
        jpeg.LoadFromMemory(reinterpret_cast<const std::uint8_t*>(c.data.data()), c.data.size());
        // Each case loads without error and reports a size, so the failure can only show up at
        // drawing time.
        ASSERT_FALSE(jpeg.Empty()) << c.name;

        DrawSurface surface;
        // The first draw triggers decoding and raises; the two draws after it raise nothing and
        // draw nothing.
        EXPECT_EQ(ErrorOf([&] { jpeg.Draw(surface.DC(), 0, 0, 8, 8); }), "JPEG error") << c.name;
        EXPECT_EQ(ErrorOf([&] { jpeg.Draw(surface.DC(), 0, 0, 8, 8); }), "(no error)")
            << c.name << ": the next draw, as a paint while the error box is open, raises nothing";
        EXPECT_EQ(ErrorOf([&] { jpeg.Draw(surface.DC(), 0, 0, 8, 8); }), "(no error)") << c.name;
        int white = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                white += surface.Pixel(x, y) == 0xFFFFFF;
        EXPECT_EQ(white, 64) << c.name << ": nothing is drawn";
    }
}
