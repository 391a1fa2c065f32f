// Opening the home and order pages: the address comes from the configuration
// when it names one, else from the build's built-in address, and goes to the
// shell as UTF-16 so no character is lost to the ANSI code page.
#pragma once

#include "QZLog.h"
#include "SystemLibrary.h"

#include <windows.h>

#include <cstdint>
#include <string>

inline constexpr const wchar_t* kHomePageKey = L"HTTP.HomePageURL";
inline constexpr const wchar_t* kOrderPageKey = L"HTTP.OrderURL";

// The built-in addresses, settings of the build.
extern const wchar_t* const kHomePageAddress;
extern const wchar_t* const kOrderPageAddress;

// The configuration library's buffered text lookup (handle, key, buffer,
// size), or a stand-in of the same shape.
using TConfigGetStrEx = decltype(&ConfigGetStrEx);
// The shell's UTF-16 open call (ShellExecuteW's shape).
using TShellOpenW = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);

// The value buffer that the library fills: 256 units, 512 bytes.
inline constexpr int kPageBufferUnits = 256;
// The size the library is told; it must not write beyond the 512 bytes.
inline constexpr int kPageBufferSizeArg = 510;

// The buffer's text (up to its first NUL, or all of it) when its first unit is
// not NUL, else the built-in address.
std::wstring PageAddress(const wchar_t (&buffer)[kPageBufferUnits], const wchar_t* builtInAddress);

// Reads key through getStrEx and has the shell open the address with "open"
// and SW_SHOW. The shell's result is not looked at.
void OpenWebPage(HWND owner, std::uint32_t handle, TConfigGetStrEx getStrEx, const wchar_t* key,
                 const wchar_t* builtInAddress, TShellOpenW shell = ShellOpenW);
