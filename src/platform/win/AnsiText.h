// Conversions between UTF-16 and the system's ANSI code page. The program's
// names and paths travel as 8-bit ANSI texts to the window, registry, file and
// shell calls, so a character that the code page lacks is replaced by the
// system's standard conversion and stays replaced.
#pragma once

#include <string>
#include <string_view>

std::string ToAnsi(std::wstring_view text);
std::wstring FromAnsi(std::string_view text);

// A configuration text as the program keeps it: null reads as empty, and the
// UTF-16 value passes once through the ANSI code page and back.
std::wstring AnsiRoundTrip(const wchar_t* text);

// Whether a byte leads a double-byte character in the ANSI code page.
bool IsAnsiLeadByte(unsigned char c);
