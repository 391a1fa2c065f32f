/*
 * Parses a text layout of nested objects into a TFormObject tree and reads integer values from its
 * properties. ParseFormText needs the first meaningful line to start with "object ", then
 * Reader::ReadObject pulls lines through NextLine. It recurses for each nested "object " line,
 * stores each "name = value" line as a property, and stops at "end". Blank lines and lines
 * starting with "//" are skipped, and any other shape raises EReadError through Malformed. FindInt
 * and LayoutInt turn values into numbers that fit an int.
 */
#include "FormText.h"

#include "SysUtils.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

// A linear scan that returns the first property with this name, so a later duplicate is never
// found.
const std::string* TFormObject::Find(std::string_view property) const
{
    for (const auto& [name, value] : Properties)
        if (name == property)
            return &value;
    return nullptr;
}

std::optional<long> TFormObject::FindInt(std::string_view property) const
{
    const std::string* v = Find(property);
    return v ? ParseLayoutInt(*v) : std::nullopt;
}

std::optional<long> ParseLayoutInt(std::string_view value)
{
    // Copied because strtol needs a NUL-terminated text.
    const std::string text(value);
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    // errno is cleared so that ERANGE reflects only this call.
    errno = 0;
    long n = std::strtol(text.c_str(), &end, 10);
    // Only a whole decimal text that fits an int is accepted: "12" gives 12, while "12px" or
    // "3000000000" give nullopt.
    if (*end != '\0' || errno == ERANGE || n < INT_MIN || n > INT_MAX)
        return std::nullopt;
    return n;
}

void RaiseInvalidPropertyValue(std::string_view value)
{
    throw EReadError(FormatText(SInvalidPropertyValue, {value}));
}

void RaiseUnknownMethod(std::string_view name)
{
    throw EReadError(FormatText(SUnknownMethod, {name}));
}

int LayoutInt(std::string_view value)
{
    std::optional<long> n = ParseLayoutInt(value);
    if (!n)
        RaiseInvalidPropertyValue(value);
    return static_cast<int>(*n);
}

namespace {

[[noreturn]] void Malformed()
{
    throw EReadError(std::string(SReadError));
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::string Unquote(std::string_view v)
{
    if (v.size() < 2 || v.front() != '\'' || v.back() != '\'')
        return std::string(v);
    std::string out;
    for (std::size_t i = 1; i + 1 < v.size(); ++i) {
        out += v[i];
        // The i + 2 bound stops the closing quote from pairing, so 'it''s' yields it's.
        if (v[i] == '\'' && i + 2 < v.size() && v[i + 1] == '\'')
            ++i; // '' stands for one quote
    }
    return out;
}

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    TFormObject ReadObject(std::string_view header, int depth)
    {
        // Nesting deeper than 16 levels is refused, which bounds the recursion.
        if (depth > 16)
            Malformed();
        TFormObject obj;
        auto colon = header.find(':');
        if (colon == std::string_view::npos)
            Malformed();
        obj.Name = Trim(header.substr(0, colon));
        obj.ClassName = Trim(header.substr(colon + 1));
        if (obj.Name.empty() || obj.ClassName.empty())
            Malformed();
        std::string_view line;
        while (NextLine(line)) {
            if (line == "end")
                return obj;
            if (line.substr(0, 7) == "object ") {
                obj.Children.push_back(ReadObject(line.substr(7), depth + 1));
                continue;
            }
            auto eq = line.find('=');
            if (eq == std::string_view::npos)
                Malformed();
            std::string name(Trim(line.substr(0, eq)));
            if (name.empty())
                Malformed();
            obj.Properties.emplace_back(std::move(name), Unquote(Trim(line.substr(eq + 1))));
        }
        // Reached when the text ends before this object's "end".
        Malformed(); // no "end"
    }

    bool NextLine(std::string_view& line)
    {
        while (pos_ < text_.size()) {
            auto nl = text_.find('\n', pos_);
            if (nl == std::string_view::npos)
                nl = text_.size();
            line = Trim(text_.substr(pos_, nl - pos_));
            // pos_ moves past the newline before the check, so a skipped line is never read again.
            pos_ = nl + 1;
            if (!line.empty() && line.substr(0, 2) != "//")
                return true;
        }
        return false;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

TFormObject ParseFormText(std::string_view text)
{
    Reader reader(text);
    std::string_view line;
    if (!reader.NextLine(line) || line.substr(0, 7) != "object ")
        Malformed();
    return reader.ReadObject(line.substr(7), 0);
}

int ScaleEdge(int edge, int measured, int designed)
{
    if (designed == 0)
        return edge;
    long long n = static_cast<long long>(edge) * measured;
    long long half = designed / 2;
    // Rounds half away from zero: edge 5, measured 3, designed 2 gives (15+1)/2 = 8, and edge -5
    // gives -8.
    return static_cast<int>(n >= 0 ? (n + half) / designed : -((-n + half) / designed));
}
