#include "WebPages.h"

#include <algorithm>

const wchar_t* const kHomePageAddress = ZENTREVO_HOME_URL;
const wchar_t* const kOrderPageAddress = ZENTREVO_ORDER_URL;

std::wstring PageAddress(const wchar_t (&buffer)[kPageBufferUnits], const wchar_t* builtInAddress)
{
    if (buffer[0] == L'\0')
        return builtInAddress;
    // The library may fill the whole buffer without a closing NUL.
    return std::wstring(buffer, std::find(buffer, buffer + kPageBufferUnits, L'\0'));
}

void OpenWebPage(HWND owner, std::uint32_t handle, TConfigGetStrEx getStrEx, const wchar_t* key,
                 const wchar_t* builtInAddress, TShellOpenW shell)
{
    // Zeroed first: a library that writes nothing leaves "no value".
    wchar_t buffer[kPageBufferUnits] = {};
    getStrEx(handle, key, buffer, kPageBufferSizeArg);
    std::wstring address = PageAddress(buffer, builtInAddress);
    shell(owner, L"open", address.c_str(), nullptr, nullptr, SW_SHOW);
}
