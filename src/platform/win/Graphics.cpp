/*
 * Turns picture files into the 24-bit rows that GDI draws. BMP data is decoded at once by
 * DecodeBmp. JPEG data only has its frame size read and is kept compressed, then decoded through
 * the OLE picture loader the first time Pixels calls Realize. Draw goes through Pixels, so the
 * first draw of a JPEG is where a decoding error leaves. TPicture chooses the graphic kind from
 * the extension, loads the whole file into the new graphic, and only then replaces the old one and
 * fires OnChange.
 */
#include "Graphics.h"

#include "AnsiText.h"
#include "BmpReader.h"
#include "Scoped.h"
#include "SysUtils.h"
#include "SystemLibrary.h"

#include <ocidl.h>
#include <ole2.h>
#include <olectl.h>

#include <algorithm>
#include <cctype>

namespace {

// Describes a picture held as 24-bit bottom-up rows.
BITMAPINFOHEADER Header24(int width, int height)
{
    BITMAPINFOHEADER bih{};
    bih.biSize = sizeof bih;
    bih.biWidth = width;
    // A positive height makes the rows bottom-up: the first row in memory is the picture's bottom
    // row.
    bih.biHeight = height;
    bih.biPlanes = 1;
    bih.biBitCount = 24;
    bih.biCompression = BI_RGB;
    return bih;
}

} // namespace

const Picture24& TGraphic::Pixels() const
{
    Realize();
    return pixels_;
}

void TGraphic::LoadFromFile(const std::string& path)
{
    std::vector<std::uint8_t> data = ReadWholeFile(path);
    LoadFromMemory(data.data(), data.size());
}

void TGraphic::LoadFromMemory(const std::uint8_t* data, std::size_t size)
{
    Load(data, size);
    if (OnChange)
        OnChange();
}

void TGraphic::Draw(HDC dc, int x, int y, int w, int h) const
{
    if (Empty() || w <= 0 || h <= 0)
        return;
    const Picture24& p = Pixels();
    if (p.Empty())
        return;
    BITMAPINFOHEADER bih = Header24(p.Width, p.Height);
    // Cut to the picture's own size. For example, a 100 x 80 picture drawn into 60 x 50 gives cw
    // 60 and ch 50, and the source starts 80 - 50 = 30 rows up from the bottom, which are the top
    // 50 rows.
    int cw = std::min(w, p.Width);
    int ch = std::min(h, p.Height);
    // Source y counts from the bottom of the bottom-up rows: the top ch rows.
    SetDIBitsToDevice(dc, x, y, cw, ch, 0, p.Height - ch, 0, p.Height, p.Bits.data(),
                      reinterpret_cast<BITMAPINFO*>(&bih), DIB_RGB_COLORS);
}

void TBitmap::Load(const std::uint8_t* data, std::size_t size)
{
    pixels_ = DecodeBmp(data, size);
    width_ = pixels_.Width;
    height_ = pixels_.Height;
}

bool ReadJpegSize(const std::uint8_t* data, std::size_t size, int& width, int& height)
{
    // The data must open with the start-of-image marker FF D8.
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    std::size_t pos = 2;
    while (pos + 4 <= size) {
        if (data[pos] != 0xFF)
            return false;
        const std::uint8_t marker = data[pos + 1];
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        // The segment length is big-endian and counts its own two bytes but not the marker, so the
        // next marker lies at pos + 2 + length.
        const std::size_t length = std::size_t(data[pos + 2]) << 8 | data[pos + 3];
        if (length < 2 || pos + 2 + length > size)
            return false;
        // A start-of-frame marker (C0 to CF but for C4, C8 and CC) holds the
        // precision, then the height and the width.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Seven bytes cover the length, precision, height and width. With the bounds check
            // above, pos + 8 is known to lie inside the data.
            if (length < 7)
                return false;
            height = data[pos + 5] << 8 | data[pos + 6];
            width = data[pos + 7] << 8 | data[pos + 8];
            return true;
        }
        pos += 2 + length;
    }
    return false;
}

void TJPEGImage::Load(const std::uint8_t* data, std::size_t size)
{
    int w = 0, h = 0;
    // Empty data skips the header check and leaves a 0 x 0 size.
    if (size > 0 && !ReadJpegSize(data, size, w, h))
        throw EInvalidGraphic("JPEG error");
    if (!WithinPictureLimit(std::uint32_t(w), std::uint32_t(h)))
        throw EOutOfMemory(std::string(SOutOfMemory));
    // Clearing pixels_ drops any earlier decode, so Realize decodes this data the next time Pixels
    // is asked.
    compressed_.assign(data, data + size);
    pixels_ = {};
    width_ = w;
    height_ = h;
}

namespace {

// The JPEG's pixels through the OLE picture loader, at 96 pixels per inch;
// an empty picture when the loader cannot make one.
Picture24 DecodeWithOle(const std::vector<std::uint8_t>& data, int width, int height)
{
    using CreateStream = HRESULT(WINAPI*)(HGLOBAL, BOOL, LPSTREAM*);
    using LoadPicture = HRESULT(WINAPI*)(LPSTREAM, LONG, BOOL, REFIID, LPVOID*);
    static const auto createStream = SystemFunctionAs<CreateStream>("ole32.dll", "CreateStreamOnHGlobal");
    static const auto loadPicture = SystemFunctionAs<LoadPicture>("oleaut32.dll", "OleLoadPicture");
    if (!StartOle() || !createStream || !loadPicture || data.empty())
        return {};

    // The stream takes a movable global block, so the bytes are copied in under a lock.
    ScopedGlobal memory(GlobalAlloc(GMEM_MOVEABLE, data.size()));
    if (!memory.Get())
        return {};
    std::copy(data.begin(), data.end(), static_cast<std::uint8_t*>(GlobalLock(memory.Get())));
    GlobalUnlock(memory.Get());
    ComPtr<IStream> stream;
    if (FAILED(createStream(memory.Get(), TRUE, stream.Out())))
        return {};
    memory.Release(); // the stream frees it now
    ComPtr<IPicture> picture;
    if (FAILED(loadPicture(stream.Get(), static_cast<LONG>(data.size()), FALSE, IID_IPicture,
                           reinterpret_cast<void**>(picture.Out()))))
        return {};
    OLE_XSIZE_HIMETRIC hmWidth = 0;
    OLE_YSIZE_HIMETRIC hmHeight = 0;
    picture->get_Width(&hmWidth);
    picture->get_Height(&hmHeight);

    Picture24 out;
    out.Width = width;
    out.Height = height;
    BITMAPINFOHEADER bih = Header24(width, height);
    void* bits = nullptr;
    ScopedMemoryDC mem;
    ScopedGdiObject<HBITMAP> dib(
        CreateDIBSection(mem.Get(), reinterpret_cast<BITMAPINFO*>(&bih), DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dib)
        return {};
    {
        ScopedSelectObject select(mem.Get(), dib.Get());
        // HIMETRIC sizes run upward, so the source starts at hmHeight with a negative height to
        // render the picture upright.
        picture->Render(mem.Get(), 0, 0, width, height, 0, hmHeight, hmWidth, -hmHeight, nullptr);
        // GDI may batch the rendering; the flush makes the DIB bits complete before they are read.
        GdiFlush();
    }
    const auto* begin = static_cast<const std::uint8_t*>(bits);
    // The DIB section has the bottom-up layout that Header24 describes, so its bytes serve as
    // Picture24 rows directly.
    out.Bits.assign(begin, begin + out.BytesPerLine() * static_cast<std::size_t>(height));
    return out;
}

} // namespace

void TJPEGImage::Realize() const
{
    // Nothing is left to decode once compressed_ has been emptied by an earlier decode or by an
    // empty load.
    if (compressed_.empty() || Empty())
        return;
    // Decoded once, whatever the outcome: the data is gone before the error
    // leaves, so a paint while its box is open, and every later paint, draws
    // nothing instead of failing again.
    const std::vector<std::uint8_t> data = std::move(compressed_);
    compressed_ = {};
    pixels_ = DecodeWithOle(data, width_, height_);
    if (pixels_.Empty())
        throw EInvalidGraphic("JPEG error");
}

std::string PictureExtension(const std::string& path)
{
    // '/' and '.' are never the trail byte of a double-byte character, '\\' may be.
    std::string name = path.substr(ExtractFilePath(path, IsAnsiLeadByte).size());
    // When there is no '/', npos + 1 wraps to 0 and the whole name stays.
    name = name.substr(name.find_last_of('/') + 1);
    std::size_t dot = name.rfind('.');
    // "photo.JPG" gives "JPG", and "name." gives "".
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

void TPicture::LoadFromFile(const std::string& path)
{
    std::string ext = PictureExtension(path);
    std::string lower = ext;
    // Only the comparison uses lower case; the error message keeps the extension as written.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    std::unique_ptr<TGraphic> graphic;
    if (lower == "bmp")
        graphic = std::make_unique<TBitmap>();
    else if (lower == "jpg" || lower == "jpeg")
        graphic = std::make_unique<TJPEGImage>();
    else
        throw EInvalidGraphic(FormatText(SUnknownExtension, {ext}));
    graphic->LoadFromFile(path); // the current picture stays if this fails
    Assign(std::move(graphic));
}

void TPicture::Assign(std::unique_ptr<TGraphic> graphic)
{
    // The previous graphic is destroyed here, after the new one has loaded.
    graphic_ = std::move(graphic);
    if (OnChange)
        OnChange();
}
