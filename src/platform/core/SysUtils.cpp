#include "SysUtils.h"

std::string FormatText(std::string_view fmt, std::initializer_list<std::string_view> args)
{
    std::string out;
    auto arg = args.begin();
    for (std::size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] == '%' && i + 1 < fmt.size() && fmt[i + 1] == 's' && arg != args.end()) {
            out += *arg++;
            ++i;
        } else {
            out += fmt[i];
        }
    }
    return out;
}

std::string TrimSystemErrorText(std::string_view text)
{
    std::size_t end = text.size();
    while (end > 0) {
        char c = text[end - 1];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '.')
            --end;
        else
            break;
    }
    return std::string(text.substr(0, end));
}

std::string FileOpenErrorText(std::string_view path, std::string_view systemText)
{
    return FormatText(SFOpenError, {path, TrimSystemErrorText(systemText)});
}

namespace {

// Where the character after the one at i begins: a lead byte of a
// double-byte code page takes its trail byte along.
std::size_t NextCharacter(std::string_view text, std::size_t i, bool (*isLeadByte)(unsigned char))
{
    unsigned char c = static_cast<unsigned char>(text[i]);
    return (isLeadByte && isLeadByte(c) && i + 1 < text.size()) ? i + 2 : i + 1;
}

} // namespace

std::string ErrorBoxText(std::string_view message, bool (*isLeadByte)(unsigned char))
{
    std::string out(message);
    if (message.empty())
        return out;
    // Find the start of the last character: with a double-byte code page the
    // last byte may be the trail byte of a pair.
    std::size_t last = 0;
    for (std::size_t i = 0; i < message.size(); i = NextCharacter(message, i, isLeadByte))
        last = i;
    if (static_cast<unsigned char>(message[last]) > '.')
        out += '.';
    return out;
}

std::string ExtractFilePath(std::string_view path, bool (*isLeadByte)(unsigned char))
{
    std::size_t end = 0;
    for (std::size_t i = 0; i < path.size(); i = NextCharacter(path, i, isLeadByte))
        if (path[i] == '\\' || path[i] == ':')
            end = i + 1;
    return std::string(path.substr(0, end));
}

std::wstring ExtractFilePath(std::wstring_view path)
{
    std::size_t pos = path.find_last_of(L"\\:");
    return pos == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(0, pos + 1));
}
