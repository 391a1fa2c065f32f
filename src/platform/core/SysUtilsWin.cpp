// Reading a whole file on Windows: the file is opened with the sharing the
// platform uses, and a failure to open it quotes the system's own text.
#include "SysUtils.h"

#include "Scoped.h"

#include <windows.h>

namespace {

std::string SystemErrorText(DWORD code)
{
    char* buf = nullptr;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                             nullptr, code, 0, reinterpret_cast<char*>(&buf), 0, nullptr);
    std::string text = n && buf ? std::string(buf, n) : std::string();
    if (buf)
        LocalFree(buf);
    return text;
}

} // namespace

std::vector<std::uint8_t> ReadWholeFile(const std::string& path)
{
    ScopedHandle f(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f.Valid())
        throw EFOpenError(FileOpenErrorText(path, SystemErrorText(GetLastError())));
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(f.Get(), &size) || size.QuadPart > 0x7FFFFFFF)
        throw EReadError(std::string(SReadError));
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size.QuadPart));
    std::size_t done = 0;
    while (done < data.size()) {
        DWORD got = 0;
        if (!ReadFile(f.Get(), data.data() + done, static_cast<DWORD>(data.size() - done), &got, nullptr) ||
            got == 0)
            throw EReadError(std::string(SReadError));
        done += got;
    }
    return data;
}
