// The runtime's containers and strings, misused or out of memory, raise
// exceptions that the program's default handling shows: with the program's
// replacements of the runtime's helpers linked in, as in Zentrevo.exe.
#include "SysUtils.h"

#include <gtest/gtest.h>

#include <bits/functexcept.h>
#include <cstdint>
#include <functional>
#include <locale>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// What the error box would show for the exception the call raises, with the
// kind of exception it is.
std::string Raised(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::bad_array_new_length& e) {
        return std::string("bad_array_new_length: ") + e.what();
    } catch (const std::bad_alloc& e) {
        return std::string("bad_alloc: ") + e.what();
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return std::string("another exception: ") + e.what();
    }
    return "nothing";
}

struct Case {
    const char* name;
    std::function<void()> call;
    std::string expected;
};

void ExpectRaised(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(Raised(c.call), c.expected) << c.name;
}

// A facet that no locale holds.
struct Unheld : std::locale::facet {
    static std::locale::id id;
};
std::locale::id Unheld::id;

} // namespace

TEST(CompactRuntime, MisusedContainersRaiseTheProgramsExceptionWithTheRuntimesText)
{
    volatile std::size_t huge = SIZE_MAX / 2;
    volatile std::size_t beyond = 5;
    ExpectRaised({
        {"vector larger than it can be", [&] { std::vector<std::uint32_t> v(huge); },
         "cannot create std::vector larger than max_size()"},
        {"string position past its end", [&] { (void)std::string("abc").substr(beyond); },
         "basic_string::substr: __pos (which is 5) > this->size() (which is 3)"},
        {"vector index past its end", [&] { (void)std::vector<int>(2).at(beyond); },
         "vector::_M_range_check: __n (which is 5) >= this->size() (which is 2)"},
        {"locale without the facet", [] { (void)std::use_facet<Unheld>(std::locale::classic()); },
         "std::bad_cast"},
        {"function without a target (the runtime's own helper)", [] { std::function<void()>()(); },
         "another exception: bad_function_call"},
    });
}

TEST(CompactRuntime, FailedCastsRaiseTheRuntimesTexts)
{
    ExpectRaised({
        {"bad cast", [] { std::__throw_bad_cast(); }, "std::bad_cast"},
        {"bad typeid", [] { std::__throw_bad_typeid(); }, "std::bad_typeid"},
        {"bad exception", [] { std::__throw_bad_exception(); }, "std::bad_exception"},
    });
}

TEST(CompactRuntime, MemoryRunningOutRaisesBadAlloc)
{
    // Sizes the allocator refuses before it asks for memory, and one that it
    // asks for and does not get.
    volatile std::size_t refused = SIZE_MAX / sizeof(std::uint32_t);
    volatile std::size_t beyondAddressSpace = SIZE_MAX / 2;
    volatile std::size_t unavailable = SIZE_MAX / 4;
    ExpectRaised({
        {"count above the allocator's largest",
         [&] { (void)std::allocator<std::uint32_t>().allocate(refused); }, "bad_alloc: std::bad_alloc"},
        {"count whose bytes overflow",
         [&] { (void)std::allocator<std::uint32_t>().allocate(beyondAddressSpace); },
         "bad_array_new_length: std::bad_array_new_length"},
        {"memory the system does not have", [&] { std::vector<char> v(unavailable); },
         "bad_alloc: std::bad_alloc"},
    });
}

TEST(CompactRuntime, FormattedTextsPutInOnlyTheConversionsTheyKnow)
{
    const auto format = [](const char* text, auto... args) {
        return [=] { std::__throw_out_of_range_fmt(text, args...); };
    };
    const char* first = "first";
    const char* second = "second";
    ExpectRaised({
        {"text, size and percent sign", format("%s at %zu is 100%%", first, std::size_t{42}),
         "first at 42 is 100%"},
        {"null text", format("[%s]", static_cast<const char*>(nullptr)), "[]"},
        {"percent sign at the end", format("100%"), "100%"},
        // Reading on would give the next conversion the pointer meant for %p.
        {"unknown conversion keeps the rest as it is", format("%s: %p then %s", first, first, second),
         "first: %p then %s"},
    });
}
