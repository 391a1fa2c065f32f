// The exports of QZ_Log.dll. Open files live in a table keyed by a 32-bit
// handle number, never a pointer, so the same handles work in 32- and 64-bit
// builds and a stale handle can be recognised. Numbers are not reused while
// the library is loaded, so destroying a handle twice cannot close a newer one.
#include "QZLog.h"

#include "SysDat.h"

#include <windows.h>

#include <cwchar>
#include <map>
#include <memory>
#include <vector>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows texts are UTF-16");

namespace {

// Larger files open as an empty configuration: a Sys.dat is a few hundred
// bytes, and the cap keeps a wrong or hostile file from costing the caller
// seconds and hundreds of megabytes before its window shows.
constexpr LONGLONG kMaxFileSize = 1024 * 1024;

struct FileHandle {
    HANDLE h;
    explicit FileHandle(HANDLE handle) : h(handle) {}
    ~FileHandle()
    {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
};

// The whole file, or nothing when it cannot be read in full.
std::vector<std::uint8_t> ReadConfigFile(const wchar_t* fileName)
{
    FileHandle file(CreateFileW(fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.h == INVALID_HANDLE_VALUE)
        return {};
    // Devices and pipes could block or never end.
    if (GetFileType(file.h) != FILE_TYPE_DISK)
        return {};
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.h, &size) || size.QuadPart <= 0 || size.QuadPart > kMaxFileSize)
        return {};
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size.QuadPart));
    std::size_t got = 0;
    while (got < data.size()) {
        DWORD n = 0;
        if (!ReadFile(file.h, data.data() + got, static_cast<DWORD>(data.size() - got), &n, nullptr))
            return {};
        if (n == 0)
            break; // the file shrank meanwhile
        got += n;
    }
    data.resize(got);
    return data;
}

std::map<std::uint32_t, std::unique_ptr<SysDat>> g_files;
std::uint32_t g_lastHandle = 0;

const SysDat* FindFile(std::uint32_t handle)
{
    const auto it = g_files.find(handle);
    return it == g_files.end() ? nullptr : it->second.get();
}

const std::u16string* FindValue(std::uint32_t handle, const wchar_t* key)
{
    const SysDat* file = FindFile(handle);
    if (file == nullptr || key == nullptr)
        return nullptr;
    return file->Find(std::u16string_view(reinterpret_cast<const char16_t*>(key), std::wcslen(key)));
}

std::uint32_t NextFreeHandle()
{
    do
        ++g_lastHandle;
    while (g_lastHandle == 0 || g_files.count(g_lastHandle) != 0);
    return g_lastHandle;
}

} // namespace

extern "C" int __stdcall InitGlobalConfig(int, int, int, int)
{
    return 0;
}

extern "C" std::uint32_t __stdcall ConfigFileInit(const wchar_t* fileName)
{
    try {
        auto file = std::make_unique<SysDat>();
        if (fileName != nullptr) {
            const std::vector<std::uint8_t> data = ReadConfigFile(fileName);
            *file = SysDat::Parse(data.data(), data.size());
        }
        const std::uint32_t handle = NextFreeHandle();
        g_files.emplace(handle, std::move(file));
        return handle;
    } catch (...) {
        // Nothing may unwind into the caller; without memory there is no handle.
        return 0;
    }
}

extern "C" const wchar_t* __stdcall ConfigGetStrPtr(std::uint32_t handle, const wchar_t* key)
{
    try {
        const std::u16string* value = FindValue(handle, key);
        return value == nullptr ? nullptr : reinterpret_cast<const wchar_t*>(value->c_str());
    } catch (...) {
        return nullptr;
    }
}

extern "C" int __stdcall ConfigGetStrEx(std::uint32_t handle, const wchar_t* key, wchar_t* buffer, int size)
{
    try {
        if (buffer == nullptr || size < 2)
            return 0;
        const std::u16string* value = FindValue(handle, key);
        if (value == nullptr)
            return 0;
        std::size_t n = value->size();
        const std::size_t room = static_cast<std::size_t>(size) / 2 - 1;
        if (n > room) {
            n = room;
            // Do not leave the first half of a surrogate pair at the cut.
            if (n > 0 && (*value)[n - 1] >= 0xD800 && (*value)[n - 1] <= 0xDBFF)
                --n;
        }
        for (std::size_t i = 0; i < n; ++i)
            buffer[i] = static_cast<wchar_t>((*value)[i]);
        buffer[n] = L'\0';
        return static_cast<int>(n);
    } catch (...) {
        return 0;
    }
}

extern "C" int __stdcall ConfigFileDestroy(std::uint32_t handle)
{
    try {
        return g_files.erase(handle) != 0 ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
