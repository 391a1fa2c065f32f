/*
 * Checks OpenWebPage by handing it two recording callbacks in place of the configuration read and
 * the shell launch. FakeGetStrEx logs each read and copies g_units into the caller's buffer.
 * RecordingShell logs each launch and returns g_shellResult. Both logs and both outputs are
 * globals shared by every test, so Reset must run before each scenario. The tests require one read
 * of size 510 into a zeroed buffer and one "open" launch with SW_SHOW and null parameters and
 * directory. Whenever the first unit read is NUL, the launch must use the built-in address.
 */
#include "WebPages.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <cstring>
#include <optional>
#include <vector>

namespace {

// --- Stand-in configuration library: writes the given units, or nothing.

struct GetStrExCall {
    std::uint32_t handle;
    std::wstring key;
    int size;
    // True when the first 512 bytes of the buffer were all zero on entry, before anything was
    // copied in.
    bool bufferZeroed;
};
std::vector<GetStrExCall> g_getCalls;
std::optional<std::wstring> g_units; // raw units written from the buffer's start

int __stdcall FakeGetStrEx(std::uint32_t handle, const wchar_t* key, wchar_t* buffer, int size)
{
    // 512 bytes is 256 two-byte wide units on Windows, so the caller's buffer must be at least
    // that large; the "whole buffer, no NUL" case also copies 256 units.
    static const unsigned char zeros[512] = {};
    // The zero check runs before the copy, so it records the buffer exactly as OpenWebPage handed
    // it over.
    g_getCalls.push_back({handle, key, size, std::memcmp(buffer, zeros, 512) == 0});
    if (g_units)
        std::memcpy(buffer, g_units->data(), g_units->size() * sizeof(wchar_t));
    // Every read reports 0, so the tests judge OpenWebPage only by what it does with the buffer
    // contents.
    return 0;
}

// --- Recording shell.

struct ShellCall {
    HWND owner;
    std::wstring verb, file;
    bool paramsNull, dirNull;
    INT show;
};
std::vector<ShellCall> g_shellCalls;
// ShellExecuteW treats any value above 32 as success, and Reset's default of 42 keeps the shell
// succeeding unless a case asks otherwise.
HINSTANCE g_shellResult = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));

HINSTANCE WINAPI RecordingShell(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR params, LPCWSTR dir, INT show)
{
    // Only the nullness of params and dir is kept, because the tests require both to be null.
    g_shellCalls.push_back({owner, verb, file, params == nullptr, dir == nullptr, show});
    return g_shellResult;
}

const HWND kOwner = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x10010));
const std::uint32_t kHandle = 0xC0FFEE;

// Clears both logs, sets what the next reads write and what the shell returns; INT_PTR lets error
// codes such as SE_ERR_NOASSOC be passed in.
void Reset(std::optional<std::wstring> units, INT_PTR shellResult = 42)
{
    g_getCalls.clear();
    g_shellCalls.clear();
    g_units = std::move(units);
    g_shellResult = reinterpret_cast<HINSTANCE>(shellResult);
}

TEST(WebPages, KeysAndBuiltInAddresses)
{
    EXPECT_STREQ(kHomePageKey, L"HTTP.HomePageURL");
    EXPECT_STREQ(kOrderPageKey, L"HTTP.OrderURL");
    EXPECT_STREQ(kHomePageAddress, ZEN_EXPECTED_HOME_URL);
    EXPECT_STREQ(kOrderPageAddress, ZEN_EXPECTED_ORDER_URL);
}

TEST(WebPages, OpensTheConfiguredAddressUnchangedOrTheBuiltInOne)
{
    // 256 non-NUL units with no terminator written; the case expects all 256 to reach the shell
    // unchanged.
    const std::wstring full(256, L'w');
    struct {
        const char* label;
        const wchar_t* key;
        const wchar_t* builtIn;
        std::optional<std::wstring> written;
        std::wstring want;
    } cases[] = {
        {"missing key (nothing written)", kHomePageKey, kHomePageAddress, std::nullopt, kHomePageAddress},
        {"empty value", kOrderPageKey, kOrderPageAddress, std::wstring(1, L'\0'), kOrderPageAddress},
        {"first unit decides", kHomePageKey, kHomePageAddress, std::wstring(L"\0https://x.test/", 16),
         kHomePageAddress},
        {"plain address", kOrderPageKey, kOrderPageAddress, std::wstring(L"https://shop.test/buy\0", 22),
         L"https://shop.test/buy"},
        {"spaces kept", kHomePageKey, kHomePageAddress, std::wstring(L"  https://a.test/ \0", 19),
         L"  https://a.test/ "},
        {"outside the ANSI code page", kHomePageKey, kHomePageAddress,
         std::wstring(L"https://example.test/\u4E2D\u6587\0", 24), L"https://example.test/\u4E2D\u6587"},
        {"local program path", kOrderPageKey, kOrderPageAddress,
         std::wstring(L"C:\\Windows\\notepad.exe\0", 23), L"C:\\Windows\\notepad.exe"},
        {"text after the first NUL ignored", kHomePageKey, kHomePageAddress, std::wstring(L"ab\0cd\0", 6),
         L"ab"},
        {"whole buffer, no NUL", kHomePageKey, kHomePageAddress, full, full},
    };
    for (const auto& c : cases) {
        Reset(c.written);
        OpenWebPage(kOwner, kHandle, FakeGetStrEx, c.key, c.builtIn, RecordingShell);

        ASSERT_EQ(g_getCalls.size(), 1u) << c.label;
        EXPECT_EQ(g_getCalls[0].handle, kHandle) << c.label;
        EXPECT_EQ(g_getCalls[0].key, c.key) << c.label;
        EXPECT_EQ(g_getCalls[0].size, 510) << c.label;
        EXPECT_TRUE(g_getCalls[0].bufferZeroed) << c.label;

        ASSERT_EQ(g_shellCalls.size(), 1u) << c.label;
        const ShellCall& s = g_shellCalls[0];
        EXPECT_EQ(s.owner, kOwner) << c.label;
        EXPECT_EQ(s.verb, L"open") << c.label;
        EXPECT_EQ(s.file, c.want) << c.label;
        EXPECT_EQ(s.file.size(), c.want.size()) << c.label;
        EXPECT_TRUE(s.paramsNull && s.dirNull) << c.label;
        EXPECT_EQ(s.show, SW_SHOW) << c.label;
    }
}

TEST(WebPages, TheBufferIsZeroedAfreshForEveryCall)
{
    // A long value first, then a call that writes nothing: no leftovers.
    Reset(std::wstring(L"https://long.test/a/b/c\0", 24));
    OpenWebPage(kOwner, kHandle, FakeGetStrEx, kHomePageKey, kHomePageAddress, RecordingShell);
    // With g_units empty the second read writes nothing, so any text left in the buffer from the
    // first call would show up in the launch.
    g_units.reset();
    OpenWebPage(kOwner, kHandle, FakeGetStrEx, kHomePageKey, kHomePageAddress, RecordingShell);
    ASSERT_EQ(g_shellCalls.size(), 2u);
    EXPECT_EQ(g_shellCalls[1].file, kHomePageAddress);
    EXPECT_TRUE(g_getCalls[1].bufferZeroed);
}

TEST(WebPages, AFailingShellRaisesNothingAndTheNextCallTriesAgain)
{
    // SE_ERR_NOASSOC is not above 32, so the shell reports failure on both calls; each call must
    // still reach the shell, giving two logged launches.
    Reset(std::nullopt, SE_ERR_NOASSOC);
    EXPECT_NO_THROW(
        OpenWebPage(kOwner, kHandle, FakeGetStrEx, kOrderPageKey, kOrderPageAddress, RecordingShell));
    EXPECT_NO_THROW(
        OpenWebPage(kOwner, kHandle, FakeGetStrEx, kOrderPageKey, kOrderPageAddress, RecordingShell));
    EXPECT_EQ(g_shellCalls.size(), 2u);
}

} // namespace
