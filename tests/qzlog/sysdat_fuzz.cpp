// Feeds arbitrary bytes to the Sys.dat reader and checks every lookup against
// a plain std::map built from the same text by the same rules (SysDat.h): each
// key the file defines gives its first value, in any letter case, and the
// keys it does not define give nothing. Lookups built from the bytes let the
// fuzzer steer the misses too.
#include "SysDat.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

namespace {

using Text = std::u16string;
using View = std::u16string_view;

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

View Trim(View s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool IsComment(View s)
{
    return !s.empty() && (s.front() == u';' || s.front() == u'#');
}

Text Lower(View s)
{
    Text out(s);
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
    return out;
}

// ASCII letters in upper case where the pattern's bit is set, lower elsewhere.
Text Cased(View s, std::uint32_t pattern)
{
    Text out = Lower(s);
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i] >= u'a' && out[i] <= u'z' && ((pattern >> (i % 32)) & 1))
            out[i] = static_cast<char16_t>(out[i] - 32);
    return out;
}

// The file as the map of its keys (folded to lower case) to their first values.
std::map<Text, Text> Model(const std::uint8_t* data, std::size_t size)
{
    std::map<Text, Text> keys;
    const HeapArray<char16_t> decoded = DecodeSysDatText(data, size);
    const Text text(decoded.View());
    if (text.find(u'\0') != Text::npos)
        return keys;
    Text section;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of(u"\r\n", start);
        if (end == Text::npos)
            end = text.size();
        const View line = Trim(View(text).substr(start, end - start));
        start = end + 1;
        if (line.empty() || IsComment(line))
            continue;
        if (line.front() == u'[') {
            const std::size_t close = line.find(u']');
            if (close == View::npos)
                continue;
            const View after = Trim(line.substr(close + 1));
            if (after.empty() || IsComment(after))
                section = Lower(Trim(line.substr(1, close - 1)));
            continue;
        }
        const std::size_t eq = line.find(u'=');
        if (eq == View::npos || Trim(line.substr(0, eq)).empty())
            continue;
        View value = Trim(line.substr(eq + 1));
        if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
            value = value.substr(1, value.size() - 2);
        const Text key = (section.empty() ? Text() : section + u'.') + Lower(Trim(line.substr(0, eq)));
        keys.emplace(key, Text(value)); // the first occurrence wins
    }
    return keys;
}

[[noreturn]] void Mismatch(const char* what, View key)
{
    std::fprintf(stderr, "Sys.dat reader and model differ: %s for a key of %zu units:", what, key.size());
    for (char16_t c : key)
        std::fprintf(stderr, " %04X", static_cast<unsigned>(c));
    std::fprintf(stderr, "\n");
    std::abort();
}

void ExpectLookup(const SysDat& dat, const std::map<Text, Text>& model, View key)
{
    const char16_t* got = dat.Find(key);
    const auto it = model.find(Lower(key));
    if (it == model.end()) {
        if (got != nullptr)
            Mismatch("a value for a key the file does not define", key);
    } else if (got == nullptr) {
        Mismatch("no value for a key the file defines", key);
    } else if (View(got) != it->second) {
        Mismatch("another value", key);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const SysDat dat = SysDat::Parse(data, size);
    if (dat.OutOfMemory())
        return 0;
    const std::map<Text, Text> model = Model(data, size);
    if (dat.Count() != model.size())
        Mismatch("another number of keys", View());

    // Each key as stored and in a letter case that the input chooses (all
    // upper case for some inputs), and that key one unit longer, which few
    // files define.
    std::uint32_t pattern = 0;
    for (std::size_t i = 0; i < size && i < 4; ++i)
        pattern |= static_cast<std::uint32_t>(data[size - 1 - i]) << (8 * i);
    for (const auto& entry : model) {
        ExpectLookup(dat, model, entry.first);
        const Text cased = Cased(entry.first, pattern);
        ExpectLookup(dat, model, cased);
        ExpectLookup(dat, model, cased + u'x');
    }
    static const char16_t* const keys[] = {u"System.Name", u"System.FullName", u"HTTP.OrderURL", u"Name",
                                           u""};
    for (const char16_t* key : keys)
        ExpectLookup(dat, model, key);
    // The first line, taken as a key.
    Text key;
    for (std::size_t i = 0; i < size && i < 64 && data[i] != '\n'; ++i)
        key.push_back(data[i]);
    ExpectLookup(dat, model, key);
    return 0;
}
