// OLE and the shell, which the program loads only when first needed: start-up
// leaves COM alone on the user-interface thread, and the platform's shell
// calls start it before they call the shell (that the program imports neither
// library is checked on its import table: tests/startup). A process of its
// own, so that nothing else has started OLE first.
#include "Application.h"
#include "SystemLibrary.h"

#include <objbase.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The form of the form layer's tests (TestForm.form), its handlers bound to
// nothing: here it only stands for a window that start-up builds and shows.
class TQuietForm : public TForm {
public:
    TNotifyEvent NotifyMethod(std::string_view name) override
    {
        if (name == "FormMouseLeave" || name == "ButtonMouseEnter" || name == "PictureClick" ||
            name == "CoverClick")
            return [](TObject*) {};
        return nullptr;
    }
    TMouseMoveEvent MouseMoveMethod(std::string_view name) override
    {
        if (name == "FormMouseMove")
            return [](TObject*, TShiftState, int, int) {};
        return nullptr;
    }
    const char* ClassName() const override { return "TTestForm"; }
};

// Whether COM is initialised apartment-threaded on this thread; the probe
// leaves the thread as it found it.
bool ComReady()
{
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(hr))
        CoUninitialize();
    return hr == S_FALSE;
}

void PumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

} // namespace

TEST(ShellOle, StartUpLeavesComAloneAndEachShellCallStartsItFirst)
{
    {
        // What start-up does before the first click: the application, a form
        // built from its layout, shown and painted.
        TApplication application;
        TQuietForm* form = nullptr;
        application.CreateForm(form);
        ASSERT_TRUE(form && form->Handle());
        ShowWindow(form->Handle(), SW_SHOWNORMAL);
        UpdateWindow(form->Handle());
        PumpMessages();
        EXPECT_FALSE(ComReady()) << "start-up initialised COM";
    }

    // A file that does not exist: the shell opens nothing.
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string missing = std::string(temp) + "zen-no-such-file.zen-none";
    const std::wstring missingW(missing.begin(), missing.end());
    const struct {
        const char* call;
        std::function<void()> open;
    } cases[] = {
        {"ShellOpenW", [&] { ShellOpenW(nullptr, L"open", missingW.c_str(), nullptr, nullptr, SW_SHOW); }},
        {"ShellOpenA",
         [&] { ShellOpenA(nullptr, "open", missing.c_str(), missing.c_str(), nullptr, SW_SHOWNORMAL); }},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(ComReady()) << c.call << ": before";
        c.open();
        EXPECT_TRUE(ComReady()) << c.call << ": COM is ready on the calling thread after the call";
        c.open();
        StopOle();
        EXPECT_FALSE(ComReady()) << c.call << ": one stop balances however many calls";
    }
}
