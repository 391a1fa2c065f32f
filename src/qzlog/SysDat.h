// The Sys.dat reader: an INI text turned into values looked up by dotted key
// ("System.Name" is name "Name" in section "[System]"). Platform-neutral, so
// the host build can run it under sanitizers and the fuzzer.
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

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

class SysDat {
public:
    // Parses the whole content of a file; never fails.
    static SysDat Parse(const std::uint8_t* data, std::size_t size);

    // The value of a dotted key, or null when the file has none. The pointer
    // stays valid as long as this object.
    const std::u16string* Find(std::u16string_view key) const;

    std::size_t Count() const { return values_.size(); }

private:
    void Add(std::u16string_view section, std::u16string_view name, std::u16string_view value);

    // Keyed by the dotted key with ASCII letters folded to lower case.
    std::unordered_map<std::u16string, std::u16string> values_;
};

// The file's bytes as UTF-16, after the encoding rules above (BOM removed).
std::u16string DecodeSysDatText(const std::uint8_t* data, std::size_t size);
