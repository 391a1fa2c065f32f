// Small owners for the Windows handles the platform layer takes: each one
// releases its handle when it goes out of scope, on every path, also when an
// exception leaves the scope. Where ownership moves on (a region handed to
// SetWindowRgn, a memory block handed to a stream), the caller says so with
// Release().
#pragma once

#include <windows.h>

#include <utility>

// A GDI object (bitmap, region, font, brush) released with DeleteObject.
template <class T> class ScopedGdiObject {
public:
    explicit ScopedGdiObject(T object = nullptr) noexcept : object_(object) {}
    ~ScopedGdiObject()
    {
        if (object_)
            DeleteObject(object_);
    }
    ScopedGdiObject(const ScopedGdiObject&) = delete;
    ScopedGdiObject& operator=(const ScopedGdiObject&) = delete;

    T Get() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }
    // Ownership passes to the caller.
    T Release() noexcept { return std::exchange(object_, nullptr); }
    void Reset(T object) noexcept
    {
        if (object_)
            DeleteObject(object_);
        object_ = object;
    }

private:
    T object_;
};

// An object selected into a device context; the previous one is selected back.
class ScopedSelectObject {
public:
    ScopedSelectObject(HDC dc, HGDIOBJ object) noexcept
        : dc_(dc), old_(dc && object ? SelectObject(dc, object) : nullptr)
    {
    }
    ~ScopedSelectObject()
    {
        if (old_)
            SelectObject(dc_, old_);
    }
    ScopedSelectObject(const ScopedSelectObject&) = delete;
    ScopedSelectObject& operator=(const ScopedSelectObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

// A window's device context (or the screen's, for a null window), from GetDC.
class ScopedGetDC {
public:
    explicit ScopedGetDC(HWND window) noexcept : window_(window), dc_(GetDC(window)) {}
    ~ScopedGetDC()
    {
        if (dc_)
            ReleaseDC(window_, dc_);
    }
    ScopedGetDC(const ScopedGetDC&) = delete;
    ScopedGetDC& operator=(const ScopedGetDC&) = delete;

    HDC Get() const noexcept { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// A memory device context compatible with reference (the screen for null).
class ScopedMemoryDC {
public:
    explicit ScopedMemoryDC(HDC reference = nullptr) noexcept : dc_(CreateCompatibleDC(reference)) {}
    ~ScopedMemoryDC()
    {
        if (dc_)
            DeleteDC(dc_);
    }
    ScopedMemoryDC(const ScopedMemoryDC&) = delete;
    ScopedMemoryDC& operator=(const ScopedMemoryDC&) = delete;

    HDC Get() const noexcept { return dc_; }

private:
    HDC dc_;
};

// A device context's state, saved and restored (clipping, origin, objects).
class ScopedSaveDC {
public:
    explicit ScopedSaveDC(HDC dc) noexcept : dc_(dc), saved_(SaveDC(dc)) {}
    ~ScopedSaveDC()
    {
        if (saved_)
            RestoreDC(dc_, saved_);
    }
    ScopedSaveDC(const ScopedSaveDC&) = delete;
    ScopedSaveDC& operator=(const ScopedSaveDC&) = delete;

private:
    HDC dc_;
    int saved_;
};

// One WM_PAINT: BeginPaint now, EndPaint when the scope ends, so the window
// is validated even when painting fails.
class ScopedPaint {
public:
    explicit ScopedPaint(HWND window) noexcept : window_(window), dc_(BeginPaint(window, &ps_)) {}
    ~ScopedPaint() { EndPaint(window_, &ps_); }
    ScopedPaint(const ScopedPaint&) = delete;
    ScopedPaint& operator=(const ScopedPaint&) = delete;

    HDC Dc() const noexcept { return dc_; }
    const RECT& Area() const noexcept { return ps_.rcPaint; }

private:
    HWND window_;
    PAINTSTRUCT ps_{};
    HDC dc_;
};

// A kernel handle (file, mutex) closed with CloseHandle. Both null and
// INVALID_HANDLE_VALUE mean none, as the calls that make them differ.
class ScopedHandle {
public:
    explicit ScopedHandle(HANDLE handle = nullptr) noexcept : handle_(handle) {}
    ~ScopedHandle()
    {
        if (Valid())
            CloseHandle(handle_);
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;

    HANDLE Get() const noexcept { return handle_; }
    bool Valid() const noexcept { return handle_ && handle_ != INVALID_HANDLE_VALUE; }
    // Closes the handle now; the owner then holds none.
    void Close() noexcept
    {
        if (Valid())
            CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_;
};

// A movable global memory block, freed with GlobalFree unless it was handed on.
class ScopedGlobal {
public:
    explicit ScopedGlobal(HGLOBAL memory) noexcept : memory_(memory) {}
    ~ScopedGlobal()
    {
        if (memory_)
            GlobalFree(memory_);
    }
    ScopedGlobal(const ScopedGlobal&) = delete;
    ScopedGlobal& operator=(const ScopedGlobal&) = delete;

    HGLOBAL Get() const noexcept { return memory_; }
    // Ownership passes to whoever took the block.
    HGLOBAL Release() noexcept { return std::exchange(memory_, nullptr); }

private:
    HGLOBAL memory_;
};

// A COM interface pointer, released when the scope ends.
template <class T> class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr()
    {
        if (p_)
            p_->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;

    T* Get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    // For the calls that hand out a new interface through an out parameter.
    T** Out() noexcept { return &p_; }

private:
    T* p_ = nullptr;
};
