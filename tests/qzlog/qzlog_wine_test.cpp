// QZ_Log.dll as a caller meets it: loaded with LoadLibraryW, its five
// functions found by their plain names, Sys.dat files written to a scratch
// folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using InitGlobalConfigFn = int(__stdcall*)(int, int, int, int);
using ConfigFileInitFn = std::uint32_t(__stdcall*)(const wchar_t*);
using ConfigGetStrPtrFn = const wchar_t*(__stdcall*)(std::uint32_t, const wchar_t*);
using ConfigGetStrExFn = int(__stdcall*)(std::uint32_t, const wchar_t*, wchar_t*, int);
using ConfigFileDestroyFn = int(__stdcall*)(std::uint32_t);

// Cast through void (*)(): GCC warns (-Wcast-function-type) on a direct cast from FARPROC.
template <class Fn> Fn Proc(HMODULE dll, const char* name)
{
    // GetProcAddress gives null for a missing export, and the cast keeps it null, which the check
    // in SetUp catches.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(dll, name)));
}

// The build passes the DLL's host path; Wine shows the host's root as Z:.
std::wstring DllPath()
{
    // A host path such as "/tmp/b/QZ_Log.dll" becomes "Z:\tmp\b\QZ_Log.dll"; a path not starting
    // with "/" only has its slashes turned.
    std::string path = QZLOG_DLL_PATH;
    std::wstring out = path.starts_with("/") ? L"Z:" : L"";
    for (char c : path)
        out.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(c));
    return out;
}

std::string Narrow(const std::wstring& s)
{
    std::string out;
    for (wchar_t c : s)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

void WriteBytes(const std::wstring& path, const std::string& bytes)
{
    HANDLE h =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << Narrow(path);
    DWORD written = 0;
    const BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    // The handle is closed before the assertion so a failed write does not leave the file open; a
    // fatal assertion here only leaves this helper, not the test.
    CloseHandle(h);
    ASSERT_TRUE(ok && written == bytes.size()) << Narrow(path);
}

class QZLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        dll_ = LoadLibraryW(DllPath().c_str());
        ASSERT_NE(dll_, nullptr) << Narrow(DllPath()) << " error " << GetLastError();
        init_ = Proc<InitGlobalConfigFn>(dll_, "InitGlobalConfig");
        open_ = Proc<ConfigFileInitFn>(dll_, "ConfigFileInit");
        getPtr_ = Proc<ConfigGetStrPtrFn>(dll_, "ConfigGetStrPtr");
        getEx_ = Proc<ConfigGetStrExFn>(dll_, "ConfigGetStrEx");
        destroy_ = Proc<ConfigFileDestroyFn>(dll_, "ConfigFileDestroy");
        ASSERT_TRUE(init_ && open_ && getPtr_ && getEx_ && destroy_);
        // Every test first runs the global set-up with all zero arguments and requires it to give
        // 0.
        ASSERT_EQ(init_(0, 0, 0, 0), 0);

        // A scratch folder whose name is not ASCII, so the path must travel as UTF-16.
        wchar_t temp[MAX_PATH];
        ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
        // The process id keeps folders of parallel runs apart; the non-ASCII part fails any step
        // that narrows the path to an ANSI string.
        dir_ = std::wstring(temp) + L"qzlog-\u00FC\u6D4B-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        CreateDirectoryW(dir_.c_str(), nullptr);
    }

    void TearDown() override
    {
        // Only files made through Write are recorded, and the folder can be removed only once they
        // are gone.
        for (const std::wstring& f : files_)
            DeleteFileW(f.c_str());
        RemoveDirectoryW(dir_.c_str());
        if (dll_)
            FreeLibrary(dll_);
    }

    std::wstring Write(const wchar_t* name, const std::string& bytes)
    {
        const std::wstring path = dir_ + name;
        WriteBytes(path, bytes);
        // Recorded so TearDown deletes it even when the test stops early.
        files_.push_back(path);
        return path;
    }

    // A value read through ConfigGetStrPtr, or "<null>".
    std::wstring Get(std::uint32_t h, const wchar_t* key)
    {
        const wchar_t* p = getPtr_(h, key);
        // The marker "<null>" keeps a missing value apart from a value that is an empty string.
        return p ? std::wstring(p) : L"<null>";
    }

    HMODULE dll_ = nullptr;
    InitGlobalConfigFn init_ = nullptr;
    ConfigFileInitFn open_ = nullptr;
    ConfigGetStrPtrFn getPtr_ = nullptr;
    ConfigGetStrExFn getEx_ = nullptr;
    ConfigFileDestroyFn destroy_ = nullptr;
    std::wstring dir_;
    std::vector<std::wstring> files_;
};

// Starts with a UTF-8 byte order mark and a comment line; the Name line holds non-ASCII UTF-8
// bytes that the reads expect as UTF-16, and Empty has no value after its equals sign.
const char kSysDat[] = "\xEF\xBB\xBF; test\r\n"
                       "[System]\r\n"
                       "FullName=Zentrevo Media Suite\r\n"
                       "Name=Zentrevo \xC3\xBC\xE6\xB5\x8B\r\n"
                       "Empty=\r\n"
                       "[HTTP]\r\n"
                       "OrderURL=https://www.tervalune.com/support.html\r\n";

TEST_F(QZLog, ReadsValuesByDottedKey)
{
    const std::uint32_t h = open_(Write(L"Sys.dat", kSysDat).c_str());
    ASSERT_NE(h, 0u);
    struct Case {
        const wchar_t* key;
        const wchar_t* expected;
    } cases[] = {
        {L"System.FullName", L"Zentrevo Media Suite"},
        {L"system.fullname", L"Zentrevo Media Suite"},
        {L"System.Name", L"Zentrevo \u00FC\u6D4B"},
        {L"System.Empty", L""},
        {L"HTTP.OrderURL", L"https://www.tervalune.com/support.html"},
        {L"System.Missing", L"<null>"},
        {L"FullName", L"<null>"},
        {L"", L"<null>"},
    };
    // Section and key match in any letter case, a key without its section finds nothing, and an
    // empty key finds nothing.
    for (const auto& c : cases)
        EXPECT_EQ(Get(h, c.key), c.expected) << Narrow(c.key);
    EXPECT_EQ(getPtr_(h, nullptr), nullptr);
    // Destroying a live handle gives 1.
    EXPECT_EQ(destroy_(h), 1);
}

TEST_F(QZLog, FilesThatCannotBeReadOpenEmpty)
{
    std::string tooLarge = "[System]\r\nName=big\r\n";
    // Spaces pad the file to one byte over 1 MiB, so its text is still a valid file apart from its
    // size.
    tooLarge.resize(1024 * 1024 + 1, ' ');
    struct Case {
        const char* name;
        std::wstring path;
    } cases[] = {
        {"missing file", dir_ + L"none.dat"},
        {"missing folder", dir_ + L"none\\Sys.dat"},
        {"a folder", dir_},
        {"empty file", Write(L"empty.dat", "")},
        {"binary file", Write(L"binary.dat", std::string("[System]\r\nName=x\r\n\0\x01\x02", 21))},
        {"UTF-16 without BOM", Write(L"u16.dat", std::string("N\0=\0x\0", 6))},
        {"over 1 MiB", Write(L"big.dat", tooLarge)},
    };
    // Every unreadable file still gives a nonzero handle with no keys, which must be destroyed
    // like any other.
    for (const auto& c : cases) {
        const std::uint32_t h = open_(c.path.c_str());
        EXPECT_NE(h, 0u) << c.name;
        EXPECT_EQ(Get(h, L"System.Name"), L"<null>") << c.name;
        EXPECT_EQ(destroy_(h), 1) << c.name;
    }
    // The limit itself is still read.
    std::string atLimit = tooLarge.substr(0, 1024 * 1024);
    const std::uint32_t big = open_(Write(L"limit.dat", atLimit).c_str());
    EXPECT_EQ(Get(big, L"System.Name"), L"big") << "a file of exactly 1 MiB";
    EXPECT_EQ(destroy_(big), 1);

    // A null file name also gives an empty handle rather than 0.
    const std::uint32_t h = open_(nullptr);
    EXPECT_NE(h, 0u) << "null file name";
    EXPECT_EQ(Get(h, L"System.Name"), L"<null>");
    EXPECT_EQ(destroy_(h), 1);
}

TEST_F(QZLog, ValuePointerSurvivesLaterCalls)
{
    const std::wstring path = Write(L"Sys.dat", kSysDat);
    const std::uint32_t h = open_(path.c_str());
    const wchar_t* full = getPtr_(h, L"System.FullName");
    ASSERT_NE(full, nullptr);

    // Calls that a shared result buffer would overwrite.
    wchar_t buffer[256];
    // Each later call, including a buffer read and a second handle, must leave the first pointer's
    // text intact.
    EXPECT_EQ(Get(h, L"System.Name"), L"Zentrevo \u00FC\u6D4B");
    EXPECT_GT(getEx_(h, L"HTTP.OrderURL", buffer, sizeof buffer), 0);
    const std::uint32_t other = open_(Write(L"Other.dat", "[System]\nFullName=Another suite name\n").c_str());
    EXPECT_EQ(Get(other, L"System.FullName"), L"Another suite name");
    EXPECT_EQ(destroy_(other), 1);

    // The pointer taken before all those calls still holds its value while its handle is open.
    EXPECT_STREQ(full, L"Zentrevo Media Suite");
    EXPECT_EQ(destroy_(h), 1);
}

TEST_F(QZLog, GetStrExNeverWritesBeyondItsSize)
{
    const std::string value300(300, 'v');
    // Four UTF-8 bytes for one character that takes two UTF-16 units, placed at units 253 and 254.
    std::string smile = std::string(253, 's') + "\xF0\x9F\x98\x80"; // U+1F600 at units 253 and 254
    const std::uint32_t h = open_(
        Write(L"Sys.dat", "[S]\nLong=" + value300 + "\nShort=abc\nEmpty=\nSmile=" + smile + "\n").c_str());

    struct Case {
        const char* name;
        std::uint32_t handle;
        const wchar_t* key;
        int size;
        int expectedCount;   // the result
        // Sizes are in bytes: 510 bytes hold 255 units, so 254 characters and a terminator (count
        // 254, 510 bytes); size 7 holds 3 whole units, so 2 characters and a terminator (6 bytes);
        // size 2 holds only the terminator; size 1 holds no whole unit, so nothing is written; for
        // Smile, 254 units would end on the first half of the pair, so the cut falls at 253
        // characters and 508 bytes.
        int expectedWritten; // bytes written from the start, terminator included
    } cases[] = {
        {"long value, 510 bytes", h, L"S.Long", 510, 254, 510},
        {"long value, odd size 7", h, L"S.Long", 7, 2, 6},
        {"long value, 2 bytes", h, L"S.Long", 2, 0, 2},
        {"long value, 1 byte", h, L"S.Long", 1, 0, 0},
        {"long value, 0 bytes", h, L"S.Long", 0, 0, 0},
        {"long value, negative size", h, L"S.Long", -4, 0, 0},
        {"short value", h, L"S.Short", 510, 3, 8},
        {"empty value", h, L"s.empty", 510, 0, 2},
        {"pair not split at the cut", h, L"S.Smile", 510, 253, 508},
        {"missing key", h, L"S.None", 510, 0, 0},
        {"null key", h, nullptr, 510, 0, 0},
        {"unknown handle", h + 1000, L"S.Long", 510, 0, 0},
        {"handle 0", 0, L"S.Long", 510, 0, 0},
    };
    constexpr unsigned char kGuard = 0xAB;
    for (const auto& c : cases) {
        // Every byte starts as the guard value, so the first byte still equal to it marks how far
        // the call wrote; the values here contain no byte of that value.
        std::vector<unsigned char> bytes(600, kGuard);
        const int count = getEx_(c.handle, c.key, reinterpret_cast<wchar_t*>(bytes.data()), c.size);
        EXPECT_EQ(count, c.expectedCount) << c.name;
        std::size_t written = 0;
        while (written < bytes.size() && bytes[written] != kGuard)
            ++written;
        EXPECT_EQ(written, static_cast<std::size_t>(c.expectedWritten)) << c.name;
        // Whenever anything is written, its last two bytes are a zero UTF-16 terminator.
        if (c.expectedWritten >= 2) {
            EXPECT_EQ(bytes[written - 1], 0) << c.name;
            EXPECT_EQ(bytes[written - 2], 0) << c.name;
        }
    }

    wchar_t buffer[256];
    ASSERT_EQ(getEx_(h, L"S.Long", buffer, 510), 254);
    EXPECT_EQ(std::wstring(buffer), std::wstring(254, L'v'));
    // A null buffer gives 0 even with a size that would fit the value.
    EXPECT_EQ(getEx_(h, L"S.Long", nullptr, 510), 0);
    EXPECT_EQ(destroy_(h), 1);
}

TEST_F(QZLog, HandlesAreIndependent)
{
    const std::uint32_t a = open_(Write(L"a.dat", "[System]\nName=Alpha\nOnlyA=1\n").c_str());
    const std::uint32_t b = open_(Write(L"b.dat", "[System]\nName=Beta\n").c_str());
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    // Two opens give two distinct handles with separate contents: a key only in a is not found
    // through b.
    ASSERT_NE(a, b);
    EXPECT_EQ(Get(a, L"System.Name"), L"Alpha");
    EXPECT_EQ(Get(b, L"System.Name"), L"Beta");
    EXPECT_EQ(Get(b, L"System.OnlyA"), L"<null>");

    EXPECT_EQ(destroy_(a), 1);
    // After a is destroyed, reads through it find nothing while b is untouched.
    EXPECT_EQ(Get(a, L"System.Name"), L"<null>");
    EXPECT_EQ(Get(b, L"System.Name"), L"Beta");
    EXPECT_EQ(destroy_(b), 1);
}

TEST_F(QZLog, DestroyIsHarmlessTwiceAndOnUnknownHandles)
{
    const std::wstring path = Write(L"Sys.dat", kSysDat);
    const std::uint32_t first = open_(path.c_str());
    EXPECT_EQ(destroy_(first), 1);
    // A second destroy of the same handle, and handles 0 and 0xFFFFFFFF, give 0 and do nothing.
    EXPECT_EQ(destroy_(first), 0);
    EXPECT_EQ(destroy_(0), 0);
    EXPECT_EQ(destroy_(0xFFFFFFFFu), 0);

    // A closed handle's number does not come back, so a stale destroy cannot
    // close the file opened after it.
    const std::uint32_t second = open_(path.c_str());
    // The new handle differs from the destroyed one, so the stale destroy that follows gives 0 and
    // leaves it readable.
    EXPECT_NE(second, first);
    EXPECT_EQ(destroy_(first), 0);
    EXPECT_EQ(Get(second, L"System.FullName"), L"Zentrevo Media Suite");
    EXPECT_EQ(destroy_(second), 1);
}

} // namespace
