// Helpers that the Windows tests share: names, files, texts, a canvas to draw
// on and registry set-up.
#pragma once

#include <windows.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

// A name no other run of the tests uses at the same time.
inline std::string UniqueName(const std::string& stem)
{
    return stem + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount());
}

// ---- texts

// UTF-16 in another code page, and back.
inline std::string Narrow(const std::wstring& text, UINT codePage)
{
    int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                            nullptr);
    return out;
}

inline std::wstring Widen(const std::string& text, UINT codePage)
{
    int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(n > 0 ? n : 0, L'\0');
    if (n > 0)
        MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

inline std::string Utf8(const std::wstring& text)
{
    return Narrow(text, CP_UTF8);
}

inline std::wstring FromUtf8(const std::string& text)
{
    return Widen(text, CP_UTF8);
}

// An 8-bit text of the ANSI code page in UTF-16.
inline std::wstring WidenAnsi(const std::string& text)
{
    return Widen(text, CP_ACP);
}

// A text through the ANSI code page and back, as the program forms its names.
inline std::wstring Ansi(const std::wstring& text)
{
    return Widen(Narrow(text, CP_ACP), CP_ACP);
}

// ---- drawing

// A memory DC holding a top-down 32-bit DIB section, every pixel set to fill
// (0x00RRGGBB), to draw into and read back.
class Canvas {
public:
    Canvas(int width, int height, std::uint32_t fill) : width_(width), height_(height)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc_ = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        pixels_ = static_cast<std::uint32_t*>(bits);
        old_ = SelectObject(dc_, bitmap_);
        for (int i = 0; i < width * height; ++i)
            pixels_[i] = fill;
    }
    ~Canvas()
    {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC DC() const { return dc_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // 0x00RRGGBB, after GDI has finished drawing.
    std::uint32_t Pixel(int x, int y) const
    {
        GdiFlush();
        return pixels_[y * width_ + x] & 0xFFFFFF;
    }

private:
    int width_, height_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
    std::uint32_t* pixels_ = nullptr;
};

// ---- registry

inline bool KeyExists(HKEY root, const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Number of values in a key, or -1 when it does not open.
inline long ValueCount(HKEY root, const std::wstring& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return -1;
    DWORD values = 0;
    LONG rc = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                               nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? static_cast<long>(values) : -1;
}

inline long ValueCount(HKEY root, const std::string& ansiPath)
{
    return ValueCount(root, WidenAnsi(ansiPath));
}

// Creates the key when needed and sets one value with exactly these bytes.
inline void SetValue(HKEY root, const std::string& path, const std::string& name, DWORD type,
                     const std::string& bytes)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        throw std::runtime_error("cannot create " + path);
    LONG rc = RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                             static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        throw std::runtime_error("cannot set " + path + "\\" + name);
}

// How many handles of this process refer to open registry keys. Windows and
// Wine hand out handle values as small multiples of 4, and asking a key
// question of a handle that is no key simply fails.
inline int OpenKeyHandleCount()
{
    int count = 0;
    for (UINT_PTR h = 4; h < 0x4000; h += 4) {
        DWORD values = 0;
        if (RegQueryInfoKeyA(reinterpret_cast<HKEY>(h), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             &values, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
            ++count;
    }
    return count;
}

// ---- files

// A whole file, opened so that a program writing or removing it may go on;
// empty when it cannot be opened.
inline std::string ReadFileBytes(const std::wstring& path)
{
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return {};
    std::string bytes;
    char chunk[65536];
    DWORD got = 0;
    while (ReadFile(f, chunk, sizeof chunk, &got, nullptr) && got > 0)
        bytes.append(chunk, got);
    CloseHandle(f);
    return bytes;
}

inline std::string ReadFileBytes(const std::string& ansiPath)
{
    return ReadFileBytes(WidenAnsi(ansiPath));
}

inline std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == separator) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// The folder of the running test program, ending in a backslash.
inline std::string OwnFolder()
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path, n);
    return p.substr(0, p.find_last_of('\\') + 1);
}

} // namespace testsupport
