#include "Picture24.h"

#ifdef _WIN32
#include <windows.h>

namespace {

// Blocks from this size on are the system's own: a background picture, not a
// button's face.
constexpr std::size_t kSystemBlockBytes = 256 * 1024;

} // namespace
#endif

void* AllocatePictureMemory(std::size_t bytes)
{
#ifdef _WIN32
    if (bytes >= kSystemBlockBytes) {
        void* block = VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (!block)
            throw std::bad_alloc();
        return block;
    }
#endif
    return ::operator new(bytes);
}

void FreePictureMemory(void* block, [[maybe_unused]] std::size_t bytes) noexcept
{
#ifdef _WIN32
    if (bytes >= kSystemBlockBytes) {
        VirtualFree(block, 0, MEM_RELEASE);
        return;
    }
#endif
    ::operator delete(block);
}
