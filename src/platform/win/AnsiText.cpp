/*
 * Converts text between UTF-16 and the ANSI code page with the Windows conversion calls. Each is
 * called twice: first with no buffer to learn the length, then to fill a string of exactly that
 * length. Empty input returns empty before any call.
 */
#include "AnsiText.h"

#include <windows.h>

std::string ToAnsi(std::wstring_view text)
{
    if (text.empty())
        return {};
    int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                nullptr);
    // A length of zero or less means the length query failed, so the result is an empty string and
    // the second call is skipped.
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                            nullptr);
    return out;
}

std::wstring FromAnsi(std::string_view text)
{
    if (text.empty())
        return {};
    int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(n > 0 ? n : 0, L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::wstring AnsiRoundTrip(const wchar_t* text)
{
    return text ? FromAnsi(ToAnsi(text)) : std::wstring();
}

bool IsAnsiLeadByte(unsigned char c)
{
    return IsDBCSLeadByte(c) != FALSE;
}
