// Start-up as a person and other programs meet it: the application window and
// its title, the hand-over to a running instance, the configuration's names,
// and the end of the program.
#include "Driver.h"

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <thread>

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

// The process that owns the foreground window.
DWORD ForegroundPid()
{
    DWORD pid = 0;
    GetWindowThreadProcessId(GetForegroundWindow(), &pid);
    return pid;
}

// Whether window a lies above window b among the top-level windows.
bool Above(HWND a, HWND b)
{
    for (HWND w = GetWindow(b, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV))
        if (w == a)
            return true;
    return false;
}

// Another program's plain window, shown in front over a place of the screen.
// A thread of its own runs its message loop, as that program's would.
class OtherProgramWindow {
public:
    explicit OtherProgramWindow(RECT over)
    {
        std::promise<HWND> made;
        std::future<HWND> window = made.get_future();
        thread_ = std::thread([over, &made] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = Procedure;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
            wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
            wc.lpszClassName = L"ZenTestOtherProgram";
            RegisterClassW(&wc);
            HWND w =
                CreateWindowExW(0, wc.lpszClassName, L"Another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                over.left, over.top, over.right - over.left, over.bottom - over.top, nullptr,
                                nullptr, wc.hInstance, nullptr);
            SetForegroundWindow(w);
            made.set_value(w);
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        });
        handle_ = window.get();
    }
    ~OtherProgramWindow()
    {
        PostMessageW(handle_, WM_CLOSE, 0, 0);
        thread_.join();
    }
    OtherProgramWindow(const OtherProgramWindow&) = delete;
    OtherProgramWindow& operator=(const OtherProgramWindow&) = delete;

    HWND Handle() const { return handle_; }

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
    {
        if (msg == WM_DESTROY)
            PostQuitMessage(0);
        return DefWindowProcW(hwnd, msg, wp, lp);
    }

    std::thread thread_;
    HWND handle_ = nullptr;
};

TEST(Startup, ASecondStartHandsOverToTheRunningInstance)
{
    enum class Then { Minimised, ErrorBoxOpen, BehindAnotherWindow };
    struct Case {
        const char* name;
        Then state;
    } cases[] = {
        {"minimised with its own button", Then::Minimised},
        // Shown and whole, but another program's window is in front of it:
        // the hand-over must bring it forward.
        {"behind another program's window", Then::BehindAnotherWindow},
        // The box disables the launcher window: what comes forward must be
        // the box, which takes input, not the window behind it.
        {"showing an error box", Then::ErrorBoxOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage;
        stage.WriteSysDat(Stage::SysDat(kFullName, kShortName));
        stage.Remove(L"Skin\\dvdcreator_features.bmp");
        Launcher first(stage);
        HWND form = first.WaitMainWindowShown();
        ASSERT_TRUE(form);
        RECT before = ScreenRect(form);

        HWND box = nullptr;
        std::optional<OtherProgramWindow> other;
        if (c.state == Then::BehindAnotherWindow) {
            other.emplace(RECT{before.left - 20, before.top - 20, before.right + 20, before.bottom + 20});
            ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == other->Handle(); }))
                << "the other window did not come in front";
            ASSERT_TRUE(Above(other->Handle(), form));
        } else if (c.state == Then::Minimised) {
            // Minimise it with its own button, as a person would.
            Click(first.Button(646, 4), 10, 7);
            ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(form); }))
                << "minimise did not hide the launcher";
            ASSERT_TRUE(IsIconic(first.AppWindow()));
        } else {
            // The DVD creator's features picture is missing: pointing at its
            // button shows the error box.
            MoveTo(form, 360, 260);
            box = first.WaitErrorBox(5s);
            ASSERT_TRUE(box) << "no error box";
            MoveTo(POINT{1, 1});
            Settle();
        }

        Launcher second(stage);
        DWORD code = 1;
        ASSERT_TRUE(second.WaitExit(code)) << "the second start did not end";
        EXPECT_EQ(code, 0u);

        EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(form) && !IsIconic(first.AppWindow()); }))
            << "the running instance was not restored";
        RECT after = ScreenRect(form);
        EXPECT_EQ(after.left, before.left);
        EXPECT_EQ(after.top, before.top);
        EXPECT_TRUE(WaitFor([&] { return ForegroundPid() == first.Pid(); }))
            << "the running instance is not in front";
        EXPECT_TRUE(first.Running());
        EXPECT_EQ(LauncherWindows(), 1) << "the second start showed no window of its own";
        if (other) {
            EXPECT_TRUE(WaitFor([&] { return Above(form, other->Handle()); }, 5s))
                << "the launcher is still behind the other window";
        }

        if (box) {
            Settle();
            EXPECT_EQ(GetForegroundWindow(), box) << "the box, not the disabled launcher, has the input";
            EXPECT_TRUE(Above(box, form)) << "the box is hidden behind its launcher";
            // Answered with a key, as a person in front of it would.
            Tap(VK_RETURN);
            EXPECT_TRUE(WaitFor([&] { return !first.ErrorBox(); }, 5s)) << "the box did not take the key";
            EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(form) != FALSE; }, 5s));
        }
    }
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
