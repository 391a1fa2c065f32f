#include "SysDat.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

void AppendCodePoint(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// UTF-8 to UTF-16. Each maximal ill-formed subsequence becomes one U+FFFD,
// the way the Unicode standard recommends, so no byte is read twice and no
// valid character after a bad one is lost.
std::u16string DecodeUtf8(const std::uint8_t* p, std::size_t n)
{
    std::u16string out;
    out.reserve(n);
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t b = p[i];
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        std::size_t need;                  // continuation bytes that follow
        std::uint8_t lo = 0x80, hi = 0xBF; // allowed range of the first of them
        char32_t cp;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            cp = b & 0x0F;
            if (b == 0xE0)
                lo = 0xA0; // no overlong forms
            else if (b == 0xED)
                hi = 0x9F; // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            cp = b & 0x07;
            if (b == 0xF0)
                lo = 0x90;
            else if (b == 0xF4)
                hi = 0x8F; // nothing above U+10FFFF
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool ok = true;
        for (std::size_t k = 0; k < need; ++k, ++j) {
            if (j >= n || p[j] < lo || p[j] > hi) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (p[j] & 0x3F);
            lo = 0x80;
            hi = 0xBF;
        }
        if (ok)
            AppendCodePoint(out, cp);
        else
            out.push_back(kReplacement);
        i = j;
    }
    return out;
}

// UTF-16LE to UTF-16 with unpaired surrogates and an odd last byte replaced.
std::u16string DecodeUtf16Le(const std::uint8_t* p, std::size_t n)
{
    std::u16string out;
    out.reserve(n / 2 + 1);
    const std::size_t units = n / 2;
    auto unit = [p](std::size_t k) { return static_cast<char16_t>(p[2 * k] | (p[2 * k + 1] << 8)); };
    for (std::size_t k = 0; k < units; ++k) {
        const char16_t u = unit(k);
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units && unit(k + 1) >= 0xDC00 && unit(k + 1) <= 0xDFFF) {
            out.push_back(u);
            out.push_back(unit(++k));
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out.push_back(kReplacement);
        } else {
            out.push_back(u);
        }
    }
    if (n % 2 != 0)
        out.push_back(kReplacement);
    return out;
}

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

std::u16string_view Trim(std::u16string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool IsCommentStart(char16_t c)
{
    return c == u';' || c == u'#';
}

char16_t FoldAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

std::u16string FoldedKey(std::u16string_view section, std::u16string_view name)
{
    std::u16string key;
    key.reserve(section.size() + 1 + name.size());
    for (char16_t c : section)
        key.push_back(FoldAscii(c));
    if (!section.empty())
        key.push_back(u'.');
    for (char16_t c : name)
        key.push_back(FoldAscii(c));
    return key;
}

} // namespace

std::u16string DecodeSysDatText(const std::uint8_t* data, std::size_t size)
{
    if (data == nullptr)
        return {};
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE)
        return DecodeUtf16Le(data + 2, size - 2);
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
        return DecodeUtf8(data + 3, size - 3);
    return DecodeUtf8(data, size);
}

SysDat SysDat::Parse(const std::uint8_t* data, std::size_t size)
{
    SysDat result;
    const std::u16string text = DecodeSysDatText(data, size);
    // A NUL never occurs in a text file; it marks a binary file or an
    // encoding we do not read (UTF-16 without its BOM, for one).
    if (text.find(u'\0') != std::u16string::npos)
        return result;

    std::u16string section;
    std::u16string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find_first_of(u"\r\n");
        const std::u16string_view line = Trim(rest.substr(0, end));
        if (end == std::u16string_view::npos)
            rest = {};
        else
            rest.remove_prefix(end + 1);

        if (line.empty() || IsCommentStart(line.front()))
            continue;
        if (line.front() == u'[') {
            const std::size_t close = line.find(u']');
            if (close == std::u16string_view::npos)
                continue;
            const std::u16string_view after = Trim(line.substr(close + 1));
            if (!after.empty() && !IsCommentStart(after.front()))
                continue;
            section = Trim(line.substr(1, close - 1));
            continue;
        }
        const std::size_t eq = line.find(u'=');
        if (eq == std::u16string_view::npos)
            continue;
        const std::u16string_view name = Trim(line.substr(0, eq));
        if (name.empty())
            continue;
        std::u16string_view value = Trim(line.substr(eq + 1));
        if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
            value = value.substr(1, value.size() - 2);
        result.Add(section, name, value);
    }
    return result;
}

void SysDat::Add(std::u16string_view section, std::u16string_view name, std::u16string_view value)
{
    // emplace keeps an existing entry: the first occurrence wins.
    values_.emplace(FoldedKey(section, name), std::u16string(value));
}

const std::u16string* SysDat::Find(std::u16string_view key) const
{
    std::u16string folded;
    folded.reserve(key.size());
    for (char16_t c : key)
        folded.push_back(FoldAscii(c));
    const auto it = values_.find(folded);
    return it == values_.end() ? nullptr : &it->second;
}
