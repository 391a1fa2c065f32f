/*
 * Decodes a Sys.dat's bytes to UTF-16, splits the text into lines, and stores each
 * section-qualified key and its value in one growing text buffer. An open-addressing table of
 * entry numbers indexes that buffer. Keys are stored with ASCII letters folded to lower case, and
 * hashing and comparison fold the looked-up key too. Entries hold offsets, not pointers, because
 * text_ may move whenever it grows. Any allocation failure makes Parse return an object with no
 * values and the out-of-memory flag set.
 */
#include "SysDat.h"

#include <utility>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

void AppendCodePoint(HeapArray<char16_t>& out, char32_t cp)
{
    // Example: U+1F600 minus 0x10000 is 0xF600; 0xF600 >> 10 is 0x3D, giving 0xD83D, and 0xF600 &
    // 0x3FF is 0x200, giving 0xDE00.
    if (cp < 0x10000) {
        out.Push(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.Push(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.Push(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// UTF-8 to UTF-16. Each maximal ill-formed subsequence becomes one U+FFFD,
// the way the Unicode standard recommends, so no byte is read twice and no
// valid character after a bad one is lost.
HeapArray<char16_t> DecodeUtf8(const std::uint8_t* p, std::size_t n)
{
    HeapArray<char16_t> out;
    // Each input byte yields at most one UTF-16 unit (a four-byte sequence gives two), so n units
    // are enough room.
    out.Reserve(n);
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t b = p[i];
        if (b < 0x80) {
            out.Push(b);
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
            // Bytes 0x80 to 0xC1 and 0xF5 to 0xFF never start a sequence; each becomes its own
            // U+FFFD.
            out.Push(kReplacement);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool ok = true;
        // Only the first continuation byte has a narrowed range; after it, lo and hi go back to
        // 0x80..0xBF.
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
            out.Push(kReplacement);
        // On a bad byte j points at it, not past it, so it is read again as a lead: E2 82 41 gives
        // U+FFFD then 'A'.
        i = j;
    }
    return out;
}

// UTF-16LE to UTF-16 with unpaired surrogates and an odd last byte replaced.
HeapArray<char16_t> DecodeUtf16Le(const std::uint8_t* p, std::size_t n)
{
    HeapArray<char16_t> out;
    // The extra unit is room for the replacement of an odd last byte.
    out.Reserve(n / 2 + 1);
    const std::size_t units = n / 2;
    auto unit = [p](std::size_t k) { return static_cast<char16_t>(p[2 * k] | (p[2 * k + 1] << 8)); };
    for (std::size_t k = 0; k < units; ++k) {
        const char16_t u = unit(k);
        // A high surrogate is kept only when a low one follows it directly; a lone high or a stray
        // low becomes U+FFFD.
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units && unit(k + 1) >= 0xDC00 && unit(k + 1) <= 0xDFFF) {
            out.Push(u);
            out.Push(unit(++k));
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out.Push(kReplacement);
        } else {
            out.Push(u);
        }
    }
    if (n % 2 != 0)
        out.Push(kReplacement);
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

// Parts of a view without string_view::substr, whose range check would call
// into the C++ runtime; pos is never past the end here.
std::u16string_view Head(std::u16string_view s, std::size_t n)
{
    // Clamping lets Head take npos and return the whole view, as Parse does for a last line with
    // no line end.
    return std::u16string_view(s.data(), n < s.size() ? n : s.size());
}

std::u16string_view Tail(std::u16string_view s, std::size_t pos)
{
    return std::u16string_view(s.data() + pos, s.size() - pos);
}

// FNV-1a over the folded characters, so a key and its folded form hash alike.
std::size_t HashKey(std::u16string_view key)
{
    std::uint32_t h = 2166136261u;
    for (char16_t c : key) {
        h ^= FoldAscii(c);
        h *= 16777619u;
    }
    return h;
}

bool SameKey(std::u16string_view folded, std::u16string_view key)
{
    if (folded.size() != key.size())
        return false;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (folded[i] != FoldAscii(key[i]))
            return false;
    return true;
}

} // namespace

HeapArray<char16_t> DecodeSysDatText(const std::uint8_t* data, std::size_t size)
{
    if (data == nullptr)
        return {};
    // Only the UTF-16LE BOM switches the decoder; any other content, with or without the UTF-8
    // BOM, is read as UTF-8.
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE)
        return DecodeUtf16Le(data + 2, size - 2);
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
        return DecodeUtf8(data + 3, size - 3);
    return DecodeUtf8(data, size);
}

SysDat SysDat::Parse(const std::uint8_t* data, std::size_t size)
{
    SysDat result;
    const HeapArray<char16_t> decoded = DecodeSysDatText(data, size);
    const std::u16string_view text = decoded.View();
    // A NUL never occurs in a text file; it marks a binary file or an
    // encoding we do not read (UTF-16 without its BOM, for one).
    if (!decoded.Failed() && text.find(u'\0') != std::u16string_view::npos)
        return result;

    std::u16string_view section; // a part of text
    // After a failed decode nothing is parsed, and the check at the end turns the result into the
    // out-of-memory one.
    std::u16string_view rest = decoded.Failed() ? std::u16string_view() : text;
    while (!rest.empty() && !result.outOfMemory_) {
        const std::size_t end = rest.find_first_of(u"\r\n");
        const std::u16string_view line = Trim(Head(rest, end));
        // A CR LF pair ends the line at the CR and leaves an empty line before the LF, which the
        // blank check then skips.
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
            // Example: "[Net] ; x" has close 4 and only a comment after it, so the section becomes
            // "Net"; with other text after the ']' the whole line is skipped and the earlier
            // section stays.
            const std::u16string_view after = Trim(Tail(line, close + 1));
            if (!after.empty() && !IsCommentStart(after.front()))
                continue;
            // close - 1 is the length between the brackets; "[ ]" gives an empty section, so the
            // keys after it are bare names.
            section = Trim(Head(Tail(line, 1), close - 1));
            continue;
        }
        const std::size_t eq = line.find(u'=');
        if (eq == std::u16string_view::npos)
            continue;
        const std::u16string_view name = Trim(Head(line, eq));
        if (name.empty())
            continue;
        std::u16string_view value = Trim(Tail(line, eq + 1));
        // A single quote character on its own is kept; a quoted value keeps any blanks inside the
        // quotes.
        if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
            value = Head(Tail(value, 1), value.size() - 2);
        result.Add(section, name, value);
    }
    // A partly filled result is dropped, so a caller never sees only some of a file's values.
    if (decoded.Failed() || result.outOfMemory_) {
        SysDat empty;
        empty.outOfMemory_ = true;
        return empty;
    }
    return result;
}

void SysDat::Add(std::u16string_view section, std::u16string_view name, std::u16string_view value)
{
    // The folded key is written at the end of text_ first, so Probe can compare it in place before
    // any entry exists.
    const std::size_t start = text_.Size();
    for (char16_t c : section)
        text_.Push(FoldAscii(c));
    if (!section.empty())
        text_.Push(u'.');
    for (char16_t c : name)
        text_.Push(FoldAscii(c));
    // Growing before a new entry would pass half the slots keeps an empty slot for Probe; the
    // first Add, with no slots, makes 16.
    if (text_.Failed() || ((entries_.Size() + 1) * 2 > slots_.Size() && !GrowSlots())) {
        outOfMemory_ = true;
        return;
    }
    const std::u16string_view key(text_.Data() + start, text_.Size() - start);
    const std::size_t slot = Probe(key, HashKey(key));
    if (slots_[slot] != 0) {
        text_.Resize(start); // the first occurrence wins
        return;
    }
    const std::size_t at = text_.Size();
    text_.Append(value.data(), value.size());
    text_.Push(u'\0');
    entries_.Push(Entry{start, key.size(), at});
    if (text_.Failed() || entries_.Failed()) {
        outOfMemory_ = true;
        return;
    }
    // entries_.Size() after the Push is the new index plus one, since 0 marks an empty slot; the
    // slot is filled only once both arrays have grown.
    slots_[slot] = entries_.Size();
}

std::size_t SysDat::Probe(std::u16string_view key, std::size_t hash) const
{
    // slots_ must not be empty here; with at most half the slots used, the walk always reaches an
    // empty one and ends.
    const std::size_t mask = slots_.Size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::size_t s = slots_[i];
        if (s == 0)
            return i;
        const Entry& e = entries_[s - 1];
        if (SameKey(std::u16string_view(text_.Data() + e.key, e.keyLength), key))
            return i;
    }
}

bool SysDat::GrowSlots()
{
    // On failure the old table is left as it was; stored keys are distinct, so rehashing needs no
    // key comparison.
    HeapArray<std::size_t> grown;
    grown.Resize(slots_.Size() < 16 ? 16 : slots_.Size() * 2);
    if (grown.Failed())
        return false;
    const std::size_t mask = grown.Size() - 1;
    for (std::size_t n = 0; n < entries_.Size(); ++n) {
        const Entry& e = entries_[n];
        std::size_t i = HashKey(std::u16string_view(text_.Data() + e.key, e.keyLength)) & mask;
        while (grown[i] != 0)
            i = (i + 1) & mask;
        grown[i] = n + 1;
    }
    slots_ = std::move(grown);
    return true;
}

const char16_t* SysDat::Find(std::u16string_view key) const
{
    if (slots_.Size() == 0)
        return nullptr;
    const std::size_t s = slots_[Probe(key, HashKey(key))];
    // The value sits right after its key and ends at the zero that Add pushed.
    return s == 0 ? nullptr : text_.Data() + entries_[s - 1].value;
}
