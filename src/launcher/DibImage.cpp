#include "DibImage.h"

#include "SysUtils.h"

#include <cstring>
#include <new>
#include <string>

namespace {

TDibAllocator allocator = nullptr;

// A zero-filled block of size bytes; raises EOutOfMemory when there is none.
void* AllocateZeroed(std::size_t size)
{
    void* block = allocator ? allocator(size) : std::malloc(size);
    if (!block)
        throw EOutOfMemory(std::string(SOutOfMemory));
    std::memset(block, 0, size);
    return block;
}

// Whether a buffer of these values holds exactly what its header describes:
// no negative value, a bit count that fits biBitCount, a row size that does
// not wrap, and a pixel memory below 2^31 bytes.
bool DescribableSize(std::int32_t Width, std::int32_t Height, std::int32_t BitCount)
{
    if (Width < 0 || Height < 0 || BitCount < 0 || BitCount > 0xFFFF)
        return false;
    const std::uint64_t rowBits = std::uint64_t(Width) * std::uint64_t(BitCount) + 31;
    if (rowBits > UINT32_MAX)
        return false;
    return (rowBits / 32 * 4) * std::uint64_t(Height) < (std::uint64_t{1} << 31);
}

} // namespace

TDibAllocator SetDibAllocator(TDibAllocator newAllocator)
{
    TDibAllocator previous = allocator;
    allocator = newAllocator;
    return previous;
}

std::int32_t CalcBytesPerLine(std::int32_t Width, std::int32_t BitCount)
{
    std::uint32_t bits = std::uint32_t(Width) * std::uint32_t(BitCount);
    bits = (bits + 31) & ~std::uint32_t{31};
    return std::int32_t(bits >> 3);
}

bool TDibImage::SetSize(std::int32_t Width, std::int32_t Height, std::int32_t BitCount)
{
    if (GetWidth() == Width && GetHeight() == Height && std::int64_t{GetBitCount()} == BitCount)
        return true;
    Clear();
    if (!DescribableSize(Width, Height, BitCount))
        throw EOutOfMemory(std::string(SOutOfMemory));

    // One palette entry for each colour that BitCount bits can name.
    std::size_t headerSize = sizeof(BITMAPINFOHEADER);
    if (BitCount <= 8)
        headerSize += sizeof(RGBQUAD) << BitCount;
    const std::int32_t bytesPerLine = CalcBytesPerLine(Width, BitCount);
    const std::int32_t imageSize = bytesPerLine * Height;

    FBitmapInfo.reset(static_cast<BITMAPINFO*>(AllocateZeroed(headerSize)));
    FBytesPerLine = bytesPerLine;
    BITMAPINFOHEADER& h = FBitmapInfo->bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = Width;
    h.biHeight = Height; // positive: the rows are stored bottom-up
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(BitCount);
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(imageSize);

    // A picture without pixels (zero width or height) has no pixel memory.
    if (imageSize > 0)
        FBits.reset(static_cast<std::uint8_t*>(AllocateZeroed(std::size_t(imageSize))));
    return true;
}

void TDibImage::Clear() noexcept
{
    FBits.reset();
    FBitmapInfo.reset();
    FBytesPerLine = 0;
}

bool TDibImage::Draw(HDC DC, std::int32_t X, std::int32_t Y, std::int32_t Width, std::int32_t Height,
                     std::int32_t SrcX, std::int32_t SrcY) const
{
    if (!FBitmapInfo || !FBits)
        return false;
    const BITMAPINFOHEADER& h = FBitmapInfo->bmiHeader;
    if (Width < 0)
        Width = h.biWidth;
    if (Height < 0)
        Height = h.biHeight;
    // GDI counts source rows from the bottom of a bottom-up DIB, SrcY from the
    // top. A band reaching below the picture gives a negative value, passed on
    // as it is.
    const auto srcY = std::int32_t(std::uint32_t(h.biHeight) - std::uint32_t(SrcY) - std::uint32_t(Height));
    // All scan lines every time: GDI reads the pixel memory as it stands.
    return SetDIBitsToDevice(DC, X, Y, DWORD(Width), DWORD(Height), SrcX, srcY, 0, UINT(h.biHeight),
                             FBits.get(), FBitmapInfo.get(), DIB_RGB_COLORS) != 0;
}
