// Tool start, features pictures and web pages, driven like a person.
//
// Every tool here is a copy of the stand-in tool, which appends a line to
// "<its own path>.log" for each start: the command line, then each argument
// as the system splits it, tab-separated. The registry keys and default
// install folders that a test uses carry a name of its own and are removed
// afterwards.
#include "Driver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace e2e;

namespace {

const std::wstring kFullName = L"Zentrevo Tools Suite";
const std::wstring kShortName = L"ZenTools";
const std::wstring kTervalune = L"Software\\Tervalune";
const std::wstring kDefaultRoot = L"C:\\Program Files\\Tervalune";

// Client points: the middles of the tool buttons, web buttons and picture,
// and a point of the window's own surface.
const POINT kRipper{530, 140}, kVideo{530, 210}, kCreator{530, 280}, kAudio{530, 351};
const POINT kOrderButton{527, 63}, kHomeButton{623, 63};
const POINT kPicture{200, 243};
const POINT kSurface{200, 120};
constexpr int kPictureLeft = 50, kPictureTop = 151;

// The configuration key stems of the four tools in Sys.dat's [System].
const wchar_t* const kToolStems[] = {L"DVD", L"Video", L"DVDCreater", L"Audio"};

using Record = std::vector<std::wstring>; // command line, then the arguments

std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator)
{
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == separator) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}

std::vector<Record> Records(const std::wstring& tool)
{
    std::vector<Record> out;
    for (const std::wstring& line : Split(FromUtf8(ReadFileBytes(tool + L".log")), L'\n'))
        if (!line.empty())
            out.push_back(Split(line, L'\t'));
    return out;
}

// Waits until the tool has recorded `count` starts, then a little longer so
// that a start too many shows as well.
std::vector<Record> SettledRecords(const std::wstring& tool, std::size_t count)
{
    WaitFor([&] { return Records(tool).size() >= count; }, 10s);
    Settle(800ms);
    return Records(tool);
}

// Started by the shell with its own path as file and, unquoted, as the
// parameter string: the command line ends with the path, and the tool sees
// the path split at its spaces.
void ExpectStartedWithItsPath(const Record& r, const std::wstring& tool, const char* what)
{
    ASSERT_GE(r.size(), 3u) << what;
    const std::wstring& commandLine = r[0];
    std::wstring tail = L" " + tool;
    EXPECT_TRUE(commandLine.size() > tail.size() &&
                commandLine.compare(commandLine.size() - tail.size(), tail.size(), tail) == 0)
        << what << ": " << std::string(commandLine.begin(), commandLine.end());
    EXPECT_EQ(r[1], tool) << what;
    EXPECT_EQ(std::vector<std::wstring>(r.begin() + 2, r.end()), Split(tool, L' ')) << what;
}

void SetValue(HKEY root, const std::wstring& path, const wchar_t* name, DWORD type, const void* data,
              DWORD size)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
}

void SetText(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& text)
{
    SetValue(root, path, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void RemoveFile(const std::wstring& path)
{
    // A stand-in that has just written its log may still be ending.
    for (int i = 0; i < 100 && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; ++i) {
        if (DeleteFileW(path.c_str()))
            break;
        Sleep(50);
    }
}

class Tools : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::wstring tag = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount());
        for (const wchar_t* stem : kToolStems) {
            ids_.push_back(L"ZenE2E-" + std::wstring(stem) + L"-" + tag);
            folders_.push_back(L"Zen E2E " + std::wstring(stem) + L" " + tag);
        }
        HKEY key = nullptr;
        tervaluneExisted_ = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTervalune.c_str(), 0, KEY_READ, &key) == 0;
        if (key)
            RegCloseKey(key);
        defaultRootExisted_ = GetFileAttributesW(kDefaultRoot.c_str()) != INVALID_FILE_ATTRIBUTES;
        CreateDirectoryW(stage.Path(L"Stand In").c_str(), nullptr);
    }

    void TearDown() override
    {
        app.reset();
        for (const std::wstring& id : ids_)
            RegDeleteTreeW(HKEY_LOCAL_MACHINE, KeyPath(id).c_str());
        for (const std::wstring& key : extraKeys_)
            RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
        if (!tervaluneExisted_)
            RegDeleteKeyW(HKEY_LOCAL_MACHINE, kTervalune.c_str()); // only when nothing else is left in it
        for (const std::wstring& file : installed_) {
            RemoveFile(file);
            RemoveFile(file + L".log");
            RemoveDirectoryW(file.substr(0, file.rfind(L'\\')).c_str());
        }
        if (!defaultRootExisted_)
            RemoveDirectoryW(kDefaultRoot.c_str());
    }

    static std::wstring KeyPath(const std::wstring& id) { return kTervalune + L"\\" + id; }
    std::wstring ToolKey(int tool) const { return KeyPath(ids_[tool]); }

    // A copy of the stand-in tool inside the stage.
    std::wstring StandIn(const std::wstring& relative)
    {
        std::wstring path = stage.Path(relative);
        EXPECT_TRUE(CopyFileW(HostPath(ZEN_STAND_IN).c_str(), path.c_str(), FALSE));
        return path;
    }

    // A copy of the stand-in at the tool's default install path.
    std::wstring Install(int tool)
    {
        CreateDirectoryW(kDefaultRoot.c_str(), nullptr);
        std::wstring folder = kDefaultRoot + L"\\" + folders_[tool];
        CreateDirectoryW(folder.c_str(), nullptr);
        std::wstring path = folder + L"\\tool.exe";
        installed_.push_back(path);
        EXPECT_TRUE(CopyFileW(HostPath(ZEN_STAND_IN).c_str(), path.c_str(), FALSE));
        return path;
    }

    void SetExePath(int tool, const std::wstring& path)
    {
        SetText(HKEY_LOCAL_MACHINE, ToolKey(tool), L"ExePath", path);
    }

    // Writes Sys.dat with this test's four tools and the given [HTTP] lines,
    // starts the launcher and waits for its window.
    HWND Start(const std::wstring& http = L"")
    {
        std::wstring tools;
        for (int i = 0; i < 4; ++i) {
            std::wstring stem = kToolStems[i];
            tools += stem + L"ID=" + ids_[i] + L"\n" + stem + L"Name=" + folders_[i] + L"\n" + stem +
                     L"ExeName=tool.exe\n";
        }
        stage.WriteSysDat(Stage::SysDat(kFullName, kShortName, tools + L"[HTTP]\n" + http));
        MoveTo(POINT{1, 1}); // a pointer left over a tool button would pick that tool at once
        app = std::make_unique<Launcher>(stage);
        return app->WaitMainWindowShown();
    }

    enum { kDVD, kVideoTool, kCreatorTool, kAudioTool };

    Stage stage;
    std::unique_ptr<Launcher> app;
    std::vector<std::wstring> ids_, folders_, installed_;
    std::vector<std::wstring> extraKeys_; // under HKLM
    bool tervaluneExisted_ = false, defaultRootExisted_ = false;
};

void ClickAt(HWND form, POINT p)
{
    Click(form, p.x, p.y);
}

// Under Wine the pointer now and then stays put after a message box went
// away, however often the move is sent; a move elsewhere first frees it.
void PointAt(HWND form, POINT p)
{
    POINT want = ClientToScreenPt(form, p.x, p.y);
    for (int attempt = 0; attempt < 5; ++attempt) {
        MoveTo(want);
        POINT now;
        GetCursorPos(&now);
        if (now.x == want.x && now.y == want.y)
            return;
        MoveTo(POINT{now.x + 3, now.y + 3});
    }
}

COLORREF PicturePixel(HWND form, int x, int y)
{
    return ScreenPixel(ClientToScreenPt(form, kPictureLeft + x, kPictureTop + y));
}

} // namespace

TEST_F(Tools, ExePathStartsThatFileOncePerClickWithItsPathAsParameters)
{
    std::wstring tool = StandIn(L"Stand In\\ripper tool.exe");
    SetExePath(kDVD, tool);
    HWND form = Start();
    ASSERT_TRUE(form);
    for (std::size_t n = 1; n <= 2; ++n) {
        ClickAt(form, kRipper);
        auto records = SettledRecords(tool, n);
        ASSERT_EQ(records.size(), n) << "starts after click " << n;
        ExpectStartedWithItsPath(records.back(), tool, "button click");
    }
}

TEST_F(Tools, WithoutExePathTheDefaultInstallPathStartsAndAMissingToolGetsAnEmptyKey)
{
    std::wstring installed = Install(kDVD);
    HWND form = Start();
    ASSERT_TRUE(form);
    ASSERT_EQ(testsupport::ValueCount(HKEY_LOCAL_MACHINE, ToolKey(kVideoTool)), -1)
        << "the key exists before the first click";

    ClickAt(form, kVideo); // not installed
    ClickAt(form, kRipper);
    auto records = SettledRecords(installed, 1);
    ASSERT_EQ(records.size(), 1u);
    ExpectStartedWithItsPath(records[0], installed, "default install path");
    EXPECT_EQ(testsupport::ValueCount(HKEY_LOCAL_MACHINE, ToolKey(kVideoTool)), 0)
        << "the key of a tool not installed is created empty";
    EXPECT_EQ(testsupport::ValueCount(HKEY_LOCAL_MACHINE, ToolKey(kDVD)), 0)
        << "the key of an installed tool is created empty";
    EXPECT_TRUE(app->Running());
}

TEST_F(Tools, AnExePathThatIsNoTextShowsTheRegistryErrorAtEveryClickAndStartsNothing)
{
    // The tool lies at its default install path, which must not be tried.
    std::wstring installed = Install(kDVD);
    DWORD number = 1;
    SetValue(HKEY_LOCAL_MACHINE, ToolKey(kDVD), L"ExePath", REG_DWORD, &number, sizeof number);
    HWND form = Start();
    ASSERT_TRUE(form);
    for (int click = 1; click <= 2; ++click) {
        ClickAt(form, kRipper);
        HWND box = app->WaitErrorBox(5s);
        ASSERT_TRUE(box) << "no error box at click " << click;
        EXPECT_EQ(WindowText(box), kFullName) << "click " << click;
        EXPECT_EQ(BoxText(box), L"Invalid data type for 'ExePath'") << "click " << click;
        PressOk(box);
        ASSERT_TRUE(WaitFor([&] { return !app->ErrorBox(); }, 5s)) << "click " << click;
    }
    Settle(800ms);
    EXPECT_TRUE(Records(installed).empty()) << "the default install path was tried";
    EXPECT_TRUE(app->Running());
}

TEST_F(Tools, ThePictureStartsTheToolWhosePictureItShows)
{
    std::wstring ripper = StandIn(L"Stand In\\ripper.exe");
    std::wstring video = StandIn(L"Stand In\\video.exe");
    SetExePath(kDVD, ripper);
    SetExePath(kVideoTool, video);
    COLORREF ripperPixel = BmpFilePixel(stage.Path(L"Skin\\dvdripper_features.bmp"), 10, 10);
    COLORREF videoPixel = BmpFilePixel(stage.Path(L"Skin\\videoconverter_features.bmp"), 10, 10);
    ASSERT_NE(ripperPixel, videoPixel) << "the two pictures must differ at the probe";
    HWND form = Start();
    ASSERT_TRUE(form);

    // Right after start, before any button was pointed at.
    EXPECT_EQ(PicturePixel(form, 10, 10), ripperPixel);
    ClickAt(form, kPicture);
    auto records = SettledRecords(ripper, 1);
    ASSERT_EQ(records.size(), 1u);
    ExpectStartedWithItsPath(records[0], ripper, "picture click at start");

    // Pointing at the video converter's button, then clicking the picture.
    MoveTo(form, kVideo.x, kVideo.y);
    MoveTo(form, kVideo.x + 20, kVideo.y + 5);
    ClickAt(form, kPicture);
    records = SettledRecords(video, 1);
    ASSERT_EQ(records.size(), 1u);
    ExpectStartedWithItsPath(records[0], video, "picture click after pointing");
    EXPECT_EQ(Records(ripper).size(), 1u);
    EXPECT_EQ(PicturePixel(form, 10, 10), videoPixel) << "the area shows the video converter's picture";
}

TEST_F(Tools, AFeaturesPictureThatDoesNotLoadShowsABoxAndKeepsTheShownTool)
{
    std::wstring ripper = StandIn(L"Stand In\\ripper.exe");
    SetExePath(kDVD, ripper);
    stage.Remove(L"Skin\\dvdcreator_features.bmp");
    stage.WriteFile(L"Skin\\audioconverter_features.bmp", "GIF89a: not a Windows bitmap");
    COLORREF ripperPixel = BmpFilePixel(stage.Path(L"Skin\\dvdripper_features.bmp"), 10, 10);
    HWND form = Start();
    ASSERT_TRUE(form);

    struct Case {
        const char* name;
        POINT button;
        std::wstring start; // the box text begins with this ...
        std::wstring whole; // ... or is exactly this, when set
    } cases[] = {
        {"missing DVD creator picture", kCreator,
         L"Cannot open file \"" + stage.Path(L"Skin\\dvdcreator_features.bmp") + L"\". ", L""},
        {"audio converter picture that is no bitmap", kAudio, L"", L"Bitmap image is not valid."},
    };
    std::size_t starts = 0;
    for (const Case& c : cases) {
        MoveTo(form, c.button.x, c.button.y);
        HWND box = app->WaitErrorBox(5s);
        ASSERT_TRUE(box) << c.name << ": no error box";
        EXPECT_EQ(WindowText(box), kFullName) << c.name;
        std::wstring text = BoxText(box);
        std::string shown(text.begin(), text.end());
        if (!c.whole.empty())
            EXPECT_EQ(text, c.whole) << c.name;
        else {
            EXPECT_EQ(text.substr(0, c.start.size()), c.start) << c.name << ": " << shown;
            EXPECT_GT(text.size(), c.start.size() + 1) << c.name << ": no system text: " << shown;
            EXPECT_EQ(text.back(), L'.') << c.name << ": " << shown;
            EXPECT_NE(text.substr(text.size() - 2), L"..") << c.name << ": " << shown;
        }
        PressOk(box);
        ASSERT_TRUE(WaitFor([&] { return !app->ErrorBox(); }, 5s)) << c.name;

        // The box was answered with the pointer still on the button: moving
        // within it is no new entry, and moving off it reads nothing either.
        MoveTo(form, c.button.x + 15, c.button.y + 3);
        Settle(300ms);
        EXPECT_FALSE(app->ErrorBox()) << c.name << ": a move within the button counted as a new entry";
        if (HWND again = app->ErrorBox()) {
            PressOk(again);
            WaitFor([&] { return !app->ErrorBox(); }, 5s);
        }
        MoveTo(form, kSurface.x, kSurface.y);
        Settle(300ms);
        ASSERT_FALSE(app->ErrorBox()) << c.name;
        EXPECT_EQ(PicturePixel(form, 10, 10), ripperPixel) << c.name << ": the DVD ripper's picture stays";
        PointAt(form, kPicture);
        LeftDown();
        LeftUp();
        EXPECT_EQ(SettledRecords(ripper, ++starts).size(), starts) << c.name << ": the DVD ripper starts";
        EXPECT_FALSE(app->ErrorBox()) << c.name << ": a box at the picture click";
    }
}

TEST_F(Tools, ADoubleClickOnThePictureStartsOnceAndAPressReleasedOutsideNothing)
{
    std::wstring ripper = StandIn(L"Stand In\\ripper.exe");
    SetExePath(kDVD, ripper);
    HWND form = Start();
    ASSERT_TRUE(form);

    MoveTo(form, kPicture.x, kPicture.y);
    LeftDown();
    LeftUp();
    LeftDown();
    LeftUp();
    EXPECT_EQ(SettledRecords(ripper, 1).size(), 1u) << "double click";

    RECT before = ScreenRect(form);
    MoveTo(form, kPicture.x, kPicture.y);
    LeftDown();
    // Under Wine a move with the button held now and then stays behind:
    // go in steps, and make sure the pointer is off the picture at release.
    for (int y = kPicture.y - 20; y > kSurface.y; y -= 20)
        MoveTo(form, kPicture.x, y);
    POINT corner = ClientToScreenPt(form, kPictureLeft, kPictureTop);
    RECT picture{corner.x, corner.y, corner.x + 300, corner.y + 185};
    bool off = WaitFor(
        [&] {
            MoveTo(form, kSurface.x, kSurface.y);
            POINT now;
            GetCursorPos(&now);
            return !PtInRect(&picture, now);
        },
        5s);
    LeftUp();
    ASSERT_TRUE(off) << "the pointer did not leave the picture";
    Settle(800ms);
    EXPECT_EQ(Records(ripper).size(), 1u) << "released outside the picture";
    RECT after = ScreenRect(form);
    EXPECT_EQ(after.left, before.left) << "the press on the picture moved the window";
    EXPECT_EQ(after.top, before.top) << "the press on the picture moved the window";
}

TEST_F(Tools, TheWebPageButtonsHandTheirConfiguredTextsToTheShell)
{
    // The home page is a program's path: the shell runs it without parameters.
    // The order page is an address of a protocol of our own, whose handler
    // records what the shell passes it. Wine's shell looks protocols up in
    // HKLM\Software\Classes only, not in the user's classes.
    std::wstring home = StandIn(L"Stand In\\home page.exe");
    std::wstring order = StandIn(L"Stand In\\order page.exe");
    const std::wstring scheme = L"zentrevotest";
    const std::wstring protocolKey = L"Software\\Classes\\" + scheme;
    extraKeys_.push_back(protocolKey);
    SetText(HKEY_LOCAL_MACHINE, protocolKey, L"", L"URL:Zentrevo test protocol");
    SetText(HKEY_LOCAL_MACHINE, protocolKey, L"URL Protocol", L"");
    SetText(HKEY_LOCAL_MACHINE, protocolKey + L"\\shell\\open\\command", L"", L"\"" + order + L"\" \"%1\"");
    // Characters outside the ANSI code page must arrive unchanged.
    const std::wstring address = scheme + L":order?x=1&n=\u4E2D\u0416";

    HWND form = Start(L"HomePageURL=" + home + L"\nOrderURL=" + address + L"\n");
    ASSERT_TRUE(form);
    ClickAt(form, kHomeButton);
    auto records = SettledRecords(home, 1);
    ASSERT_EQ(records.size(), 1u) << "home page";
    EXPECT_EQ(records[0].size(), 2u) << "the program gets no parameters";
    EXPECT_EQ(records[0][1], home);

    ClickAt(form, kOrderButton);
    records = SettledRecords(order, 1);
    ASSERT_EQ(records.size(), 1u) << "order page";
    EXPECT_EQ(records[0].back(), address);
    EXPECT_FALSE(app->ErrorBox());
}
