/*
 * Tests StartTool, which looks up a tool's identifier, folder and executable name through a
 * supplied string function, opens or creates the tool's key under HKEY_LOCAL_MACHINE, and starts
 * the tool through a supplied shell function. The fixture passes recording functions that store
 * their arguments in globals and then forward to the real registry and shell calls. Each test can
 * therefore check both the calls made and the log that the started executable writes beside
 * itself. SetUp copies that executable into a temporary folder whose path has spaces and to the
 * default install path, and points the configuration table at the second copy. TearDown removes
 * both copies, their logs and the tool's key.
 */
#include "AnsiText.h"
#include "Registry.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "ToolStart.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

using namespace testsupport;

namespace {

// --- Stand-in configuration library: a table of key -> value (absent: null).

std::map<std::wstring, std::wstring> g_config;
// Every key the lookup is asked for, in order, so tests can check that each start asks for all
// three keys afresh.
std::vector<std::wstring> g_keysAsked;
std::vector<std::uint32_t> g_handlesSeen;

// The returned pointer points into g_config's own string, so it stays valid only until g_config is
// next cleared or changed.
const wchar_t* __stdcall FakeGetStrPtr(std::uint32_t handle, const wchar_t* key)
{
    g_keysAsked.push_back(key);
    g_handlesSeen.push_back(handle);
    auto it = g_config.find(key);
    return it == g_config.end() ? nullptr : it->second.c_str();
}

// --- Recording shell: notes every call, then lets the real shell start it.

struct ShellCall {
    HWND owner;
    std::optional<std::string> verb, file, params, dir;
    INT show;
};
std::vector<ShellCall> g_shellCalls;

std::optional<std::string> Opt(LPCSTR s)
{
    return s ? std::optional<std::string>(s) : std::nullopt;
}

// The call is recorded first and then really made, so the tests see both the arguments and a real
// start of the executable.
HINSTANCE WINAPI RecordingShell(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR params, LPCSTR dir, INT show)
{
    // Null pointers are kept as nullopt, not as empty strings, so a test can tell a missing
    // directory from an empty one.
    g_shellCalls.push_back({owner, Opt(verb), Opt(file), Opt(params), Opt(dir), show});
    return ShellOpenA(owner, verb, file, params, dir, show);
}

// --- Recording registry: notes every key it is asked to open or create, then
// lets the real call do it.

struct CreateKeyCall {
    HKEY root;
    std::string path;
    DWORD options;
    REGSAM access;
};
std::vector<CreateKeyCall> g_createKeyCalls;

// Only root, path, options and access are recorded, because those are what the tests compare; the
// call itself goes through unchanged.
LSTATUS WINAPI RecordingCreateKey(HKEY root, LPCSTR path, DWORD reserved, LPSTR cls, DWORD options,
                                  REGSAM access, const LPSECURITY_ATTRIBUTES security, PHKEY key,
                                  LPDWORD disposition)
{
    g_createKeyCalls.push_back({root, path, options, access});
    return RegCreateKeyExA(root, path, reserved, cls, options, access, security, key, disposition);
}

// A null owner window, so the shell call has no parent.
const HWND kOwner = reinterpret_cast<HWND>(static_cast<INT_PTR>(0));
const std::uint32_t kHandle = 0x1234;
const char kTervalune[] = "Software\\Tervalune";
// The trailing backslash matters: the folder name from the configuration is appended to it
// directly.
const std::string kDefaultFolder = "C:\\Program Files\\Tervalune\\";

// The stand-in's records: one per start, the command line then the arguments.
std::vector<std::vector<std::string>> Records(const std::string& exe)
{
    std::vector<std::vector<std::string>> out;
    // Empty lines are skipped, so a final newline adds no record; each line splits at tabs into
    // its fields.
    for (const auto& line : Split(ReadFileBytes(exe + ".log"), '\n'))
        if (!line.empty())
            out.push_back(Split(line, '\t'));
    return out;
}

// The shell starts the tool asynchronously: wait a bounded time for it.
std::vector<std::vector<std::string>> WaitForRecords(const std::string& exe, std::size_t count)
{
    // The log is polled every 50 ms, at most 300 times, so a tool that never runs fails the test
    // after about 15 seconds instead of hanging.
    for (int i = 0; i < 300 && Records(exe).size() < count; ++i)
        Sleep(50);
    return Records(exe);
}

void RemoveFile(const std::string& path)
{
    // A stand-in that has just written its log may still be ending.
    for (int i = 0; i < 100 && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; ++i) {
        if (DeleteFileA(path.c_str()))
            break;
        Sleep(50);
    }
}

class ToolStartTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The prior state is captured once per suite, so TearDownTestSuite removes only the key
        // and folder that the tests themselves created.
        tervaluneExisted_ = KeyExists(HKEY_LOCAL_MACHINE, kTervalune);
        defaultRootExisted_ = GetFileAttributesA(kDefaultFolder.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    static void TearDownTestSuite()
    {
        if (!tervaluneExisted_)
            RegDeleteKeyA(HKEY_LOCAL_MACHINE, kTervalune); // only succeeds when nothing is left in it
        if (!defaultRootExisted_)
            RemoveDirectoryA(kDefaultFolder.c_str());
    }

    void SetUp() override
    {
        g_config.clear();
        g_keysAsked.clear();
        g_handlesSeen.clear();
        g_shellCalls.clear();
        g_createKeyCalls.clear();

        // id_ names the tool's own subkey, and TearDown deletes that whole subtree.
        id_ = UniqueName("ZentrevoTest");
        keyPath_ = std::string(kTervalune) + "\\" + id_;

        // The stand-in, copied to a scratch folder whose path has spaces.
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        scratch_ = std::string(temp) + UniqueName("zen tool start") + "\\";
        // The test stops if the folder cannot be made, since every later path depends on it.
        ASSERT_TRUE(CreateDirectoryA(scratch_.c_str(), nullptr));
        tool_ = scratch_ + "Stand In Tool.exe";
        ASSERT_TRUE(CopyFileA((OwnFolder() + "StandInTool.exe").c_str(), tool_.c_str(), FALSE));

        // And a second copy at the tool's default install path.
        CreateDirectoryA(kDefaultFolder.c_str(), nullptr);
        folder_ = UniqueName("Zen Folder");
        defaultTool_ = kDefaultFolder + folder_ + "\\tool.exe";
        ASSERT_TRUE(CreateDirectoryA((kDefaultFolder + folder_).c_str(), nullptr));
        ASSERT_TRUE(CopyFileA((OwnFolder() + "StandInTool.exe").c_str(), defaultTool_.c_str(), FALSE));

        // With these values the default path that StartTool derives is kDefaultFolder + folder_ +
        // "\\tool.exe", which is exactly defaultTool_.
        Configure(id_, folder_, "tool.exe");
    }

    void TearDown() override
    {
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, keyPath_.c_str());
        for (const auto& exe : {tool_, defaultTool_}) {
            RemoveFile(exe);
            RemoveFile(exe + ".log");
        }
        RemoveDirectoryA(scratch_.c_str());
        RemoveDirectoryA((kDefaultFolder + folder_).c_str());
    }

    static void Configure(std::optional<std::wstring> id, std::optional<std::wstring> folder,
                          std::optional<std::wstring> exe)
    {
        g_config.clear();
        if (id)
            g_config[L"T.Id"] = *id;
        if (folder)
            g_config[L"T.Folder"] = *folder;
        if (exe)
            g_config[L"T.Exe"] = *exe;
    }
    static void Configure(const std::string& id, const std::string& folder, const std::string& exe)
    {
        // The narrow overload converts each part through the ANSI code page and fills all three
        // keys.
        Configure(FromAnsi(id), FromAnsi(folder), FromAnsi(exe));
    }

    static void Start()
    {
        // kKeys makes StartTool ask for T.Id, T.Folder and T.Exe, the keys that Configure fills.
        StartTool(kOwner, kHandle, FakeGetStrPtr, kKeys, RecordingShell, RecordingCreateKey);
    }

    void SetExePath(DWORD type, const std::string& text)
    {
        // The value's bytes are the text plus its terminating zero, as a string value is normally
        // stored.
        SetValue(HKEY_LOCAL_MACHINE, keyPath_, "ExePath", type, std::string(text.c_str(), text.size() + 1));
    }

    static constexpr TToolKeys kKeys{L"T.Id", L"T.Folder", L"T.Exe"};
    static inline bool tervaluneExisted_ = false;
    static inline bool defaultRootExisted_ = false;

    std::string id_, keyPath_, scratch_, tool_, folder_, defaultTool_;
};

TEST(ToolPaths, AreJoinedFromTheirParts)
{
    // The cases show that the joins are plain concatenation: an empty folder leaves two adjacent
    // backslashes, and an empty executable name leaves the path ending in a backslash.
    struct {
        std::string got, want;
    } cases[] = {
        {ToolKeyPath("DVDRipper"), "Software\\Tervalune\\DVDRipper"},
        {ToolKeyPath(""), "Software\\Tervalune\\"},
        {DefaultToolPath("Video", "vc.exe"), "C:\\Program Files\\Tervalune\\Video\\vc.exe"},
        {DefaultToolPath("", "vc.exe"), "C:\\Program Files\\Tervalune\\\\vc.exe"},
        {DefaultToolPath("Video", ""), "C:\\Program Files\\Tervalune\\Video\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(ToolKeysTable, NamesTheConfigurationKeysOfEachTool)
{
    struct {
        const char* tool;
        TToolKeys keys;
        const wchar_t *id, *folder, *exe;
    } cases[] = {
        {"DVD ripper", kDVDRipperKeys, L"System.DVDID", L"System.DVDName", L"System.DVDExeName"},
        {"video", kVideoConverterKeys, L"System.VideoID", L"System.VideoName", L"System.VideoExeName"},
        {"DVD creator", kDVDCreaterKeys, L"System.DVDCreaterID", L"System.DVDCreaterName",
         L"System.DVDCreaterExeName"},
        {"audio", kAudioConverterKeys, L"System.AudioID", L"System.AudioName", L"System.AudioExeName"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.keys.Id, c.id) << c.tool;
        EXPECT_STREQ(c.keys.Folder, c.folder) << c.tool;
        EXPECT_STREQ(c.keys.ExeName, c.exe) << c.tool;
    }
}

TEST_F(ToolStartTest, FileExistsOnlyForFiles)
{
    // The scratch folder is checked both with and without its trailing backslash, and both forms
    // must count as not a file.
    struct {
        std::string path;
        bool want;
    } cases[] = {
        {tool_, true},
        {scratch_, false},
        {scratch_.substr(0, scratch_.size() - 1), false},
        {scratch_ + "missing.exe", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileExists(c.path), c.want) << "'" << c.path << "'";
}

TEST_F(ToolStartTest, ExePathWithSpacesStartsTheToolOnceWithItsPathAsParameters)
{
    SetExePath(REG_SZ, tool_);
    Start();

    // One lookup per key, in the order identifier, folder, executable, all made with the handle
    // that was passed in.
    EXPECT_EQ(g_keysAsked, (std::vector<std::wstring>{L"T.Id", L"T.Folder", L"T.Exe"}));
    EXPECT_EQ(g_handlesSeen, (std::vector<std::uint32_t>(3, kHandle)));
    ASSERT_EQ(g_shellCalls.size(), 1u);
    const ShellCall& call = g_shellCalls[0];
    EXPECT_EQ(call.owner, kOwner);
    EXPECT_EQ(call.verb, "open");
    EXPECT_EQ(call.file, tool_);
    EXPECT_EQ(call.params, tool_) << "the path unquoted and unchanged";
    EXPECT_EQ(call.dir, std::nullopt);
    EXPECT_EQ(call.show, SW_SHOWNORMAL);

    // What arrives: the parameter string follows the program on the command
    // line as it is, so the tool sees the path split at its spaces.
    auto records = WaitForRecords(tool_, 1);
    ASSERT_EQ(records.size(), 1u);
    const auto& r = records[0];
    const std::string& commandLine = r[0];
    // The check is that the command line ends with a space followed by the unquoted path.
    EXPECT_TRUE(commandLine.size() > tool_.size() &&
                commandLine.compare(commandLine.size() - tool_.size() - 1, std::string::npos, " " + tool_) ==
                    0)
        << commandLine;
    // The first two fields are skipped. The remaining arguments are the path's pieces, so for
    // example "C:\a b\Stand In Tool.exe" would arrive as "C:\a", "b\Stand", "In" and "Tool.exe".
    std::vector<std::string> args(r.begin() + 2, r.end());
    EXPECT_EQ(args, Split(tool_, ' ')) << commandLine;
}

TEST_F(ToolStartTest, TheToolsKeyIsOpenedOrCreatedWithFullAccess)
{
    // Under Wine read access would open the key as well; only the request
    // shows the difference.
    Configure(id_, "Not Installed", "tool.exe");
    // No ExePath exists and the folder "Not Installed" holds nothing, so nothing starts. The first
    // pass finds the key missing, and the second finds the key that the first pass created.
    for (const char* state : {"missing", "present"}) {
        g_createKeyCalls.clear();
        Start();
        ASSERT_EQ(g_createKeyCalls.size(), 1u) << state;
        const CreateKeyCall& call = g_createKeyCalls[0];
        EXPECT_EQ(call.root, HKEY_LOCAL_MACHINE) << state;
        EXPECT_EQ(call.path, keyPath_) << state;
        EXPECT_EQ(call.options, static_cast<DWORD>(REG_OPTION_NON_VOLATILE)) << state;
        EXPECT_EQ(call.access, static_cast<REGSAM>(0xF003F)) << state << ": KEY_ALL_ACCESS";
    }
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, keyPath_));
}

TEST_F(ToolStartTest, StartsFromTheRegistryOrTheDefaultPath)
{
    struct {
        const char* label;
        std::optional<DWORD> exePathType;
        std::string expectedPath;
    } cases[] = {
        {"ExePath as REG_SZ", REG_SZ, tool_},
        {"ExePath as REG_EXPAND_SZ without a reference", REG_EXPAND_SZ, tool_},
        {"no ExePath: the default install path", std::nullopt, defaultTool_},
    };
    for (const auto& c : cases) {
        // Each case starts from a missing key, so an ExePath left by an earlier case cannot leak
        // into the next one.
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, keyPath_.c_str());
        g_shellCalls.clear();
        if (c.exePathType)
            SetExePath(*c.exePathType, tool_);
        // The first two cases both start tool_, whose log keeps its records across cases, so
        // success is measured as one record more than before.
        std::size_t before = Records(c.expectedPath).size();
        Start();
        ASSERT_EQ(g_shellCalls.size(), 1u) << c.label;
        EXPECT_EQ(g_shellCalls[0].file, c.expectedPath) << c.label;
        EXPECT_EQ(g_shellCalls[0].params, c.expectedPath) << c.label;
        EXPECT_EQ(WaitForRecords(c.expectedPath, before + 1).size(), before + 1)
            << c.label << ": the tool ran";
    }
}

TEST_F(ToolStartTest, TwoCallsStartTwice)
{
    SetExePath(REG_SZ, tool_);
    Start();
    Start();
    EXPECT_EQ(g_shellCalls.size(), 2u);
    // Six lookups are expected: three keys for each of the two starts.
    EXPECT_EQ(g_keysAsked.size(), 6u) << "nothing is cached between calls";
    EXPECT_EQ(WaitForRecords(tool_, 2).size(), 2u);
}

TEST_F(ToolStartTest, NothingStartsAndTheDefaultPathIsNotTried)
{
    // The stand-in lies at the default install path in every case.
    SetEnvironmentVariableA("ZEN_TOOL_DIR", scratch_.c_str());
    struct {
        const char* label;
        std::optional<DWORD> type;
        std::string data; // exact bytes of ExePath
    } cases[] = {
        {"ExePath names a missing file", REG_SZ, scratch_ + "missing.exe" + '\0'},
        {"ExePath names a folder", REG_SZ, scratch_ + '\0'},
        {"ExePath holds only its closing zero", REG_SZ, std::string(1, '\0')},
        {"ExePath has no data", REG_SZ, ""},
        {"ExePath of another type with no data", REG_BINARY, ""},
        {"REG_EXPAND_SZ is tested unexpanded", REG_EXPAND_SZ,
         std::string("%ZEN_TOOL_DIR%Stand In Tool.exe") + '\0'},
    };
    for (const auto& c : cases) {
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, keyPath_.c_str());
        g_shellCalls.clear();
        // The data is written byte for byte, including the cases with no terminating zero and the
        // case with no bytes at all.
        SetValue(HKEY_LOCAL_MACHINE, keyPath_, "ExePath", *c.type, c.data);
        Start();
        EXPECT_TRUE(g_shellCalls.empty()) << c.label << ": started " << *g_shellCalls[0].file;
    }
    // The variable is cleared so it does not affect later tests in the process.
    SetEnvironmentVariableA("ZEN_TOOL_DIR", nullptr);
}

TEST_F(ToolStartTest, AKeyThatCannotOpenStartsNothing)
{
    // Key names are limited to 255 characters: this key can be neither
    // opened nor created, and the stand-in at the default path stays unused.
    Configure(std::string(300, 'k'), folder_, "tool.exe");
    Start();
    EXPECT_TRUE(g_shellCalls.empty());
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, ToolKeyPath(std::string(300, 'k'))));
}

TEST_F(ToolStartTest, AToolThatIsNotInstalledGetsAnEmptyKeyAndNothingStarts)
{
    struct {
        const char* label;
        std::string folder, exe;
    } cases[] = {
        {"no file at the default path", "Not Installed", "tool.exe"},
        {"empty executable name: the default path is a folder", folder_, ""},
        {"empty folder name", "", "tool.exe"},
    };
    for (const auto& c : cases) {
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, keyPath_.c_str());
        Configure(id_, c.folder, c.exe);
        Start();
        EXPECT_TRUE(g_shellCalls.empty()) << c.label;
        // For all three cases the key now exists but has no values, so StartTool creates the key
        // without writing ExePath.
        EXPECT_EQ(ValueCount(HKEY_LOCAL_MACHINE, keyPath_), 0)
            << c.label << ": the key is created without values";
    }
}

TEST_F(ToolStartTest, MissingConfigurationValuesReadAsEmpty)
{
    // No identifier: the key is "Software\Tervalune\" itself, whose own
    // ExePath then names the tool.
    std::optional<std::string> saved;
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (reg.OpenKey(kTervalune, false) && reg.ValueExists("ExePath"))
            saved = reg.ReadString("ExePath");
    }
    SetValue(HKEY_LOCAL_MACHINE, kTervalune, "ExePath", REG_SZ, tool_ + '\0');

    struct {
        const char* label;
        std::optional<std::wstring> id;
    } cases[] = {{"null identifier", std::nullopt}, {"empty identifier", L""}};
    for (const auto& c : cases) {
        g_shellCalls.clear();
        Configure(c.id, std::nullopt, std::nullopt);
        Start();
        ASSERT_EQ(g_shellCalls.size(), 1u) << c.label;
        EXPECT_EQ(g_shellCalls[0].file, tool_) << c.label;
    }
    // Two records are expected, one for each case.
    EXPECT_EQ(WaitForRecords(tool_, 2).size(), 2u);

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kTervalune, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    if (saved)
        RegSetValueExA(key, "ExePath", 0, REG_SZ, reinterpret_cast<const BYTE*>(saved->c_str()),
                       static_cast<DWORD>(saved->size() + 1));
    else
        RegDeleteValueA(key, "ExePath");
    RegCloseKey(key);
}

TEST_F(ToolStartTest, TheIdentifierPassesThroughTheAnsiCodePage)
{
    // An added non-ASCII character makes the key name depend on the ANSI conversion, and the
    // expected key is built with that same conversion.
    std::wstring id = FromAnsi(id_) + L"\u4E2D";
    std::string ansiKey = std::string(kTervalune) + "\\" + ToAnsi(id);
    Configure(id, L"Not Installed", L"tool.exe");
    Start();
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, ansiKey)) << ansiKey;
    // This key is not keyPath_, so TearDown would not remove it.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, ansiKey.c_str());
}

TEST_F(ToolStartTest, ANonStringExePathRaisesAndTheKeyIsClosed)
{
    // A four-byte DWORD holding the value 1, which is not a string.
    SetValue(HKEY_LOCAL_MACHINE, keyPath_, "ExePath", REG_DWORD, std::string("\1\0\0\0", 4));
    int keysBefore = OpenKeyHandleCount();
    // With three attempts, a handle left open on each raise would show as the open count growing
    // by three.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        try {
            Start();
            ADD_FAILURE() << "attempt " << attempt << ": nothing raised";
        } catch (const ERegistryException& e) {
            EXPECT_EQ(e.Message(), "Invalid data type for 'ExePath'") << "attempt " << attempt;
        }
    }
    EXPECT_TRUE(g_shellCalls.empty());
    EXPECT_EQ(OpenKeyHandleCount(), keysBefore) << "no key handle is left open";
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, keyPath_.c_str()), ERROR_SUCCESS);
}

} // namespace
