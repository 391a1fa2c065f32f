// Picture files for the Wine tests of the platform's pictures and controls.
#pragma once

#include <windows.h>

#include <fstream>
#include <string>

// A scratch file that goes away with the test.
struct TempFile {
    std::string path;
    explicit TempFile(const std::string& name, const std::string& bytes = "")
    {
        char dir[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        path = std::string(dir) + name;
        std::ofstream(path, std::ios::binary) << bytes;
    }
    ~TempFile() { DeleteFileA(path.c_str()); }
};

// A 24-bit bottom-up BMP file of w x h pixels, pixel (x, y) from the top
// coloured by colour(x, y).
template <class F> std::string Bmp(int w, int h, F colour)
{
    int row = ((w * 24 + 31) & ~31) / 8;
    std::string pixels(static_cast<std::size_t>(row) * h, '\0');
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            COLORREF c = colour(x, y);
            char* p = &pixels[static_cast<std::size_t>(h - 1 - y) * row + 3 * x];
            p[0] = static_cast<char>(GetBValue(c));
            p[1] = static_cast<char>(GetGValue(c));
            p[2] = static_cast<char>(GetRValue(c));
        }
    BITMAPFILEHEADER fh{};
    BITMAPINFOHEADER ih{};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof ih;
    fh.bfSize = static_cast<DWORD>(fh.bfOffBits + pixels.size());
    ih.biSize = sizeof ih;
    ih.biWidth = w;
    ih.biHeight = h;
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    return std::string(reinterpret_cast<char*>(&fh), sizeof fh) +
           std::string(reinterpret_cast<char*>(&ih), sizeof ih) + pixels;
}

inline std::string Solid(int w, int h, COLORREF c)
{
    return Bmp(w, h, [c](int, int) { return c; });
}
