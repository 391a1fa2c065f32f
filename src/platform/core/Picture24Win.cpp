// A picture's memory on Windows: a large block comes straight from the system
// and goes back to it the moment it is freed (Picture24.h says why).
#include "Picture24.h"

#include <windows.h>

namespace {

// Blocks from this size on are the system's own: a background picture, not a
// button's face.
constexpr std::size_t kSystemBlockBytes = 256 * 1024;

} // namespace

void* AllocatePictureMemory(std::size_t bytes)
{
    if (bytes >= kSystemBlockBytes) {
        void* block = VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (!block)
            throw std::bad_alloc();
        return block;
    }
    return ::operator new(bytes);
}

void FreePictureMemory(void* block, std::size_t bytes) noexcept
{
    if (bytes >= kSystemBlockBytes) {
        VirtualFree(block, 0, MEM_RELEASE);
        return;
    }
    ::operator delete(block);
}
