// The runtime's containers and strings, misused or out of memory, raise
// exceptions that the program's default handling shows: with the program's
// replacements of the runtime's helpers linked in, as in Zentrevo.exe.
#include "SysUtils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

// What the error box would show for the exception the call raises.
std::string Raised(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::bad_alloc&) {
        return "bad_alloc";
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return std::string("another exception: ") + e.what();
    }
    return "nothing";
}

} // namespace

TEST(CompactRuntime, MisusedContainersRaiseTheRuntimesTextAndMemoryRunsOut)
{
    volatile std::size_t huge = SIZE_MAX / 2;
    volatile std::size_t beyond = 5;
    struct Case {
        const char* name;
        std::function<void()> call;
        std::string expected;
    } cases[] = {
        {"vector larger than it can be", [&] { std::vector<std::uint32_t> v(huge); },
         "cannot create std::vector larger than max_size()"},
        {"string position past its end", [&] { (void)std::string("abc").substr(beyond); },
         "basic_string::substr: __pos (which is 5) > this->size() (which is 3)"},
        {"vector index past its end", [&] { (void)std::vector<int>(2).at(beyond); },
         "vector::_M_range_check: __n (which is 5) >= this->size() (which is 2)"},
        {"function without a target", [] { std::function<void()>()(); },
         "another exception: bad_function_call"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Raised(c.call), c.expected) << c.name;
}
