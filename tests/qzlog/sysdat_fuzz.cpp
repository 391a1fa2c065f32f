// Feeds arbitrary bytes to the Sys.dat reader and looks up keys built from
// the same bytes, so the fuzzer can steer both the file and the lookups.
#include "SysDat.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const SysDat dat = SysDat::Parse(data, size);
    static const char16_t* const keys[] = {u"System.Name", u"System.FullName", u"HTTP.OrderURL", u"Name",
                                           u""};
    for (const char16_t* key : keys)
        if (const char16_t* value = dat.Find(key))
            (void)std::u16string_view(value).size(); // reads up to the terminator
    // The first line, taken as a key.
    std::u16string key;
    for (std::size_t i = 0; i < size && i < 64 && data[i] != '\n'; ++i)
        key.push_back(data[i]);
    (void)dat.Find(key);
    return 0;
}
