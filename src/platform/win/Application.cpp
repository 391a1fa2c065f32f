#include "Application.h"

#include "AnsiText.h"
#include "SysUtils.h"

#include <new>

TApplication* Application = nullptr;

namespace {

// Posted to the application window: its activation passes to the main form
// once the activation itself is over.
constexpr UINT kActivateMainForm = WM_APP + 1;

// The initial title: the executable's file name up to its first dot, all but
// the first character in lower case.
std::string InitialTitle(const std::string& exePath)
{
    std::string name = exePath.substr(ExtractFilePath(exePath, IsAnsiLeadByte).size());
    name = name.substr(0, name.find('.'));
    if (name.size() > 1) {
        std::size_t first = CharNextA(name.c_str()) - name.c_str();
        CharLowerBuffA(name.data() + first, static_cast<DWORD>(name.size() - first));
    }
    return name;
}

} // namespace

TApplication::TApplication() : instance_(GetModuleHandleA(nullptr))
{
    Application = this;
    // Exceptions that leave an event handler or a window procedure come here.
    SetEventExceptionHandler([this](const std::exception* e) {
        if (e)
            HandleException(*e);
        else
            ShowException("Unexpected error");
    });
    RegisterWindowClass("TApplication", StandardWndProc, 0,
                        LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION)));
    int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    handle_ = CreateWindowExA(0, "TApplication", InitialTitle(ExeName()).c_str(),
                              WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, cx / 2,
                              cy / 2, 0, 0, nullptr, nullptr, instance_, this);
}

TApplication::~TApplication()
{
    DestroyForms();
    if (handle_) {
        DetachWindow(handle_);
        DestroyWindow(handle_);
    }
    SetEventExceptionHandler(nullptr);
    Application = nullptr;
}

std::string TApplication::ExeName() const
{
    char path[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

std::string TApplication::Title() const
{
    int n = GetWindowTextLengthA(handle_);
    std::string title(n + 1, '\0');
    GetWindowTextA(handle_, title.data(), n + 1);
    title.resize(n);
    return title;
}

void TApplication::SetTitle(const std::string& title)
{
    SetWindowTextA(handle_, title.c_str());
}

void TApplication::Run()
{
    // The application window carries the taskbar button; it has no size.
    ShowWindow(handle_, SW_SHOWNOACTIVATE);
    if (mainForm_)
        mainForm_->Show();
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (HandleNavigationKey(msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

bool TApplication::HandleNavigationKey(const MSG& msg)
{
    if (msg.message != WM_KEYDOWN)
        return false;
    bool forward;
    switch (msg.wParam) {
    case VK_TAB:
        forward = GetKeyState(VK_SHIFT) >= 0;
        break;
    case VK_RIGHT:
    case VK_DOWN:
        forward = true;
        break;
    case VK_LEFT:
    case VK_UP:
        forward = false;
        break;
    default:
        return false;
    }
    for (auto& form : forms_)
        if (form->Handle() && (msg.hwnd == form->Handle() || IsChild(form->Handle(), msg.hwnd))) {
            form->SelectNext(forward);
            return true;
        }
    return false;
}

void TApplication::Terminate()
{
    PostQuitMessage(0);
}

void TApplication::Minimize()
{
    if (minimized_)
        return;
    minimized_ = true;
    hiddenByMinimize_.clear();
    for (auto& form : forms_)
        if (form->Handle() && IsWindowVisible(form->Handle())) {
            hiddenByMinimize_.push_back(form->Handle());
            ShowWindow(form->Handle(), SW_HIDE);
        }
    ShowWindow(handle_, SW_MINIMIZE);
}

void TApplication::Restore()
{
    if (!minimized_)
        return;
    minimized_ = false;
    if (IsIconic(handle_))
        ShowWindow(handle_, SW_RESTORE);
    for (HWND hwnd : hiddenByMinimize_)
        ShowWindow(hwnd, SW_SHOWNA);
    hiddenByMinimize_.clear();
    BringInputWindowForward();
}

HWND TApplication::InputWindow() const
{
    // A modal box disables the window that owns it: the box, the last active
    // popup of its owner (the main form, or the application window when no
    // form was active), is what can take input then.
    auto takesInput = [](HWND w) { return w && IsWindowVisible(w) && IsWindowEnabled(w); };
    HWND form = mainForm_ ? mainForm_->Handle() : nullptr;
    for (HWND owner : {form, handle_})
        if (HWND popup = owner ? GetLastActivePopup(owner) : nullptr; popup != owner && takesInput(popup))
            return popup;
    return takesInput(form) ? form : nullptr;
}

void TApplication::BringInputWindowForward()
{
    if (HWND target = InputWindow())
        SetForegroundWindow(target);
}

void TApplication::DestroyForms()
{
    while (!forms_.empty()) {
        forms_.back()->Destroy();
        if (forms_.back().get() == mainForm_)
            mainForm_ = nullptr;
        forms_.pop_back();
    }
}

void TApplication::HandleException(const std::exception& e)
{
    if (OnException) {
        OnException(this, e);
        return;
    }
    // Our exceptions' what() is their message; running out of memory has the
    // platform's own text.
    ShowException(dynamic_cast<const std::bad_alloc*>(&e) ? std::string(SOutOfMemory)
                                                          : std::string(e.what()));
}

void TApplication::ShowException(const std::string& message)
{
    if (HWND captured = GetCapture())
        SendMessageA(captured, WM_CANCELMODE, 0, 0);
    HWND owner = GetActiveWindow();
    if (!owner)
        owner = handle_;
    MessageBoxA(owner, ErrorBoxText(message, IsAnsiLeadByte).c_str(), Title().c_str(), MB_OK | MB_ICONERROR);
}

LRESULT CALLBACK TApplication::StandardWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    return WindowProcedure<TApplication>(hwnd, msg, wp, lp);
}

LRESULT TApplication::WndProc(UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_SYSCOMMAND:
        if (SystemCommand(wp))
            return 0;
        break;
    case WM_SIZE:
        Resized(wp);
        break;
    case WM_ACTIVATE:
        Activated(LOWORD(wp));
        break;
    case kActivateMainForm:
        BringInputWindowForward();
        return 0;
    case WM_CLOSE:
        CloseMainForm();
        return 0;
    }
    return DefWindowProcA(handle_, msg, wp, lp);
}

bool TApplication::SystemCommand(WPARAM command)
{
    switch (command & 0xFFF0) {
    case SC_MINIMIZE:
        Minimize();
        return true;
    case SC_RESTORE:
        if (!minimized_)
            return false;
        Restore();
        return true;
    case SC_CLOSE:
        CloseMainForm();
        return true;
    }
    return false;
}

void TApplication::Resized(WPARAM type)
{
    // Restored from outside, e.g. by another start of the program.
    if (type == SIZE_RESTORED && minimized_)
        Restore();
}

void TApplication::Activated(WORD state)
{
    // Activation of the application window passes to its main window.
    if (state != WA_INACTIVE && mainForm_ && IsWindowVisible(mainForm_->Handle()))
        PostMessageA(handle_, kActivateMainForm, 0, 0);
}

void TApplication::CloseMainForm()
{
    if (mainForm_)
        mainForm_->Close();
}
