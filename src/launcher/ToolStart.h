// Starting one of the suite's tools: its three configuration texts name the
// registry key that may hold its path and its default install place; the
// shell opens the file when one is there. All four tool buttons (and the
// features picture) come here with their own row of keys.
#pragma once

#include "QZLog.h"
#include "Registry.h"
#include "SystemLibrary.h"

#include <windows.h>

#include <cstdint>
#include <string>

// The configuration keys of one tool: registry identifier, install folder
// name, executable file name.
struct TToolKeys {
    const wchar_t* Id;
    const wchar_t* Folder;
    const wchar_t* ExeName;
};

inline constexpr TToolKeys kDVDRipperKeys{L"System.DVDID", L"System.DVDName", L"System.DVDExeName"};
inline constexpr TToolKeys kVideoConverterKeys{L"System.VideoID", L"System.VideoName",
                                               L"System.VideoExeName"};
inline constexpr TToolKeys kDVDCreaterKeys{L"System.DVDCreaterID", L"System.DVDCreaterName",
                                           L"System.DVDCreaterExeName"};
inline constexpr TToolKeys kAudioConverterKeys{L"System.AudioID", L"System.AudioName",
                                               L"System.AudioExeName"};

// The configuration library's text lookup (a text it keeps, or null), or a
// stand-in of the same shape.
using TConfigGetStrPtr = decltype(&ConfigGetStrPtr);
// The shell's 8-bit open call (ShellExecuteA's shape).
using TShellOpenA = HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);

// "Software\Tervalune\" + id: the tool's key under HKEY_LOCAL_MACHINE.
std::string ToolKeyPath(const std::string& id);
// "C:\Program Files\Tervalune\" + folder + "\" + exe.
std::string DefaultToolPath(const std::string& folder, const std::string& exe);

// True when the path names something that is not a folder; false for "".
bool FileExists(const std::string& path);

// Reads the tool's three keys, finds its path through the registry (creating
// the tool's key when missing) or its default install path, and has the shell
// open it when a file is there, with the path also as the parameter string.
// A missing tool starts nothing and shows nothing; an "ExePath" that is not a
// string raises ERegistryException, after the registry key is closed. The key
// is opened or created through createKey, with full access.
void StartTool(HWND owner, std::uint32_t configHandle, TConfigGetStrPtr getStr, const TToolKeys& keys,
               TShellOpenA shell = ShellOpenA, TRegCreateKeyExA createKey = RegCreateKeyExA);
