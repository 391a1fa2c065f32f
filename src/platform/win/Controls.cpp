/*
 * Routes exceptions caught during event dispatch to the installed handler, or to a plain error box
 * when none is installed, and holds the shared Win32 helpers for window classes, mouse parameters
 * and cursors. It also implements the base control behaviour: applying layout properties,
 * invalidating a drawn control through its parent's window, and creating, moving, destroying and
 * dispatching messages for windowed controls.
 */
#include "Controls.h"

#include "FormText.h"

#include <windowsx.h>

namespace {

// Empty until SetEventExceptionHandler installs one; Report then falls back to the plain box.
TEventExceptionHandler installedHandler;

// Without an application there is no title to caption the box with.
void ShowPlainErrorBox(const std::exception* e)
{
    MessageBoxA(GetActiveWindow(), e ? e->what() : "Unexpected error", nullptr, MB_OK | MB_ICONERROR);
}

void Report(const std::exception* e)
{
    // A copy: the handler may install another while it runs.
    const TEventExceptionHandler handler = installedHandler;
    if (handler)
        handler(e);
    else
        ShowPlainErrorBox(e);
}

} // namespace

void SetEventExceptionHandler(TEventExceptionHandler handler)
{
    installedHandler = std::move(handler);
}

void HandleEventException()
{
    try {
        // Rethrows the exception being handled, so this must only be called inside a catch block;
        // a std::exception passes its message, anything else passes null.
        throw;
    } catch (const std::exception& e) {
        Report(&e);
    } catch (...) {
        Report(nullptr);
    }
}

void RegisterWindowClass(const char* name, WNDPROC procedure, UINT style, HICON icon)
{
    WNDCLASSA existing;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    // A class registered by an earlier control of the same kind is kept as it is, with its first
    // style and icon, since registering it again would fail.
    if (GetClassInfoA(instance, name, &existing))
        return;
    WNDCLASSA wc{};
    wc.style = style;
    wc.lpfnWndProc = procedure;
    wc.hInstance = instance;
    wc.lpszClassName = name;
    wc.hIcon = icon;
    RegisterClassA(&wc);
}

POINT PointFromLParam(LPARAM lp)
{
    // GET_X_LPARAM sign-extends, so a point left of or above the client area (seen while the mouse
    // is captured) comes out negative, not near 65535.
    return POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
}

TShiftState ShiftFromKeys(WPARAM keys)
{
    TShiftState s;
    s.Shift = keys & MK_SHIFT;
    s.Ctrl = keys & MK_CONTROL;
    s.Left = keys & MK_LBUTTON;
    s.Right = keys & MK_RBUTTON;
    s.Middle = keys & MK_MBUTTON;
    // The mouse key flags have no Alt bit, so Alt is read from the keyboard state, where a
    // negative value means the key is down.
    s.Alt = GetKeyState(VK_MENU) < 0;
    return s;
}

HCURSOR CursorFor(TCursor cursor)
{
    return LoadCursorA(nullptr,
                       reinterpret_cast<LPCSTR>(cursor == TCursor::crHandPoint ? IDC_HAND : IDC_ARROW));
}

// ---- TControl -------------------------------------------------------------

void TControl::SetBounds(int left, int top, int width, int height)
{
    Left = left;
    Top = top;
    Width = width;
    Height = height;
}

bool TControl::SetProperty(const std::string& name, const std::string& value, const TFormResources&)
{
    if (name == "Cursor") {
        // An unknown Cursor value raises; an unknown property name returns false instead, so a
        // derived control or the caller can still handle it.
        if (value == "crHandPoint")
            Cursor = TCursor::crHandPoint;
        else if (value == "crDefault")
            Cursor = TCursor::crDefault;
        else
            RaiseInvalidPropertyValue(value);
    } else if (name == "Left")
        Left = LayoutInt(value);
    else if (name == "Top")
        Top = LayoutInt(value);
    else if (name == "Width")
        Width = LayoutInt(value);
    else if (name == "Height")
        Height = LayoutInt(value);
    else
        return false;
    return true;
}

void TGraphicControl::Invalidate()
{
    if (Parent && Parent->Handle()) {
        // In the parent's client coordinates; erasing is requested so the form's background is
        // repainted under the control's area.
        RECT r{Left, Top, Left + Width, Top + Height};
        InvalidateRect(Parent->Handle(), &r, TRUE);
    }
}

// ---- TWinControl ----------------------------------------------------------

TWinControl::~TWinControl()
{
    if (handle_) {
        // Detached first so the messages that DestroyWindow sends no longer reach this object,
        // which is being destroyed.
        DetachWindow(handle_);
        DestroyWindow(handle_);
    }
}

void TWinControl::SetBounds(int left, int top, int width, int height)
{
    // Each face a button loads sets its size again; the window moves only
    // when the size changes.
    if (left == Left && top == Top && width == Width && height == Height)
        return;
    TControl::SetBounds(left, top, width, height);
    if (handle_)
        SetWindowPos(handle_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool TWinControl::SetProperty(const std::string& name, const std::string& value,
                              const TFormResources& resources)
{
    if (name == "TabOrder") {
        TabOrder = LayoutInt(value);
        return true;
    }
    return TControl::SetProperty(name, value, resources);
}

void TWinControl::CreateHandle()
{
    if (handle_)
        return;
    RegisterWindowClass(WindowClassName(), StandardWndProc, 0);
    // Passing this lets WindowProcedure bind the window to the object on WM_NCCREATE; Parent must
    // be set and already have its window.
    handle_ =
        CreateWindowExA(0, WindowClassName(), "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP, Left,
                        Top, Width, Height, Parent->Handle(), nullptr, GetModuleHandleA(nullptr), this);
    // Later controls lie above earlier ones.
    SetWindowPos(handle_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWinControl::Invalidate()
{
    // A window that is not shown is painted whole when it is.
    if (handle_ && IsWindowVisible(handle_))
        InvalidateRect(handle_, nullptr, FALSE);
}

LRESULT CALLBACK TWinControl::StandardWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    return WindowProcedure<TWinControl>(hwnd, msg, wp, lp);
}

LRESULT TWinControl::WndProc(UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_SETCURSOR:
        if (LOWORD(lp) == HTCLIENT) {
            SetCursor(CursorFor(Cursor));
            return TRUE;
        }
        break;
    case WM_SETFOCUS:
        // Records the focused control so the form's tabbing and its next activation continue from
        // it.
        Parent->NoteFocus(this);
        break;
    }
    return DefWindowProcA(handle_, msg, wp, lp);
}
