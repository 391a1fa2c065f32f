// Pictures: the Windows bitmap (read from BMP files by our BMP reader), the
// JPEG picture (decoded by the system's OLE picture loader), and TPicture,
// which chooses the kind of picture from a file's extension.
//
// Every picture is held the same way: 24 bits per pixel, rows bottom-up,
// each row padded to a multiple of 4 bytes, so GDI can draw it directly.
#pragma once

#include "SysUtils.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using TColor = COLORREF;
inline constexpr TColor clOlive = RGB(128, 128, 0);

struct TPixels {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Bits;

    // Counted without wrapping: the readers refuse any picture whose rows
    // could not be addressed, and the picture limit keeps a row far below 2 GiB.
    std::size_t BytesPerLine() const { return static_cast<std::size_t>(RowBytes24(std::uint32_t(Width))); }
    bool Empty() const { return Width <= 0 || Height <= 0; }
    // Colour of the pixel at (x, y), y counted from the top.
    COLORREF At(int x, int y) const
    {
        const std::uint8_t* p = Bits.data() + static_cast<std::size_t>(Height - 1 - y) * BytesPerLine() +
                                3 * static_cast<std::size_t>(x);
        return RGB(p[2], p[1], p[0]);
    }
};

class TGraphic {
public:
    virtual ~TGraphic() = default;
    int Width() const { return pixels_.Width; }
    int Height() const { return pixels_.Height; }
    bool Empty() const { return pixels_.Empty(); }
    const TPixels& Pixels() const { return pixels_; }

    // Replaces the picture with the file's content; on failure the picture
    // stays as it was and the exception leaves.
    void LoadFromFile(const std::string& path);
    void LoadFromMemory(const std::uint8_t* data, std::size_t size);

    // Draws the picture opaque at (x, y), at its own size, cut to w x h.
    void Draw(HDC dc, int x, int y, int w, int h) const;

    std::function<void()> OnChange;

protected:
    virtual TPixels Decode(const std::uint8_t* data, std::size_t size) const = 0;
    TPixels pixels_;
};

class TBitmap : public TGraphic {
protected:
    TPixels Decode(const std::uint8_t* data, std::size_t size) const override;
};

class TJPEGImage : public TGraphic {
protected:
    TPixels Decode(const std::uint8_t* data, std::size_t size) const override;
};

// The picture a control shows; the kind is chosen from the file's extension.
class TPicture {
public:
    void LoadFromFile(const std::string& path);
    void Assign(std::unique_ptr<TGraphic> graphic);
    const TGraphic* Graphic() const { return graphic_.get(); }

    std::function<void()> OnChange;

private:
    std::unique_ptr<TGraphic> graphic_;
};

// The extension of a file name without its dot, "" when there is none.
std::string PictureExtension(const std::string& path);
