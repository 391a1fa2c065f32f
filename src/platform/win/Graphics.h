// Pictures: the Windows bitmap (read from BMP files by our BMP reader), the
// JPEG picture (decoded by the system's OLE picture loader), and TPicture,
// which chooses the kind of picture from a file's extension.
//
// Every picture is held as a Picture24, the layout GDI draws directly.
#pragma once

#include "Picture24.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using TColor = COLORREF;
inline constexpr TColor clOlive = RGB(128, 128, 0);

class TGraphic {
public:
    virtual ~TGraphic() = default;
    int Width() const { return pixels_.Width; }
    int Height() const { return pixels_.Height; }
    bool Empty() const { return pixels_.Empty(); }
    const Picture24& Pixels() const { return pixels_; }

    // Replaces the picture with the file's content; on failure the picture
    // stays as it was and the exception leaves.
    void LoadFromFile(const std::string& path);
    void LoadFromMemory(const std::uint8_t* data, std::size_t size);

    // Draws the picture opaque at (x, y), at its own size, cut to w x h.
    void Draw(HDC dc, int x, int y, int w, int h) const;

    std::function<void()> OnChange;

protected:
    virtual Picture24 Decode(const std::uint8_t* data, std::size_t size) const = 0;
    Picture24 pixels_;
};

class TBitmap : public TGraphic {
protected:
    Picture24 Decode(const std::uint8_t* data, std::size_t size) const override;
};

class TJPEGImage : public TGraphic {
protected:
    Picture24 Decode(const std::uint8_t* data, std::size_t size) const override;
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
