/*
 * Wraps the 8-bit registry calls around one open key under a chosen root. SetRootKey and OpenKey
 * replace the current key and close the old one. ValueExists and ReadString query whichever key is
 * current and return false or empty when none is open.
 */
#include "Registry.h"

#include "SysUtils.h"

#include <cstring>
#include <new>
#include <vector>

void TRegistry::SetRootKey(HKEY root) noexcept
{
    // Setting the same root again leaves the current key open.
    if (root != root_) {
        CloseKey();
        root_ = root;
    }
}

bool TRegistry::OpenKey(const std::string& path, bool canCreate)
{
    HKEY key = nullptr;
    LONG rc = canCreate ? createKey_(root_, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access_,
                                     nullptr, &key, nullptr)
                        : RegOpenKeyExA(root_, path.c_str(), 0, access_, &key);
    if (rc != ERROR_SUCCESS)
        return false;
    // The close comes only after the open has succeeded, which is what lets a failed open keep the
    // earlier key.
    CloseKey();
    current_ = key;
    return true;
}

void TRegistry::CloseKey() noexcept
{
    if (current_) {
        RegCloseKey(current_);
        current_ = nullptr;
    }
}

bool TRegistry::ValueExists(const std::string& name) const
{
    if (!current_)
        return false;
    DWORD size = 0;
    return RegQueryValueExA(current_, name.c_str(), nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
}

std::string TRegistry::ReadString(const std::string& name) const
{
    if (!current_)
        return {};
    // This first query passes no buffer and only learns the byte count; a value with zero bytes
    // returns empty without a second query.
    DWORD size = 0;
    if (RegQueryValueExA(current_, name.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS ||
        size == 0)
        return {};

    std::vector<char> data;
    try {
        data.assign(size, '\0');
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory(std::string(SOutOfMemory));
    }
    DWORD type = REG_NONE;
    DWORD got = size;
    if (RegQueryValueExA(current_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                         &got) != ERROR_SUCCESS)
        throw ERegistryException(FormatText(SRegGetDataFailed, {name}));
    // The type is checked after the data is read, so a value of another type raises rather than
    // returning empty.
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw ERegistryException(FormatText(SInvalidRegType, {name}));

    // The 8-bit query may report more bytes than it finally writes, and the
    // data need not end in a zero: stop at whichever comes first.
    std::size_t len = got < size ? got : size;
    const void* zero = std::memchr(data.data(), '\0', len);
    if (zero)
        len = static_cast<const char*>(zero) - data.data();
    return std::string(data.data(), len);
}
