// Start-up as a person and other programs meet it: the application window and
// its title, the hand-over to a running instance, the configuration's names,
// and the end of the program.
#include "Driver.h"

#include <gtest/gtest.h>

using namespace e2e;

namespace {

const std::wstring kFullName = L"Zentrevo Test Suite";
const std::wstring kShortName = L"ZenTest";

// Launcher windows of every process.
int LauncherWindows()
{
    int count = 0;
    for (HWND w = FindWindowW(L"TFrmMain", nullptr); w; w = FindWindowExW(nullptr, w, L"TFrmMain", nullptr))
        ++count;
    return count;
}

} // namespace

TEST(Startup, ShowsTheLauncherUnderTheFullNameAndEndsWithExitCodeZero)
{
    Stage stage;
    stage.WriteSysDat(Stage::SysDat(kFullName, kShortName));
    Launcher app(stage);
    HWND form = app.WaitMainWindowShown();
    ASSERT_TRUE(form) << "no launcher window";

    HWND appWindow = app.AppWindow();
    ASSERT_TRUE(appWindow);
    EXPECT_EQ(WindowText(appWindow), kFullName);
    EXPECT_EQ(WindowText(form), kShortName);
    EXPECT_EQ(GetWindow(form, GW_OWNER), appWindow) << "the launcher belongs to the application window";

    // The mutex of the full name exists while the program runs.
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, kFullName.c_str());
    EXPECT_TRUE(mutex);
    if (mutex)
        CloseHandle(mutex);

    PostMessageW(form, WM_CLOSE, 0, 0);
    DWORD code = 1;
    ASSERT_TRUE(app.WaitExit(code));
    EXPECT_EQ(code, 0u);
    mutex = OpenMutexW(SYNCHRONIZE, FALSE, kFullName.c_str());
    EXPECT_FALSE(mutex) << "the mutex is gone with the program";
}

TEST(Startup, ASecondStartHandsOverToTheRunningInstance)
{
    Stage stage;
    stage.WriteSysDat(Stage::SysDat(kFullName, kShortName));
    Launcher first(stage);
    HWND form = first.WaitMainWindowShown();
    ASSERT_TRUE(form);
    RECT before = ScreenRect(form);

    // Minimise it with its own button, as a person would.
    Click(first.Button(646, 4), 10, 7);
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(form); })) << "minimise did not hide the launcher";
    ASSERT_TRUE(IsIconic(first.AppWindow()));

    Launcher second(stage);
    DWORD code = 1;
    ASSERT_TRUE(second.WaitExit(code)) << "the second start did not end";
    EXPECT_EQ(code, 0u);

    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(form) && !IsIconic(first.AppWindow()); }))
        << "the running instance was not restored";
    RECT after = ScreenRect(form);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_TRUE(WaitFor([&] {
        DWORD pid = 0;
        GetWindowThreadProcessId(GetForegroundWindow(), &pid);
        return pid == first.Pid();
    })) << "the running instance is not in front";
    EXPECT_TRUE(first.Running());
    EXPECT_EQ(LauncherWindows(), 1) << "the second start showed no window of its own";
}

TEST(Startup, AFullNameEqualToTheInitialTitleFindsItselfAndEnds)
{
    // The application window starts titled after the executable ("Zentrevo").
    Stage stage;
    stage.WriteSysDat(Stage::SysDat(L"Zentrevo", kShortName));
    Launcher app(stage);
    DWORD code = 1;
    ASSERT_TRUE(app.WaitExit(code));
    EXPECT_EQ(code, 0u);
}

TEST(Startup, MissingConfigurationGivesEmptyNames)
{
    struct Case {
        const char* name;
        bool writeFile;
        std::string bytes;
    } cases[] = {
        {"no Sys.dat", false, ""},
        {"keys missing", true, "[Other]\nKey=1\n"},
        {"not text", true, std::string("\x00\x01\xFE\xFF\x80[System]\x00Name=x", 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage;
        if (c.writeFile)
            stage.WriteFile(L"Sys.dat", c.bytes);
        else
            stage.Remove(L"Sys.dat");
        Launcher app(stage);
        HWND form = app.WaitMainWindowShown();
        ASSERT_TRUE(form);
        EXPECT_EQ(WindowText(app.AppWindow()), L"");
        EXPECT_EQ(WindowText(form), L"");
        PostMessageW(form, WM_CLOSE, 0, 0);
        DWORD code = 1;
        ASSERT_TRUE(app.WaitExit(code));
        EXPECT_EQ(code, 0u);
    }
}

TEST(Startup, NamesOutsideTheAnsiCodePageAreReplacedAndStillFound)
{
    const std::wstring full = L"Suite \u4E2D\u6587 \u0416";
    const std::wstring shortName = L"Zen \u4E2D";
    Stage stage;
    stage.WriteSysDat(Stage::SysDat(full, shortName));
    Launcher first(stage);
    HWND form = first.WaitMainWindowShown();
    ASSERT_TRUE(form);
    EXPECT_EQ(WindowText(first.AppWindow()), Ansi(full));
    EXPECT_EQ(WindowText(form), Ansi(shortName));

    // A second start forms the same replaced text and finds the first.
    Launcher second(stage);
    DWORD code = 1;
    ASSERT_TRUE(second.WaitExit(code));
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(first.Running());
}
