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
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }
    // The picture's pixels. A kind that keeps its data compressed until it
    // is needed decodes it here, the first time, and raises if it cannot.
    const Picture24& Pixels() const;

    // Replaces the picture with the file's content; on failure the picture
    // stays as it was and the exception leaves.
    void LoadFromFile(const std::string& path);
    void LoadFromMemory(const std::uint8_t* data, std::size_t size);

    // Draws the picture opaque at (x, y), at its own size, cut to w x h.
    void Draw(HDC dc, int x, int y, int w, int h) const;

    std::function<void()> OnChange;

protected:
    // Takes in a whole file: raises when it is not a picture of this kind,
    // and sets the picture's size.
    virtual void Load(const std::uint8_t* data, std::size_t size) = 0;
    // Decodes what Load kept, when it did not decode it already.
    virtual void Realize() const {}

    int width_ = 0, height_ = 0;
    mutable Picture24 pixels_;
};

class TBitmap : public TGraphic {
protected:
    void Load(const std::uint8_t* data, std::size_t size) override;
};

// The JPEG picture, decoded by the system's OLE picture loader when it is
// first drawn: a design-time picture that the skin replaces at once is never
// decoded, and OLE is never started for it. When the loader cannot decode it
// (bad data, OLE or the loader missing), that first draw raises
// EInvalidGraphic "JPEG error", once; the picture draws nothing afterwards.
class TJPEGImage : public TGraphic {
protected:
    void Load(const std::uint8_t* data, std::size_t size) override;
    void Realize() const override;

private:
    mutable std::vector<std::uint8_t> compressed_;
};

// The size a JPEG file's frame header gives, without decoding: false when the
// data holds no frame header before it ends or goes wrong.
bool ReadJpegSize(const std::uint8_t* data, std::size_t size, int& width, int& height);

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
