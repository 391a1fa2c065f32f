// A picture's memory on other systems (the host build): the C++ heap's.
#include "Picture24.h"

void* AllocatePictureMemory(std::size_t bytes)
{
    return ::operator new(bytes);
}

void FreePictureMemory(void* block, std::size_t) noexcept
{
    ::operator delete(block);
}
