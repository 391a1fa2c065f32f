/*
 * Tests TRegistry against the live registry, each test in a fresh key under
 * HKEY_CURRENT_USER\Software that TearDown deletes with its whole tree. They cover the defaults of
 * a new object, when OpenKey creates a key and how a failed open leaves the current one, that
 * replacing, closing and destroying all close the handle, and how ReadString turns each value type
 * and size into text or into an ERegistryException. Values are written with the raw helpers from
 * TestSupport, so the exact stored bytes, terminators included, are what is read back.
 */
#include "Registry.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

using namespace testsupport;

namespace {

class RegistryTest : public ::testing::Test {
protected:
    // A unique name per test keeps runs and leftovers from earlier failed runs apart.
    void SetUp() override { base_ = "Software\\" + UniqueName("ZentrevoTest"); }
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, base_.c_str()); }

    std::string base_;
};

// Whether a handle still refers to an open key.
bool KeyHandleOpen(HKEY key)
{
    // RegQueryInfoKeyA only succeeds on a handle that is still open, so its result tells a closed
    // key from an open one; the value count itself is not used.
    DWORD values = 0;
    return RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                            nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

TEST_F(RegistryTest, DefaultsAreFullAccessOnCurrentUserWithNoKey)
{
    TRegistry reg;
    EXPECT_EQ(reg.Access(), static_cast<REGSAM>(0xF003F));
    EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
    EXPECT_EQ(reg.CurrentKey(), nullptr);
    // With no key open, neither call raises: ValueExists gives false and ReadString an empty
    // string.
    EXPECT_FALSE(reg.ValueExists("ExePath"));
    EXPECT_EQ(reg.ReadString("ExePath"), "");
}

TEST_F(RegistryTest, OpenKeyCreatesOnlyWhenAsked)
{
    TRegistry reg;
    std::string path = base_ + "\\Missing";
    // Without permission to create, a missing key fails, leaves no current key and is not made as
    // a side effect.
    EXPECT_FALSE(reg.OpenKey(path, false));
    EXPECT_EQ(reg.CurrentKey(), nullptr);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, path));

    ASSERT_TRUE(reg.OpenKey(path, true));
    EXPECT_NE(reg.CurrentKey(), nullptr);
    EXPECT_EQ(ValueCount(HKEY_CURRENT_USER, path), 0) << "a created key has no values";
}

TEST_F(RegistryTest, OpenKeyOpensAnExistingKeyWithItsValues)
{
    SetValue(HKEY_CURRENT_USER, base_, "ExePath", REG_SZ, std::string("C:\\x.exe", 9));
    for (bool canCreate : {false, true}) {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(base_, canCreate)) << "canCreate=" << canCreate;
        EXPECT_EQ(reg.ReadString("ExePath"), "C:\\x.exe") << "canCreate=" << canCreate;
    }
    // One value after both opens shows that opening with canCreate true neither recreated the key
    // nor added values.
    EXPECT_EQ(ValueCount(HKEY_CURRENT_USER, base_), 1);
}

TEST_F(RegistryTest, RootKeyIsWhereOpenKeyStarts)
{
    // A path of its own rather than base_, since TearDown only cleans HKEY_CURRENT_USER; the block
    // below destroys reg, closing its key, before the checks.
    std::string path = "Software\\" + UniqueName("ZentrevoTest");
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(path, true));
    }
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, path));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, path));
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, path.c_str()), ERROR_SUCCESS);
}

TEST_F(RegistryTest, EveryWayOutClosesTheKey)
{
    // The two-byte data is the letter and its terminating zero, as a string value is normally
    // stored.
    SetValue(HKEY_CURRENT_USER, base_ + "\\A", "v", REG_SZ, std::string("a", 2));
    SetValue(HKEY_CURRENT_USER, base_ + "\\B", "v", REG_SZ, std::string("b", 2));

    HKEY first = nullptr;
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(base_ + "\\A", false));
        first = reg.CurrentKey();

        // A failed open leaves the current key as it was.
        EXPECT_FALSE(reg.OpenKey(base_ + "\\Missing", false));
        EXPECT_EQ(reg.CurrentKey(), first);
        EXPECT_EQ(reg.ReadString("v"), "a");

        // A second key replaces the first, which is closed.
        ASSERT_TRUE(reg.OpenKey(base_ + "\\B", false));
        EXPECT_NE(reg.CurrentKey(), first);
        EXPECT_FALSE(KeyHandleOpen(first)) << "the earlier key is closed";
        EXPECT_EQ(reg.ReadString("v"), "b");

        reg.CloseKey();
        EXPECT_EQ(reg.CurrentKey(), nullptr);
        EXPECT_FALSE(reg.ValueExists("v"));

        ASSERT_TRUE(reg.OpenKey(base_ + "\\A", false));
        first = reg.CurrentKey();
    }
    EXPECT_FALSE(KeyHandleOpen(first)) << "the destructor closes the key";
}

struct ValueCase {
    const char* label;
    DWORD type;
    std::string data; // exact bytes stored
};

// Sizes include each value's terminators, so the REG_MULTI_SZ entry ends with two zeros; the last
// two entries store no data at all, and ValueExists must still find them.
const ValueCase kValueTypes[] = {
    {"REG_SZ", REG_SZ, std::string("C:\\a.exe", 9)},
    {"REG_EXPAND_SZ", REG_EXPAND_SZ, std::string("%ProgramFiles%\\x", 17)},
    {"REG_MULTI_SZ", REG_MULTI_SZ, std::string("a\0b\0\0", 5)},
    {"REG_DWORD", REG_DWORD, std::string("\1\0\0\0", 4)},
    {"REG_QWORD", REG_QWORD, std::string(8, '\1')},
    {"REG_BINARY", REG_BINARY, std::string("\xFF\0\x01", 3)},
    {"REG_NONE", REG_NONE, std::string()},
    {"REG_SZ, no data", REG_SZ, std::string()},
};

TEST_F(RegistryTest, ValueExistsForEveryTypeAndNotForAMissingValue)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(base_, true));
    for (const auto& c : kValueTypes) {
        SetValue(HKEY_CURRENT_USER, base_, "ExePath", c.type, c.data);
        EXPECT_TRUE(reg.ValueExists("ExePath")) << c.label;
    }
    EXPECT_FALSE(reg.ValueExists("Missing"));
}

struct ReadCase {
    const char* label;
    // When empty, the case writes nothing, so the name is read from a key without it.
    std::optional<DWORD> type; // no value at all when empty
    std::string data;
    std::string name;
    // Only one of the two applies to a case: an empty error means the read must succeed with this
    // text.
    std::string text;  // expected result ...
    std::string error; // ... or the exact ERegistryException message
};

TEST_F(RegistryTest, ReadStringGivesTheTextOrTheExactError)
{
    // The "abc" case stores three bytes with no zero, and "ab\0cd" is cut at its first zero; a
    // zero-size value reads as empty even when its type would otherwise be refused.
    const ReadCase cases[] = {
        {"plain string", REG_SZ, std::string("C:\\Tools\\a b.exe", 17), "ExePath", "C:\\Tools\\a b.exe", ""},
        {"expandable, left unexpanded", REG_EXPAND_SZ, std::string("%ProgramFiles%\\x", 17), "ExePath",
         "%ProgramFiles%\\x", ""},
        {"no terminating zero", REG_SZ, std::string("abc"), "ExePath", "abc", ""},
        {"stops at the first zero", REG_SZ, std::string("ab\0cd", 6), "ExePath", "ab", ""},
        {"only the closing zero", REG_SZ, std::string(1, '\0'), "ExePath", "", ""},
        {"zero-size string", REG_SZ, std::string(), "ExePath", "", ""},
        {"zero-size dword is empty before any type check", REG_DWORD, std::string(), "ExePath", "", ""},
        {"missing value", std::nullopt, "", "ExePath", "", ""},
        {"dword", REG_DWORD, std::string("\1\0\0\0", 4), "ExePath", "", "Invalid data type for 'ExePath'"},
        {"binary", REG_BINARY, std::string("C:\\a\0", 5), "ExePath", "", "Invalid data type for 'ExePath'"},
        {"multi-string", REG_MULTI_SZ, std::string("a\0\0", 3), "ExePath", "",
         "Invalid data type for 'ExePath'"},
        {"name goes into the message", REG_QWORD, std::string(8, '\0'), "Other Name", "",
         "Invalid data type for 'Other Name'"},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty key so a value from the case before cannot be read.
        RegDeleteTreeA(HKEY_CURRENT_USER, base_.c_str());
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(base_, true)) << c.label;
        if (c.type)
            SetValue(HKEY_CURRENT_USER, base_, c.name, *c.type, c.data);
        if (c.error.empty()) {
            try {
                EXPECT_EQ(reg.ReadString(c.name), c.text) << c.label;
            } catch (const Exception& e) {
                // A success case fails if anything is raised, and the message says what.
                ADD_FAILURE() << c.label << ": raised " << e.Message();
            }
        } else {
            try {
                reg.ReadString(c.name);
                ADD_FAILURE() << c.label << ": nothing raised";
            } catch (const ERegistryException& e) {
                EXPECT_EQ(e.Message(), c.error) << c.label;
            }
        }
    }
}

} // namespace
