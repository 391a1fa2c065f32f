// The controls' guard against exceptions, on its own: no application object,
// only a window of a control and the handler that a test installs.
#include "Controls.h"
#include "SysUtils.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr UINT kThrowOurs = WM_APP + 1, kThrowStandard = WM_APP + 2, kThrowOther = WM_APP + 3;

// A control whose window procedure fails on the messages above, as the
// platform's own code may while painting or when memory runs out.
class TThrowingControl : public TWinControl {
public:
    int handled = 0;

protected:
    const char* WindowClassName() const override { return "TThrowingControl"; }
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        switch (msg) {
        case kThrowOurs:
            throw EReadError("Stream read error");
        case kThrowStandard:
            throw std::runtime_error("not one of ours");
        case kThrowOther:
            throw 42;
        case WM_APP + 4:
            return ++handled;
        }
        return TWinControl::WndProc(msg, wp, lp);
    }
};

// The least a control needs of its parent: a window to lie in.
class TBareParent : public TControlParent {
public:
    TBareParent()
        : window_(CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr))
    {
    }
    ~TBareParent() { DestroyWindow(window_); }
    HWND Handle() const override { return window_; }
    int ClientWidth() const override { return 100; }
    int ClientHeight() const override { return 100; }
    void PaintSurface(HDC, const RECT&) override {}
    PointerTracker& Pointer() override { throw std::logic_error("no pointer tracking here"); }
    TGraphicControl* GraphicControlAt(POINT) const override { return nullptr; }
    TWinControl* ControlOfWindow(HWND) const override { return nullptr; }
    void SurfaceLeft() override {}
    void NoteFocus(TWinControl*) override {}

private:
    HWND window_;
};

// Installs a handler for the time of one test and removes it afterwards.
class InstalledHandler {
public:
    explicit InstalledHandler(TEventExceptionHandler handler)
    {
        SetEventExceptionHandler(std::move(handler));
    }
    ~InstalledHandler() { SetEventExceptionHandler(nullptr); }
};

// The text of the message box that the thread shows, read and answered from
// inside the box's own message loop.
std::string boxText;

void CALLBACK AnswerErrorBox(HWND, UINT, UINT_PTR timer, DWORD)
{
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM) -> BOOL {
            char name[16] = {};
            GetClassNameA(window, name, sizeof name);
            if (std::string(name) != "#32770" || !IsWindowVisible(window))
                return TRUE;
            char text[256] = {};
            GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
            boxText = text;
            PostMessageA(window, WM_COMMAND, IDOK, 0);
            return FALSE;
        },
        0);
    if (!boxText.empty())
        KillTimer(nullptr, timer);
}

} // namespace

TEST(Controls, AnExceptionInAControlsWindowProcedureReachesTheInstalledHandler)
{
    // Exceptions from outside any event handler (painting, memory) are caught
    // by the one window procedure; each must reach the handler, and the
    // window goes on handling its messages.
    std::vector<std::string> seen;
    InstalledHandler guard([&seen](const std::exception* e) { seen.push_back(e ? e->what() : "(other)"); });
    TBareParent parent;
    TThrowingControl control;
    control.Parent = &parent;
    control.SetBounds(0, 0, 20, 20);
    control.CreateHandle();
    ASSERT_TRUE(control.Handle());

    struct Case {
        UINT msg;
        const char* expected;
    } cases[] = {
        {kThrowOurs, "Stream read error"},
        {kThrowStandard, "not one of ours"},
        {kThrowOther, "(other)"},
    };
    for (const Case& c : cases) {
        seen.clear();
        EXPECT_EQ(SendMessageA(control.Handle(), c.msg, 0, 0), 0) << c.expected;
        EXPECT_EQ(seen, std::vector<std::string>{c.expected});
    }
    EXPECT_EQ(SendMessageA(control.Handle(), WM_APP + 4, 0, 0), 1) << "the window still works";
}

TEST(Controls, WithNoHandlerInstalledAnEventsExceptionShowsAPlainErrorBox)
{
    // No application object exists here: the controls need none to report
    // an exception.
    SetEventExceptionHandler(nullptr);
    boxText.clear();
    UINT_PTR timer = SetTimer(nullptr, 0, 50, AnswerErrorBox);
    ASSERT_NE(timer, 0u);
    bool ran = false;
    TNotifyEvent event = [&ran](TObject*) {
        ran = true;
        throw EOutOfMemory("Out of memory");
    };
    FireEvent(event, nullptr);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(ran);
    EXPECT_EQ(boxText, "Out of memory");
}
