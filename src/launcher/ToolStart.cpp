#include "ToolStart.h"

#include "AnsiText.h"
#include "Registry.h"

namespace {

const char kKeyPrefix[] = "Software\\Tervalune\\";
const char kDefaultInstallFolder[] = "C:\\Program Files\\Tervalune\\";
const char kExePathValue[] = "ExePath";

// Names and paths travel as ANSI texts; a null value is an empty one. Copied
// at once into that code page: the library's text stays valid only until the
// configuration handle is destroyed, and a click keeps nothing of it.
std::string ReadConfigText(TConfigGetStrPtr getStr, std::uint32_t handle, const wchar_t* key)
{
    const wchar_t* text = getStr(handle, key);
    return text ? ToAnsi(text) : std::string();
}

} // namespace

std::string ToolKeyPath(const std::string& id)
{
    return kKeyPrefix + id;
}

std::string DefaultToolPath(const std::string& folder, const std::string& exe)
{
    return kDefaultInstallFolder + folder + "\\" + exe;
}

bool FileExists(const std::string& path)
{
    if (path.empty())
        return false;
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void StartTool(HWND owner, std::uint32_t configHandle, TConfigGetStrPtr getStr, const TToolKeys& keys,
               TShellOpenA shell, TRegCreateKeyExA createKey)
{
    std::string id = ReadConfigText(getStr, configHandle, keys.Id);
    std::string folder = ReadConfigText(getStr, configHandle, keys.Folder);
    std::string exeName = ReadConfigText(getStr, configHandle, keys.ExeName);

    std::string toolPath;
    {
        // The 32-bit launcher sees HKLM\Software through the WOW64 view; the
        // path is passed as it is either way. The key closes when this block
        // ends, also when ReadString raises.
        TRegistry registry;
        registry.SetCreateKeyCall(createKey);
        registry.SetRootKey(HKEY_LOCAL_MACHINE);
        if (registry.OpenKey(ToolKeyPath(id), true)) {
            if (registry.ValueExists(kExePathValue))
                toolPath = registry.ReadString(kExePathValue);
            else
                toolPath = DefaultToolPath(folder, exeName);
        }
    }

    // The tool gets its own path as its parameter string, unquoted; the
    // shell's result is not looked at: a tool that fails to start shows what
    // the shell shows, nothing more.
    if (FileExists(toolPath))
        shell(owner, "open", toolPath.c_str(), toolPath.c_str(), nullptr, SW_SHOWNORMAL);
}
