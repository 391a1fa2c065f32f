// The launcher window as a person meets it: its size and place, its buttons,
// closing, minimising and restoring, dragging, the keyboard, and a start with
// a skin file missing.
#include "Driver.h"

#include <gtest/gtest.h>

using namespace e2e;

namespace {

// A control's name and its rectangle in client pixels; tests find each button by its top-left
// corner and check its size.
struct Place {
    const char* name;
    int left, top, width, height;
};

// The eight buttons of the layout.
const Place kButtons[] = {
    {"btnClose", 674, 4, 30, 15},
    {"btnDVDRipper", 352, 108, 356, 64},
    {"btnVideoConverter", 352, 178, 356, 64},
    {"btnDVDCreater", 352, 248, 356, 64},
    {"btnAudioConverter", 352, 319, 356, 64},
    {"btnPurchase", 479, 46, 97, 34},
    {"btnHomepage", 575, 46, 97, 34},
    {"btnMin", 646, 4, 30, 15},
};

// A point of the window's own surface: inside the outline, on no control.
constexpr int kSurfaceX = 200, kSurfaceY = 120;

class Window : public ::testing::Test {
protected:
    // Each test starts from the same data file; the later tests show the second name as the window
    // caption and the first as the error box title.
    void SetUp() override { stage.WriteSysDat(Stage::SysDat(L"Zentrevo Window Suite", L"ZenWin")); }
    // Returns whatever WaitMainWindowShown gives; each test asserts it is non-null before going
    // on.
    HWND Start()
    {
        app = std::make_unique<Launcher>(stage);
        HWND form = app->WaitMainWindowShown();
        return form;
    }
    void ExpectExitZero()
    {
        // Starts non-zero so that a passing check can only come from the exit code WaitExit
        // reports.
        DWORD code = 1;
        ASSERT_TRUE(app->WaitExit(code)) << "the program did not end";
        EXPECT_EQ(code, 0u);
    }
    Stage stage;
    std::unique_ptr<Launcher> app;
};

} // namespace

TEST_F(Window, IsCentredWithItsLayoutAndTheShortNameAsCaption)
{
    HWND form = Start();
    ASSERT_TRUE(form);
    EXPECT_EQ(ClassOf(form), L"TFrmMain");
    EXPECT_EQ(WindowText(form), L"ZenWin");
    RECT client{};
    GetClientRect(form, &client);
    EXPECT_EQ(client.right, 708);
    EXPECT_EQ(client.bottom, 438);
    RECT outer = ScreenRect(form);
    // The outer width equals the 708-pixel client width, so the window has no border.
    EXPECT_EQ(outer.right - outer.left, 708) << "no frame";
    int w = GetSystemMetrics(SM_CXVIRTUALSCREEN), h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    // Centred on the virtual screen: on a 1920 x 1080 screen that is (1920 - 708) / 2 = 606 and
    // (1080 - 438) / 2 = 321.
    EXPECT_EQ(outer.left, (w - 708) / 2);
    EXPECT_EQ(outer.top, (h - 438) / 2);

    ASSERT_EQ(app->Buttons().size(), 8u);
    for (const Place& b : kButtons) {
        HWND button = app->Button(b.left, b.top);
        ASSERT_TRUE(button) << b.name << " not at its place";
        RECT r = ScreenRect(button);
        EXPECT_EQ(r.right - r.left, b.width) << b.name;
        EXPECT_EQ(r.bottom - r.top, b.height) << b.name;
    }
    // The later button lies on top where two overlap: the minimise button
    // covers the close button's two leftmost columns.
    POINT overlap = ClientToScreenPt(form, 675, 10);
    // Close spans columns 674 to 703 and minimise spans 646 to 675, so column 675 at row 10 lies
    // in both buttons.
    EXPECT_EQ(WindowFromPoint(overlap), app->Button(646, 4));
}

TEST_F(Window, TheCloseButtonEndsTheProgram)
{
    HWND form = Start();
    ASSERT_TRUE(form);
    // The offset (20, 7) lands on column 694, clear of the columns minimise covers.
    Click(app->Button(674, 4), 20, 7);
    ExpectExitZero();
}

TEST_F(Window, MinimiseHidesTheLauncherAndRestoreBringsItBackInPlace)
{
    HWND form = Start();
    ASSERT_TRUE(form);
    RECT before = ScreenRect(form);
    // The offset (10, 7) lands on column 656, well left of the close button.
    Click(app->Button(646, 4), 10, 7);
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(form); }));
    HWND appWindow = app->AppWindow();
    EXPECT_TRUE(IsIconic(appWindow)) << "the application keeps its taskbar entry, minimised";
    EXPECT_TRUE(app->Running());

    // What the taskbar button does.
    PostMessageW(appWindow, WM_SYSCOMMAND, SC_RESTORE, 0);
    // Posting SC_RESTORE to the application window does what a taskbar click would, so the
    // launcher should reappear at the place recorded before minimising.
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(form); }));
    RECT after = ScreenRect(form);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
}

TEST_F(Window, DraggingTheSurfaceMovesTheWindowAndHoveringDoesNot)
{
    HWND form = Start();
    ASSERT_TRUE(form);
    RECT start = ScreenRect(form);

    // Hovering across the surface, no button held.
    MoveTo(form, kSurfaceX, kSurfaceY);
    MoveTo(form, kSurfaceX + 30, kSurfaceY + 20);
    MoveTo(form, kSurfaceX + 60, kSurfaceY + 5);
    // Gives the program time to handle the moves before the position is read.
    Settle(500ms);
    RECT hovered = ScreenRect(form);
    EXPECT_EQ(hovered.left, start.left);
    EXPECT_EQ(hovered.top, start.top);

    // A drag with the left button held. The first move with the button down
    // starts it from where the pointer then is, so the window follows every
    // move after that one.
    POINT from = ClientToScreenPt(form, kSurfaceX, kSurfaceY);
    MoveTo(from);
    LeftDown();
    MoveTo(POINT{from.x + 1, from.y + 1});
    MoveTo(POINT{from.x + 20, from.y + 10});
    MoveTo(POINT{from.x + 41, from.y + 31});
    Settle(300ms);
    LeftUp();
    // The drag starts at from + (1, 1) and ends at from + (41, 31), so the window should move by
    // (40, 30).
    ASSERT_TRUE(WaitFor([&] { return ScreenRect(form).left == start.left + 40; }, 5s));
    RECT moved = ScreenRect(form);
    EXPECT_EQ(moved.top, start.top + 30);

    // Pressing over the picture area or a button never drags.
    for (POINT p : {POINT{200, 250}, POINT{500, 200}}) {
        // (200, 250) is in the picture area and (500, 200) is inside btnVideoConverter (352..707,
        // 178..241); both are checked against the position left by the drag above.
        POINT s = ClientToScreenPt(form, p.x, p.y);
        MoveTo(s);
        LeftDown();
        MoveTo(POINT{s.x + 25, s.y + 15});
        Settle(300ms);
        LeftUp();
        RECT now = ScreenRect(form);
        EXPECT_EQ(now.left, moved.left) << p.x << "," << p.y;
        EXPECT_EQ(now.top, moved.top) << p.x << "," << p.y;
    }
}

TEST_F(Window, FocusStartsOnCloseAndMovesInTabOrder)
{
    HWND form = Start();
    ASSERT_TRUE(form);
    SetForegroundWindow(form);
    auto at = [&](const Place& p) { return app->Button(p.left, p.top); };
    const Place& close = kButtons[0];
    const Place& ripper = kButtons[1];
    const Place& video = kButtons[2];
    const Place& min = kButtons[7];
    // Focus starts on the close button, which is first in kButtons.
    ASSERT_TRUE(WaitFor([&] { return app->FocusWindow() == at(close); }, 5s))
        << "focus is not on the close button";

    struct Step {
        WORD key;
        bool shift;
        const Place* expected;
    } steps[] = {
        {VK_TAB, false, &ripper}, {VK_RIGHT, false, &video}, {VK_UP, false, &ripper},
        {VK_LEFT, false, &close}, {VK_TAB, true, &min},      {VK_DOWN, false, &close},
    };
    // The expectations treat kButtons order as the cycle: Tab, Right and Down go forward,
    // Shift+Tab, Left and Up go back, wrapping at both ends (close back to min, min on to close).
    for (const Step& s : steps) {
        if (s.shift)
            Key(VK_SHIFT);
        Tap(s.key);
        // Passing true releases the key, as in the Space test below.
        if (s.shift)
            Key(VK_SHIFT, true);
        EXPECT_TRUE(WaitFor([&] { return app->FocusWindow() == at(*s.expected); }, 3s))
            << "after key " << s.key << (s.shift ? " with shift" : "") << " focus should be on "
            << s.expected->name;
    }
}

TEST_F(Window, EnterOnTheFocusedCloseButtonCloses)
{
    HWND form = Start();
    ASSERT_TRUE(form);
    SetForegroundWindow(form);
    ASSERT_TRUE(WaitFor([&] { return app->FocusWindow() == app->Button(674, 4); }, 5s));
    Tap(VK_RETURN);
    ExpectExitZero();
}

TEST_F(Window, SpaceOnTheFocusedCloseButtonClosesWhenReleased)
{
    HWND form = Start();
    ASSERT_TRUE(form);
    SetForegroundWindow(form);
    ASSERT_TRUE(WaitFor([&] { return app->FocusWindow() == app->Button(674, 4); }, 5s));
    // Space is pressed but not yet released; the program must still be running after the pause.
    Key(VK_SPACE);
    Settle(500ms);
    EXPECT_TRUE(app->Running()) << "held down, Space only presses the button";
    Key(VK_SPACE, true);
    ExpectExitZero();
}

TEST_F(Window, AMissingFirstFeaturesPictureShowsOneBoxAndAPlainWindow)
{
    // The first features picture is removed before the launcher starts, so loading the skin fails.
    stage.Remove(L"Skin\\dvdripper_features.bmp");
    app = std::make_unique<Launcher>(stage);
    HWND box = app->WaitErrorBox();
    ASSERT_TRUE(box) << "no error box";
    EXPECT_EQ(WindowText(box), L"Zentrevo Window Suite");
    std::wstring text = BoxText(box);
    std::wstring expectedStart =
        L"Cannot open file \"" + stage.Path(L"Skin\\dvdripper_features.bmp") + L"\". ";
    // The message starts with the quoted full path and ". ", then some reason follows.
    EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart) << std::string(text.begin(), text.end());
    EXPECT_EQ(text.back(), L'.');
    // The message ends with exactly one period, not a doubled one.
    EXPECT_NE(text.substr(text.size() - 2), L"..");
    PressOk(box);

    HWND form = app->WaitMainWindowShown();
    ASSERT_TRUE(form) << "the window is shown all the same";
    EXPECT_FALSE(app->ErrorBox()) << "only one box";
    // With the skin load failed, the caption is "FrmMain" rather than the short name.
    EXPECT_EQ(WindowText(form), L"FrmMain");
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    // GetWindowRgn returns ERROR when no region is set, so the window keeps its full rectangle.
    EXPECT_EQ(GetWindowRgn(form, rgn), ERROR) << "no outline: the whole rectangle";
    DeleteObject(rgn);
    // The surface shows the window colour, the buttons their design-time faces.
    EXPECT_EQ(ScreenPixel(ClientToScreenPt(form, kSurfaceX, kSurfaceY)), GetSysColor(COLOR_BTNFACE));
    // The point (552, 113) lies inside btnDVDRipper.
    EXPECT_EQ(ScreenPixel(ClientToScreenPt(form, 352 + 200, 108 + 5)), RGB(192, 192, 192));
    // The picture area keeps its design-time JPEG, a light grey placeholder.
    COLORREF placeholder = ScreenPixel(ClientToScreenPt(form, 50 + 10, 151 + 10));
    // Each channel may differ from 212 by up to 4.
    for (int channel : {GetRValue(placeholder), GetGValue(placeholder), GetBValue(placeholder)})
        EXPECT_NEAR(channel, 212, 4);

    // The close button still ends the program normally after the failed start.
    Click(app->Button(674, 4), 20, 7);
    ExpectExitZero();
}
