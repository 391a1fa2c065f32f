/*
 * Checks the configuration reader from raw bytes to looked-up values: parsing into SysDat, finding
 * "Section.Name" keys, decoding UTF-8 and UTF-16LE text, HeapArray's handling of refused growth,
 * and the default file that ships with the program. Most tests build a SysDat through ParseText,
 * call Find, and compare the result against the expected value after passing both through Show, so
 * a failure prints readable text. Table-driven tests attach each case's name to its failure
 * message.
 */
#include "SysDat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// The string_view carries its own length, so a case's bytes can include NULs and non-ASCII bytes;
// they are handed to the parser as unsigned bytes without being copied first.
SysDat ParseText(std::string_view bytes)
{
    return SysDat::Parse(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// A value as readable ASCII for failure messages; non-ASCII units as \uXXXX.
std::string Show(const std::u16string* value)
{
    // An absent value prints as <missing> and a present one is wrapped in quotes, so a missing key
    // and an empty value ("") never compare equal.
    if (value == nullptr)
        return "<missing>";
    std::string out = "\"";
    for (char16_t c : *value) {
        // Only printable ASCII from 0x20 to 0x7E is copied as is. Each other code unit is escaped,
        // so a character above U+FFFF shows up as two escapes, one for each surrogate half.
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            char buf[8];
            // The escape is six characters plus the terminator, and a char16_t never needs more
            // than four hex digits, so the 8-byte buffer always holds it.
            std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out + "\"";
}

// The reader's values are zero-terminated.
std::string Show(const char16_t* value)
{
    if (value == nullptr)
        return Show(static_cast<const std::u16string*>(nullptr));
    // Copies the value up to its first zero code unit, then uses the u16string overload, so both
    // kinds of value print the same way.
    const std::u16string text(value);
    return Show(&text);
}

std::string Show(const std::optional<std::u16string>& value)
{
    return value ? Show(&*value) : Show(static_cast<const std::u16string*>(nullptr));
}

std::u16string Ascii(std::string_view s)
{
    // Turns each byte into one code unit. It is meant for ASCII key and value texts.
    return std::u16string(s.begin(), s.end());
}

// Lets a table row read as "expected to be absent" instead of a bare nullopt.
constexpr std::nullopt_t kMissing = std::nullopt;

} // namespace

TEST(SysDat, LookupRules)
{
    struct Case {
        const char* name;
        std::string_view text;
        const char16_t* key;
        std::optional<std::u16string> expected;
    } cases[] = {
        {"section and name ignore ASCII case", "[SYSTEM]\nfullNAME=Zen", u"System.FullName", u"Zen"},
        {"lookup key ignores ASCII case", "[System]\nName=Zen", u"sYsTeM.nAmE", u"Zen"},
        {"non-ASCII letters are not folded", "[\xC3\x84]\nx=1", u"\u00E4.x", kMissing},
        {"non-ASCII section matches itself", "[\xC3\x84]\nx=1", u"\u00C4.X", u"1"},
        {"';' comment line", "[S]\n;N=1\nN=2", u"S.N", u"2"},
        {"'#' comment line", "[S]\n#N=1\nN=2", u"S.N", u"2"},
        {"indented comment line", "[S]\n \t; N=1\nN=2", u"S.N", u"2"},
        {"comment text is no key", "[S]\n;N=1", u"S.;N", kMissing},
        {"value keeps ';' and '#'", "[HTTP]\nU=https://a.example/x;y#z ; not a comment", u"HTTP.U",
         u"https://a.example/x;y#z ; not a comment"},
        {"blanks trimmed around name and value", " [ S ] \n \t Na me \t=\t va lue \t\r\n", u"S.Na me",
         u"va lue"},
        {"quoted value keeps its blanks", "[S]\nN = \"  padded\t \" ", u"S.N", u"  padded\t "},
        {"empty quotes", "[S]\nN=\"\"", u"S.N", u""},
        {"single quote char is kept", "[S]\nN=\"", u"S.N", u"\""},
        {"only the outer quotes go", "[S]\nN=\"a\"b\"", u"S.N", u"a\"b"},
        {"half-quoted value is kept", "[S]\nN=\"a b", u"S.N", u"\"a b"},
        {"single quotes are no quotes", "[S]\nN='a'", u"S.N", u"'a'"},
        {"value holds '='", "[S]\nN=a=b", u"S.N", u"a=b"},
        {"first occurrence wins", "[S]\nN=1\nn=2\n[s]\nN=3", u"S.N", u"1"},
        // The ninth key grows the lookup table to 32 slots, where k7 and k27
        // share slot 30, so k27 lies in the last slot.
        {"key in the last slot of a grown table",
         "[S]\nk7=1\nk27=2\nk0=3\nk1=4\nk2=5\nk3=6\nk4=7\nk5=8\nextra=9", u"S.k27", u"2"},
        {"repeated section adds keys", "[S]\nA=1\n[T]\nA=2\n[S]\nB=3", u"S.B", u"3"},
        {"empty value is present", "[S]\nE=\nF=x", u"S.E", u""},
        {"missing key", "[S]\nE=", u"S.F", kMissing},
        {"key before any section is the bare name", "N=1\n[S]\nM=2", u"N", u"1"},
        {"bare name with a dot does not reach it", "N=1\n[S]\nM=2", u".N", kMissing},
        {"bare name is not in the next section", "N=1\n[S]\nM=2", u"S.N", kMissing},
        {"section name with a dot", "[A.B]\nC=1", u"A.B.C", u"1"},
        {"header with a comment after it", "[S] ; the suite\nN=1", u"S.N", u"1"},
        {"header with text after it is skipped", "[S]\nA=0\n[T] x\nN=1", u"S.N", u"1"},
        {"unclosed header is skipped", "[S]\n[T\nN=1", u"S.N", u"1"},
        {"lines without '=' are skipped", "[S]\njust words\nN=1", u"S.N", u"1"},
        {"line with no name is skipped", "[S]\n = v\nN=1", u"S.", kMissing},
        {"CR line ends", "[S]\rA=1\rB=2\r", u"S.B", u"2"},
        {"CR LF line ends", "[S]\r\nA=1\r\nB=2\r\n", u"S.B", u"2"},
        {"no line end at the end", "[S]\nB=2", u"S.B", u"2"},
        {"UTF-8 value",
         "[S]\nN=Gr\xC3\xBC\xC3\x9F"
         "e \xE6\xB5\x8B \xF0\x9F\x98\x80",
         u"S.N", u"Gr\u00FC\u00DFe \u6D4B \U0001F600"},
        {"UTF-8 BOM is not part of the first line", "\xEF\xBB\xBF[S]\nN=1", u"S.N", u"1"},
        {"a NUL makes the file no text", std::string_view("[S]\nN=1\n\0", 9), u"S.N", kMissing},
        {"empty file", "", u"S.N", kMissing},
    };
    // Every case parses its own text from scratch, so no state carries over from one case to the
    // next.
    for (const auto& c : cases) {
        const SysDat dat = ParseText(c.text);
        EXPECT_EQ(Show(dat.Find(c.key)), Show(c.expected)) << c.name;
    }
}

TEST(SysDat, Utf16LittleEndianWithBom)
{
    // "[S]\r\nN=a😀ü\r\n" in UTF-16LE after the BOM FF FE.
    std::string bytes = "\xFF\xFE";
    // Writes each code unit low byte first. The emoji is a surrogate pair, so it adds two units,
    // which is four bytes.
    for (char16_t c : std::u16string(u"[S]\r\nN=a\U0001F600\u00FC\r\n")) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    // The lowercase key checks that case folding also works on text decoded from UTF-16.
    EXPECT_EQ(Show(ParseText(bytes).Find(u"s.n")), Show(std::u16string(u"a\U0001F600\u00FC")));

    // The same text without its BOM holds NULs and reads as no configuration.
    EXPECT_EQ(ParseText(bytes.substr(2)).Count(), 0u);
}

TEST(SysDat, DecodingReplacesWhatIsNotText)
{
    struct Case {
        const char* name;
        std::string_view bytes;
        std::u16string expected;
    } cases[] = {
        {"stray continuation byte", "a\x80z", u"a\uFFFDz"},
        {"invalid lead bytes", "\xC0\xC1\xF5\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"overlong three-byte form", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"truncated sequence is one replacement", "a\xF0\x9F\x98z", u"a\uFFFDz"},
        {"truncated at the end", "a\xE2\x82", u"a\uFFFD"},
        {"largest character", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"UTF-8 BOM removed", "\xEF\xBB\xBFx", u"x"},
        {"UTF-16LE unpaired high surrogate", std::string_view("\xFF\xFE\x00\xD8x\x00", 6), u"\uFFFDx"},
        {"UTF-16LE lone low surrogate", std::string_view("\xFF\xFE\x00\xDC", 4), u"\uFFFD"},
        {"UTF-16LE odd last byte", std::string_view("\xFF\xFEx\x00y", 5), u"x\uFFFD"},
        {"UTF-16BE is not read as such", std::string_view("\xFE\xFF\x00x", 4),
         std::u16string(u"\uFFFD\uFFFD\0x", 4)},
    };
    for (const auto& c : cases) {
        // Calls the decoder directly, without parsing, so the expected string is the whole decoded
        // text, including any NUL.
        const HeapArray<char16_t> decoded =
            DecodeSysDatText(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
        // A failed decode stops this test before its view is read.
        ASSERT_FALSE(decoded.Failed()) << c.name;
        const std::u16string got(decoded.View());
        EXPECT_EQ(Show(&got), Show(&c.expected)) << c.name;
    }
}

TEST(SysDat, InvalidTextStillGivesTheValidKeys)
{
    // Per the decoding cases, the lone \xC3 before '[' becomes one replacement character. That
    // line then does not start with '[' and has no '=', so it is skipped, and the [U] header on
    // the next line still opens U.
    const SysDat dat = ParseText("[S]\nA=x\xFFy\n\xC3[T]\n[U]\nB=\xE2\x82\n");
    EXPECT_EQ(Show(dat.Find(u"S.A")), Show(std::u16string(u"x\uFFFDy")));
    EXPECT_EQ(Show(dat.Find(u"U.B")), Show(std::u16string(u"\uFFFD")));
}

TEST(SysDat, ManyKeysKeepTheirFirstValues)
{
    // Enough keys to regrow the lookup table several times; each key comes
    // again later with another value and in other letter case.
    constexpr int kKeys = 3000;
    std::string text = "[S]\n";
    // The second loop repeats every key in uppercase with the value "later". Each key should keep
    // its v<i> value only if the first occurrence wins under case-insensitive lookup.
    for (int i = 0; i < kKeys; ++i)
        text += "Key" + std::to_string(i) + "=v" + std::to_string(i) + "\n";
    for (int i = 0; i < kKeys; ++i)
        text += "KEY" + std::to_string(i) + "=later\n";
    const SysDat dat = ParseText(text);
    EXPECT_FALSE(dat.OutOfMemory());
    // The count stays at 3000, so repeats that differ only in letter case do not add entries.
    EXPECT_EQ(dat.Count(), static_cast<std::size_t>(kKeys));
    for (int i = 0; i < kKeys; ++i)
        ASSERT_EQ(Show(dat.Find(Ascii("s.key" + std::to_string(i)))), Show(Ascii("v" + std::to_string(i))))
            << i;
    // Key3000 was never written, and "s.key" is only a prefix of real keys, so both must be
    // absent. Lookup matches whole keys only.
    EXPECT_EQ(dat.Find(Ascii("s.key" + std::to_string(kKeys))), nullptr);
    EXPECT_EQ(dat.Find(u"s.key"), nullptr);
}

TEST(HeapArray, RefusedGrowthIsRememberedAndLaterChangesAreIgnored)
{
    HeapArray<char16_t> a;
    a.Append(u"ab", 2);
    // Reserve reports the refusal and marks the array as failed.
    EXPECT_FALSE(a.Reserve(SIZE_MAX)); // more bytes than the address space
    EXPECT_TRUE(a.Failed());
    // Once an array has failed, Push and Append leave it unchanged, so it still holds "ab".
    a.Push(u'c');
    a.Append(u"de", 2);
    EXPECT_EQ(a.View(), u"ab");

    HeapArray<std::size_t> b;
    b.Resize(SIZE_MAX / 2); // the byte count overflows
    EXPECT_TRUE(b.Failed());
    // A refused Resize leaves the size at zero.
    EXPECT_EQ(b.Size(), 0u);

    // A moved-from array is empty and usable again.
    HeapArray<char16_t> c = std::move(a);
    EXPECT_TRUE(c.Failed());
    EXPECT_FALSE(a.Failed());
    a.Push(u'x');
    EXPECT_EQ(a.View(), u"x");
}

TEST(SysDat, NullInputIsAnEmptyConfiguration)
{
    EXPECT_EQ(SysDat::Parse(nullptr, 0).Count(), 0u);
    // A null pointer gives an empty configuration even when the length is not zero.
    EXPECT_EQ(SysDat::Parse(nullptr, 12).Count(), 0u);
}

TEST(SysDat, DefaultFileHasEveryKeyTheLauncherReads)
{
    // ZEN_SOURCE_DIR must point to the source tree; without it this test fails instead of being
    // skipped.
    const char* root = std::getenv("ZEN_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    const std::string path = std::string(root) + "/skin/Sys.dat";
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr) << path;
    std::string bytes;
    char buf[4096];
    // Reads in 4096-byte chunks until fread returns 0, which ends the loop on end of file or on a
    // read error.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        bytes.append(buf, n);
    std::fclose(f);
    // The default file must be saved without a UTF-8 BOM.
    ASSERT_FALSE(bytes.starts_with("\xEF\xBB\xBF")) << "saved without a BOM";

    const SysDat dat = ParseText(bytes);
    const char* keys[] = {
        "System.FullName",
        "System.Name",
        "System.DVDID",
        "System.DVDName",
        "System.DVDExeName",
        "System.VideoID",
        "System.VideoName",
        "System.VideoExeName",
        "System.DVDCreaterID",
        "System.DVDCreaterName",
        "System.DVDCreaterExeName",
        "System.AudioID",
        "System.AudioName",
        "System.AudioExeName",
        "HTTP.HomePageURL",
        "HTTP.OrderURL",
    };
    for (const char* key : keys) {
        const char16_t* value = dat.Find(Ascii(key));
        // This assertion guarantees that each later Find on these keys returns non-null, so
        // building a u16string_view from the result is sound.
        ASSERT_NE(value, nullptr) << key;
        EXPECT_FALSE(std::u16string_view(value).empty()) << key;
    }
    // A later start finds the running one by the full name, which must differ
    // from the title the application has before it is set.
    EXPECT_NE(std::u16string_view(dat.Find(u"System.FullName")), u"Zentrevo");
    EXPECT_EQ(std::u16string_view(dat.Find(u"System.Name")), u"Zentrevo");
    // The ".exe" suffix is compared with its exact letter case.
    for (const char* exe :
         {"System.DVDExeName", "System.VideoExeName", "System.DVDCreaterExeName", "System.AudioExeName"})
        EXPECT_TRUE(std::u16string_view(dat.Find(Ascii(exe))).ends_with(u".exe")) << exe;
    EXPECT_EQ(std::u16string_view(dat.Find(u"HTTP.HomePageURL")), u"https://www.tervalune.com/");
    EXPECT_EQ(std::u16string_view(dat.Find(u"HTTP.OrderURL")), u"https://www.tervalune.com/support.html");
}
