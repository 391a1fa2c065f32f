// The one picture layout of the program: 24 bits a pixel in the order blue,
// green, red, rows stored bottom-up, each row padded with zero bytes to a
// multiple of 4. It is a Windows DIB's own layout, so GDI draws it as it
// stands. The BMP and PNG readers produce it, the platform's pictures hold it,
// and the launcher copies the background from it in one block.
//
// Platform-neutral, like the readers that build on the host for sanitizers and
// fuzzing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

// Bytes in one row: 3 bytes a pixel, padded to a multiple of 4. Counted in 64
// bits so that no width wraps.
constexpr std::uint64_t RowBytes24(std::uint64_t width)
{
    return (width * 3 + 3) & ~std::uint64_t{3};
}

// The largest picture the program decodes: 256 MiB of rows (about 9,000 x
// 9,000 pixels) leaves a 32-bit process room to spare. A larger one is refused
// with "Out of memory" before anything is allocated for it.
inline constexpr std::uint64_t kMaxPictureBytes = std::uint64_t{256} << 20;

// Whether a picture of this size stays within that limit; both sides below
// 2^32, so nothing wraps.
constexpr bool WithinPictureLimit(std::uint32_t width, std::uint32_t height)
{
    return RowBytes24(width) * height <= kMaxPictureBytes;
}

// The most pixel bytes that a 32-bit signed size (a DIB header's, a row
// offset's) can count; beyond it a picture cannot be addressed at all.
inline constexpr std::uint64_t kMaxAddressableBytes = 0x7FFFFFFF;

// The memory behind a picture's rows. A large block comes straight from the
// system on Windows and goes back to it the moment it is freed: the C
// runtime's heap keeps a freed large block for a while, which would count in
// the program's working set until the next one is freed.
void* AllocatePictureMemory(std::size_t bytes);
void FreePictureMemory(void* block, std::size_t bytes) noexcept;

// Leaves new bytes uninitialised: a reader writes every byte of its rows, so
// zero-filling them first would only cost time.
template <class T> struct PictureAllocator {
    using value_type = T;
    PictureAllocator() = default;
    template <class U> PictureAllocator(const PictureAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocatePictureMemory(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { FreePictureMemory(p, n * sizeof(T)); }
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(static_cast<Args&&>(args)...);
    }
    template <class U> bool operator==(const PictureAllocator<U>&) const noexcept { return true; }
};

using PictureBytes = std::vector<std::uint8_t, PictureAllocator<std::uint8_t>>;

struct Picture24 {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    // Height rows of BytesPerLine() bytes, bottom row first; empty for an
    // empty picture.
    PictureBytes Bits;

    bool Empty() const { return Width <= 0 || Height <= 0; }
    std::size_t BytesPerLine() const { return static_cast<std::size_t>(RowBytes24(std::uint32_t(Width))); }
    // The row y counted from the picture's top.
    const std::uint8_t* Row(std::int32_t y) const
    {
        return Bits.data() + static_cast<std::size_t>(Height - 1 - y) * BytesPerLine();
    }
    // The pixel at (x, y), y counted from the top, as 0x00BBGGRR: the layout
    // of a Windows COLORREF.
    std::uint32_t At(std::int32_t x, std::int32_t y) const
    {
        const std::uint8_t* p = Row(y) + 3 * static_cast<std::size_t>(x);
        return std::uint32_t(p[2]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[0]) << 16;
    }
};
