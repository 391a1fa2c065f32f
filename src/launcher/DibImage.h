// TDibImage: one picture held as a Windows device-independent bitmap, a
// BITMAPINFO block and a separate block of pixel rows stored bottom-up, each
// row a multiple of 4 bytes. The launcher keeps its background in one and
// draws it on every paint with a single SetDIBitsToDevice call. It knows
// nothing of files, picture formats or windows.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

// Bytes in one pixel row: Width x BitCount bits rounded up to a multiple of
// 32, in 32-bit arithmetic that wraps (as the header's own fields do).
std::int32_t CalcBytesPerLine(std::int32_t Width, std::int32_t BitCount);

// Where the buffer takes its two blocks from. The blocks are released with
// free(), so an allocator must be malloc-compatible; null means malloc.
// Returns the one in use before. Tests swap it to see the block sizes and to
// make an allocation fail.
using TDibAllocator = void* (*)(std::size_t size);
TDibAllocator SetDibAllocator(TDibAllocator allocator);

class TDibImage {
public:
    TDibImage() = default;
    ~TDibImage() { Clear(); }
    TDibImage(const TDibImage&) = delete;
    TDibImage& operator=(const TDibImage&) = delete;

    // Sizes the buffer with new zero-filled blocks, releasing the old ones
    // first; the same three values as now keep both blocks and their pixels.
    // Always returns true. Raises EOutOfMemory when an allocation fails, and
    // also, leaving the buffer empty, for values whose header would describe
    // more pixel bytes than the buffer can hold: a negative value, a bit count
    // beyond 16 bits, a row size that wraps, or pixel memory of 2^31 bytes or
    // more.
    bool SetSize(std::int32_t Width, std::int32_t Height, std::int32_t BitCount);
    // Releases the pixel memory, then the header block.
    void Clear() noexcept;

    // Draws the picture's rectangle (SrcX, SrcY counted from its top-left
    // corner, Width x Height) at (X, Y) of DC; a Width or Height below zero
    // stands for the picture's own. True when GDI set any scan line; false,
    // without calling GDI, when the buffer has no header or no pixel memory.
    bool Draw(HDC DC, std::int32_t X, std::int32_t Y, std::int32_t Width, std::int32_t Height,
              std::int32_t SrcX, std::int32_t SrcY) const;

    // The header's values; 0 (null) while the buffer is empty.
    std::int32_t GetWidth() const noexcept { return FBitmapInfo ? FBitmapInfo->bmiHeader.biWidth : 0; }
    std::int32_t GetHeight() const noexcept { return FBitmapInfo ? FBitmapInfo->bmiHeader.biHeight : 0; }
    std::uint32_t GetBitCount() const noexcept { return FBitmapInfo ? FBitmapInfo->bmiHeader.biBitCount : 0; }
    std::uint32_t GetImageSize() const noexcept
    {
        return FBitmapInfo ? FBitmapInfo->bmiHeader.biSizeImage : 0;
    }
    std::int32_t GetBytesPerLine() const noexcept { return FBytesPerLine; }
    // Borrowed pointers, valid until Clear, a SetSize that changes the size,
    // or the buffer's end. The pixels are null when the picture has none.
    std::uint8_t* GetBits() const noexcept { return FBits.get(); }
    BITMAPINFO* GetBitmapInfo() const noexcept { return FBitmapInfo.get(); }

private:
    struct FreeBlock {
        void operator()(void* block) const noexcept { std::free(block); }
    };

    std::int32_t FBytesPerLine = 0;
    std::unique_ptr<std::uint8_t, FreeBlock> FBits;
    std::unique_ptr<BITMAPINFO, FreeBlock> FBitmapInfo;
};
