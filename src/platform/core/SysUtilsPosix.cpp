// Reading a whole file on other systems: the host build, which tests and
// fuzzes the readers.
#include "SysUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

std::vector<std::uint8_t> ReadWholeFile(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        throw EFOpenError(FileOpenErrorText(path, std::strerror(errno)));
    std::vector<std::uint8_t> data;
    std::uint8_t chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        data.insert(data.end(), chunk, chunk + n);
    bool failed = std::ferror(f);
    std::fclose(f);
    if (failed)
        throw EReadError(std::string(SReadError));
    return data;
}
