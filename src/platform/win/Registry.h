// TRegistry: one open key at a time under a chosen root, through the 8-bit
// registry API. The launcher uses it to find where a tool is installed: open
// (or create) the tool's key, ask whether a value exists, read it as text.
#pragma once

#include <windows.h>

#include <string>

// RegCreateKeyExA's shape: the call that OpenKey makes when it may create the
// key, or a stand-in that records what is asked of it.
using TRegCreateKeyExA = decltype(&RegCreateKeyExA);

class TRegistry {
public:
    explicit TRegistry(REGSAM access = KEY_ALL_ACCESS) noexcept : access_(access) {}
    ~TRegistry() { CloseKey(); }
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // The root that OpenKey starts from; changing it closes the current key,
    // which belongs to the old root.
    HKEY RootKey() const noexcept { return root_; }
    void SetRootKey(HKEY root) noexcept;

    REGSAM Access() const noexcept { return access_; }
    // The open key, or null.
    HKEY CurrentKey() const noexcept { return current_; }

    // Opens path under the root with the object's access, creating it (with no
    // values) when canCreate is set and it is missing. On success the key
    // becomes the current one and any earlier current key is closed; on
    // failure the earlier key stays current.
    bool OpenKey(const std::string& path, bool canCreate);
    // Puts another call in the place of RegCreateKeyExA for OpenKey.
    void SetCreateKeyCall(TRegCreateKeyExA call) noexcept { createKey_ = call; }
    void CloseKey() noexcept;

    // Whether the current key holds the value, whatever its type.
    bool ValueExists(const std::string& name) const;

    // The value as text: empty when it is missing or has no data; the data up
    // to its first zero byte for REG_SZ and REG_EXPAND_SZ (left unexpanded).
    // Raises ERegistryException when the data cannot be read or is of another
    // type.
    std::string ReadString(const std::string& name) const;

private:
    REGSAM access_;
    HKEY root_ = HKEY_CURRENT_USER;
    HKEY current_ = nullptr;
    TRegCreateKeyExA createKey_ = RegCreateKeyExA;
};
