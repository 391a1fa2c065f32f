// The exports of QZ_Log.dll. Open files live in a table keyed by a 32-bit
// handle number, never a pointer, so the same handles work in 32- and 64-bit
// builds and a stale handle can be recognised. Numbers are not reused while
// the library is loaded, so destroying a handle twice cannot close a newer one.
// Nothing here throws and nothing uses the C++ runtime library (the build
// links the DLL without it): running out of memory shows as a 0 handle.
#include "QZLog.h"

#include "HeapArray.h"
#include "Scoped.h"
#include "SysDat.h"

#include <windows.h>

#include <cstdlib>
#include <new>
#include <utility>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows texts are UTF-16");

namespace {

// Larger files open as an empty configuration: a Sys.dat is a few hundred
// bytes, and the cap keeps a wrong or hostile file from costing the caller
// seconds and hundreds of megabytes before its window shows.
constexpr LONGLONG kMaxFileSize = 1024 * 1024;

// The whole file, or nothing when it cannot be read in full; Failed() when
// memory ran out.
HeapArray<std::uint8_t> ReadConfigFile(const wchar_t* fileName)
{
    HeapArray<std::uint8_t> data;
    ScopedHandle file(CreateFileW(fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        return data;
    // Devices and pipes could block or never end.
    if (GetFileType(file.Get()) != FILE_TYPE_DISK)
        return data;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart <= 0 || size.QuadPart > kMaxFileSize)
        return data;
    data.Resize(static_cast<std::size_t>(size.QuadPart));
    if (data.Failed())
        return data;
    std::size_t got = 0;
    while (got < data.Size()) {
        DWORD n = 0;
        if (!ReadFile(file.Get(), data.Data() + got, static_cast<DWORD>(data.Size() - got), &n, nullptr)) {
            data.Resize(0);
            return data;
        }
        if (n == 0)
            break; // the file shrank meanwhile
        got += n;
    }
    data.Resize(got);
    return data;
}

struct OpenConfig {
    std::uint32_t handle;
    SysDat file;
    OpenConfig* next;
};

void Delete(OpenConfig* node)
{
    node->~OpenConfig();
    std::free(node);
}

// The open files, newest first. They are freed with the library too, since a
// caller may unload it with files still open.
struct OpenConfigs {
    OpenConfig* first = nullptr;
    ~OpenConfigs()
    {
        while (first != nullptr) {
            OpenConfig* next = first->next;
            Delete(first);
            first = next;
        }
    }
};

OpenConfigs g_files;
std::uint32_t g_lastHandle = 0;

const SysDat* FindFile(std::uint32_t handle)
{
    for (const OpenConfig* node = g_files.first; node != nullptr; node = node->next)
        if (node->handle == handle)
            return &node->file;
    return nullptr;
}

const char16_t* FindValue(std::uint32_t handle, const wchar_t* key)
{
    const SysDat* file = FindFile(handle);
    if (file == nullptr || key == nullptr)
        return nullptr;
    return file->Find(std::u16string_view(reinterpret_cast<const char16_t*>(key)));
}

std::uint32_t NextFreeHandle()
{
    do
        ++g_lastHandle;
    while (g_lastHandle == 0 || FindFile(g_lastHandle) != nullptr);
    return g_lastHandle;
}

} // namespace

extern "C" int __stdcall InitGlobalConfig(int, int, int, int)
{
    return 0;
}

extern "C" std::uint32_t __stdcall ConfigFileInit(const wchar_t* fileName)
{
    // Without memory there is no handle.
    void* memory = std::malloc(sizeof(OpenConfig));
    if (memory == nullptr)
        return 0;
    HeapArray<std::uint8_t> data;
    if (fileName != nullptr)
        data = ReadConfigFile(fileName);
    SysDat parsed = SysDat::Parse(data.Data(), data.Size());
    if (data.Failed() || parsed.OutOfMemory()) {
        std::free(memory);
        return 0;
    }
    const std::uint32_t handle = NextFreeHandle();
    g_files.first = new (memory) OpenConfig{handle, std::move(parsed), g_files.first};
    return handle;
}

extern "C" const wchar_t* __stdcall ConfigGetStrPtr(std::uint32_t handle, const wchar_t* key)
{
    return reinterpret_cast<const wchar_t*>(FindValue(handle, key));
}

extern "C" int __stdcall ConfigGetStrEx(std::uint32_t handle, const wchar_t* key, wchar_t* buffer, int size)
{
    if (buffer == nullptr || size < 2)
        return 0;
    const char16_t* value = FindValue(handle, key);
    if (value == nullptr)
        return 0;
    std::size_t n = std::u16string_view(value).size();
    const std::size_t room = static_cast<std::size_t>(size) / 2 - 1;
    if (n > room) {
        n = room;
        // Do not leave the first half of a surrogate pair at the cut.
        if (n > 0 && value[n - 1] >= 0xD800 && value[n - 1] <= 0xDBFF)
            --n;
    }
    for (std::size_t i = 0; i < n; ++i)
        buffer[i] = static_cast<wchar_t>(value[i]);
    buffer[n] = L'\0';
    return static_cast<int>(n);
}

extern "C" int __stdcall ConfigFileDestroy(std::uint32_t handle)
{
    for (OpenConfig** link = &g_files.first; *link != nullptr; link = &(*link)->next) {
        OpenConfig* node = *link;
        if (node->handle == handle) {
            *link = node->next;
            Delete(node);
            return 1;
        }
    }
    return 0;
}
