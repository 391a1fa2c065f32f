// The Sys.dat reader: an INI text turned into values looked up by dotted key
// ("System.Name" is name "Name" in section "[System]"). Platform-neutral, so
// the host build can run it under sanitizers and the fuzzer. It keeps its
// texts in HeapArray and never throws, so QZ_Log.dll needs no C++ runtime.
//
// The rules:
// - Text: UTF-8 with or without a BOM, or UTF-16LE with a BOM. Invalid UTF-8
//   and unpaired surrogates become U+FFFD; a text that holds a NUL character
//   is not a Sys.dat at all and reads as empty.
// - Lines end at CR, LF or CR LF. Blank lines and lines whose first non-blank
//   character is ';' or '#' are comments.
// - "[Section]" starts a section; after the ']' only blanks or a comment may
//   follow. Lines before the first section have no section: their key is the
//   bare name.
// - "Name=Value": spaces and tabs around name and value are trimmed; a value
//   wholly in double quotes keeps exactly what is between them. Values carry
//   no comments, since web addresses may hold ';' and '#'.
// - Section and name compare without regard to ASCII case. The first
//   occurrence of a key wins. Lines that fit none of the above are skipped.
#pragma once

#include "HeapArray.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

class SysDat {
public:
    // Parses the whole content of a file. Fails only when memory runs out:
    // the result then holds no values and OutOfMemory() is true.
    static SysDat Parse(const std::uint8_t* data, std::size_t size);

    // The value of a dotted key, zero-terminated, or null when the file has
    // none. A value never holds a NUL (a text with one reads as empty), so the
    // terminator ends it. The pointer stays valid as long as this object.
    const char16_t* Find(std::u16string_view key) const;

    std::size_t Count() const { return entries_.Size(); }
    bool OutOfMemory() const { return outOfMemory_; }

private:
    // Offsets into text_, which holds each key (ASCII letters folded to lower
    // case) followed by its value and a zero.
    struct Entry {
        std::size_t key;
        std::size_t keyLength;
        std::size_t value;
    };

    void Add(std::u16string_view section, std::u16string_view name, std::u16string_view value);
    // The slot that holds the key, or the empty slot where it would go.
    std::size_t Probe(std::u16string_view key, std::size_t hash) const;
    bool GrowSlots();

    HeapArray<char16_t> text_;
    HeapArray<Entry> entries_;
    // Open addressing over the entries: 0 is empty, otherwise entry index + 1.
    // The size is zero or a power of two, at most half full.
    HeapArray<std::size_t> slots_;
    bool outOfMemory_ = false;
};

// The file's bytes as UTF-16, after the encoding rules above (BOM removed).
// Failed() when memory ran out.
HeapArray<char16_t> DecodeSysDatText(const std::uint8_t* data, std::size_t size);
