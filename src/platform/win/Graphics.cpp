#include "Graphics.h"

#include "AnsiText.h"
#include "BmpReader.h"
#include "Scoped.h"
#include "SysUtils.h"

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
    bih.biHeight = height;
    bih.biPlanes = 1;
    bih.biBitCount = 24;
    bih.biCompression = BI_RGB;
    return bih;
}

} // namespace

void TGraphic::LoadFromFile(const std::string& path)
{
    std::vector<std::uint8_t> data = ReadWholeFile(path);
    LoadFromMemory(data.data(), data.size());
}

void TGraphic::LoadFromMemory(const std::uint8_t* data, std::size_t size)
{
    pixels_ = Decode(data, size);
    if (OnChange)
        OnChange();
}

void TGraphic::Draw(HDC dc, int x, int y, int w, int h) const
{
    if (Empty() || w <= 0 || h <= 0)
        return;
    BITMAPINFOHEADER bih = Header24(pixels_.Width, pixels_.Height);
    int cw = std::min(w, pixels_.Width);
    int ch = std::min(h, pixels_.Height);
    // Source y counts from the bottom of the bottom-up rows: the top ch rows.
    SetDIBitsToDevice(dc, x, y, cw, ch, 0, pixels_.Height - ch, 0, pixels_.Height, pixels_.Bits.data(),
                      reinterpret_cast<BITMAPINFO*>(&bih), DIB_RGB_COLORS);
}

Picture24 TBitmap::Decode(const std::uint8_t* data, std::size_t size) const
{
    return DecodeBmp(data, size);
}

Picture24 TJPEGImage::Decode(const std::uint8_t* data, std::size_t size) const
{
    auto invalid = [] { return EInvalidGraphic("JPEG error"); };
    if (size == 0)
        return {};
    ScopedGlobal memory(GlobalAlloc(GMEM_MOVEABLE, size));
    if (!memory.Get())
        throw EOutOfMemory(std::string(SOutOfMemory));
    std::copy(data, data + size, static_cast<std::uint8_t*>(GlobalLock(memory.Get())));
    GlobalUnlock(memory.Get());
    ComPtr<IStream> stream;
    if (FAILED(CreateStreamOnHGlobal(memory.Get(), TRUE, stream.Out())))
        throw invalid();
    memory.Release(); // the stream frees it now
    ComPtr<IPicture> picture;
    if (FAILED(OleLoadPicture(stream.Get(), static_cast<LONG>(size), FALSE, IID_IPicture,
                              reinterpret_cast<void**>(picture.Out()))))
        throw invalid();
    OLE_XSIZE_HIMETRIC hmWidth = 0;
    OLE_YSIZE_HIMETRIC hmHeight = 0;
    picture->get_Width(&hmWidth);
    picture->get_Height(&hmHeight);
    // HIMETRIC is hundredths of a millimetre; the picture's pixels are at 96 per inch.
    Picture24 out;
    out.Width = MulDiv(hmWidth, 96, 2540);
    out.Height = MulDiv(hmHeight, 96, 2540);
    if (out.Empty())
        return {};
    if (RowBytes24(std::uint32_t(out.Width)) * std::uint32_t(out.Height) > kMaxPictureBytes)
        throw EOutOfMemory(std::string(SOutOfMemory));

    BITMAPINFOHEADER bih = Header24(out.Width, out.Height);
    void* bits = nullptr;
    ScopedMemoryDC mem;
    ScopedGdiObject<HBITMAP> dib(
        CreateDIBSection(mem.Get(), reinterpret_cast<BITMAPINFO*>(&bih), DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dib)
        throw EOutOfMemory(std::string(SOutOfMemory));
    {
        ScopedSelectObject select(mem.Get(), dib.Get());
        picture->Render(mem.Get(), 0, 0, out.Width, out.Height, 0, hmHeight, hmWidth, -hmHeight, nullptr);
        GdiFlush();
    }
    const auto* begin = static_cast<const std::uint8_t*>(bits);
    out.Bits.assign(begin, begin + out.BytesPerLine() * static_cast<std::size_t>(out.Height));
    return out;
}

std::string PictureExtension(const std::string& path)
{
    // '/' and '.' are never the trail byte of a double-byte character, '\\' may be.
    std::string name = path.substr(ExtractFilePath(path, IsAnsiLeadByte).size());
    name = name.substr(name.find_last_of('/') + 1);
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

void TPicture::LoadFromFile(const std::string& path)
{
    std::string ext = PictureExtension(path);
    std::string lower = ext;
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
    graphic_ = std::move(graphic);
    if (OnChange)
        OnChange();
}
