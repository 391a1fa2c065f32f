/*
 * Runs the program's windows. One window procedure routes each message to the control, form or
 * application object kept in that window's user data. A form reads its layout from an RCDATA
 * resource named after its class, makes its child controls, scales them to the measured text
 * height and creates a borderless popup owned by the application window. The form draws OnPaint
 * and its graphic controls itself, hit-tests presses against them, holds the pointer for the
 * pressed one and tracks which control the pointer is over. The application keeps the forms, runs
 * the message loop that steers Tab and arrow keys to SelectNext, and minimizes and restores the
 * visible forms together with its own zero-size window.
 */
#include "Forms.h"

#include "AnsiText.h"
#include "BmpButton.h"
#include "ExtCtrls.h"
#include "SysUtils.h"

#include <ole2.h>
#include <windowsx.h>

#include <algorithm>

// Set by the TApplication constructor and cleared by its destructor; forms use it to reach the
// owner window and to report exceptions.
TApplication* Application = nullptr;

namespace {

// Marks the form's own surface as the place of the pointer.
const TControl kSurface;

// Posted by the application window to itself; values from WM_APP upward are free for private
// messages.
constexpr UINT WM_ACTIVATE_MAIN_FORM = WM_APP + 1;

void RegisterWindowClass(const char* name, WNDPROC proc, UINT style)
{
    WNDCLASSA existing;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    // A class is registered once per process under its name; later windows of the same name reuse
    // it and keep the style of the first registration.
    if (GetClassInfoA(instance, name, &existing))
        return;
    WNDCLASSA wc{};
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.lpszClassName = name;
    wc.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    RegisterClassA(&wc);
}

HCURSOR CursorFor(TCursor cursor)
{
    // Any cursor other than crHandPoint shows the arrow.
    return LoadCursorA(nullptr,
                       reinterpret_cast<LPCSTR>(cursor == TCursor::crHandPoint ? IDC_HAND : IDC_ARROW));
}

TShiftState ShiftFrom(WPARAM keys)
{
    TShiftState s;
    s.Shift = keys & MK_SHIFT;
    s.Ctrl = keys & MK_CONTROL;
    s.Left = keys & MK_LBUTTON;
    s.Right = keys & MK_RBUTTON;
    s.Middle = keys & MK_MBUTTON;
    // Mouse key flags carry no Alt state, so it is read from the keyboard state, where a negative
    // value means the key is down.
    s.Alt = GetKeyState(VK_MENU) < 0;
    return s;
}

bool ParseInt(const std::string& value, int& out)
{
    char* end = nullptr;
    long n = std::strtol(value.c_str(), &end, 10);
    // strtol leaves end at the terminator for an empty string, so "" is rejected explicitly;
    // trailing text such as "12px" stops end early and is rejected too.
    if (value.empty() || *end != '\0')
        return false;
    out = static_cast<int>(n);
    return true;
}

std::vector<std::uint8_t> ResourceBytes(HINSTANCE module, const std::string& name)
{
    HRSRC res = FindResourceA(module, name.c_str(), reinterpret_cast<LPCSTR>(RT_RCDATA));
    HGLOBAL loaded = res ? LoadResource(module, res) : nullptr;
    const auto* data = loaded ? static_cast<const std::uint8_t*>(LockResource(loaded)) : nullptr;
    if (!data)
        throw Exception(FormatText("Resource %s not found", {name}));
    return std::vector<std::uint8_t>(data, data + SizeofResource(module, res));
}

// Set by TForm::Construct before a layout is read; LoadResourcePicture reads from it.
HINSTANCE LayoutModule = nullptr;

// The pointer's place on screen. The query fails on a locked or secure
// desktop: the pointer is then on no window of ours.
bool PointerPosition(POINT& pt)
{
    return GetCursorPos(&pt) != FALSE;
}

} // namespace

// Design-time pictures named in a layout are resources of the program.
void LoadResourcePicture(TGraphic& graphic, const std::string& name)
{
    // Throws Exception when LayoutModule has no resource of that name.
    std::vector<std::uint8_t> bytes = ResourceBytes(LayoutModule, name);
    graphic.LoadFromMemory(bytes.data(), bytes.size());
}

// The one window procedure of our windows: the object comes with WM_NCCREATE
// and is kept in the window's user data; every message goes to its WndProc,
// and no exception crosses back into Windows.
template <class T> LRESULT RouteMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    // WM_NCCREATE carries the object passed as the last argument of CreateWindowExA; setting
    // handle_ here lets WndProc use it for messages that arrive before CreateWindowExA returns.
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<T*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
        self->handle_ = hwnd;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<T*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // Messages sent before WM_NCCREATE, and after a destructor has cleared the user data, go
    // straight to the default procedure.
    if (!self)
        return DefWindowProcA(hwnd, msg, wp, lp);
    LRESULT result = 0;
    // If WndProc throws, the assignment never happens and 0 is returned.
    Dispatch([&] { result = self->WndProc(msg, wp, lp); });
    return result;
}

// ---- controls ----------------------------------------------------------------

void TControl::SetBounds(int left, int top, int width, int height)
{
    Left = left;
    Top = top;
    Width = width;
    Height = height;
}

bool TControl::SetProperty(const std::string& name, const std::string& value)
{
    int n = 0;
    // A known name whose value is not an integer returns false, just as an unknown name does; Left
    // = abc is rejected.
    if (name == "Left" && ParseInt(value, n))
        Left = n;
    else if (name == "Top" && ParseInt(value, n))
        Top = n;
    else if (name == "Width" && ParseInt(value, n))
        Width = n;
    else if (name == "Height" && ParseInt(value, n))
        Height = n;
    else if (name == "Cursor")
        Cursor = value == "crHandPoint" ? TCursor::crHandPoint : TCursor::crDefault;
    else
        return false;
    return true;
}

void TGraphicControl::Invalidate()
{
    // Nothing is invalidated before the parent has a window.
    if (Parent && Parent->Handle()) {
        RECT r{Left, Top, Left + Width, Top + Height};
        // The rectangle is in the parent's client coordinates, and erasing is requested so the
        // form's background is repainted under the control before it draws.
        InvalidateRect(Parent->Handle(), &r, TRUE);
    }
}

TWinControl::~TWinControl()
{
    if (handle_) {
        // The user data is cleared first, so messages sent during DestroyWindow reach the default
        // procedure rather than this object while it is being destroyed.
        SetWindowLongPtrA(handle_, GWLP_USERDATA, 0);
        DestroyWindow(handle_);
    }
}

void TWinControl::SetBounds(int left, int top, int width, int height)
{
    TControl::SetBounds(left, top, width, height);
    // Before the handle exists only the fields change; CreateHandle later uses them as the
    // window's first bounds.
    if (handle_)
        SetWindowPos(handle_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool TWinControl::SetProperty(const std::string& name, const std::string& value)
{
    int n = 0;
    // TabOrder is the only property added at this level; everything else goes to TControl.
    if (name == "TabOrder" && ParseInt(value, n)) {
        TabOrder = n;
        return true;
    }
    return TControl::SetProperty(name, value);
}

void TWinControl::CreateHandle()
{
    // A second call does nothing.
    if (handle_)
        return;
    RegisterWindowClass(WindowClassName(), StdWndProc, 0);
    // Parent must already have a window; this is passed through to RouteMessage, which stores it
    // in the user data.
    handle_ =
        CreateWindowExA(0, WindowClassName(), "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP, Left,
                        Top, Width, Height, Parent->Handle(), nullptr, GetModuleHandleA(nullptr), this);
    // Later controls lie above earlier ones.
    SetWindowPos(handle_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWinControl::Invalidate()
{
    if (handle_)
        InvalidateRect(handle_, nullptr, FALSE);
}

LRESULT CALLBACK TWinControl::StdWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    return RouteMessage<TWinControl>(hwnd, msg, wp, lp);
}

LRESULT TWinControl::WndProc(UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_SETCURSOR:
        // The control sets its own cursor only over its client area; elsewhere the default
        // procedure chooses.
        if (LOWORD(lp) == HTCLIENT) {
            SetCursor(CursorFor(Cursor));
            return TRUE;
        }
        break;
    case WM_SETFOCUS:
        // Tells the form which control has focus, so SelectNext continues from it and a later
        // activation restores it.
        Parent->NoteFocus(this);
        break;
    }
    return DefWindowProcA(handle_, msg, wp, lp);
}

// ---- form ----------------------------------------------------------------------

TForm::TForm() = default;

TForm::~TForm()
{
    // Destroy returns at once when the application has already destroyed this form, so OnDestroy
    // runs at most once.
    Destroy();
}

std::string TForm::Caption() const
{
    return caption_;
}

void TForm::SetCaption(const std::string& text)
{
    caption_ = text;
    if (handle_)
        SetWindowTextA(handle_, text.c_str());
}

void TForm::BindComponent(std::string_view, TControl*) {}

TNotifyEvent TForm::NotifyMethod(std::string_view)
{
    // By default no handler is published, so every handler named in a layout binds to null.
    return nullptr;
}

TMouseMoveEvent TForm::MouseMoveMethod(std::string_view)
{
    return nullptr;
}

void TForm::Construct(HINSTANCE module)
{
    std::string name = ClassName();
    // The resource is named after the class in upper case; the unsigned char cast keeps toupper
    // defined for bytes above 127.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    std::vector<std::uint8_t> text = ResourceBytes(module, name);
    // Set before the controls are read, so pictures they load come from the same module as the
    // layout.
    LayoutModule = module;
    ReadLayout(module,
               ParseFormText(std::string_view(reinterpret_cast<const char*>(text.data()), text.size())));
    ScaleLayout();
    // An exception from OnCreate is shown by the application and does not stop construction.
    if (OnCreate) {
        try {
            OnCreate(this);
        } catch (const std::exception& e) {
            Application->HandleException(e);
        }
    }
}

void TForm::ReadLayout(HINSTANCE, const TFormObject& layout)
{
    for (const auto& [name, value] : layout.Properties) {
        int n = 0;
        // An integer property is taken only when its value parses; a bad value or an unknown name
        // is skipped without error.
        if (name == "Left" && ParseInt(value, n))
            left_ = n;
        else if (name == "Top" && ParseInt(value, n))
            top_ = n;
        else if (name == "ClientWidth" && ParseInt(value, n))
            clientWidth_ = n;
        else if (name == "ClientHeight" && ParseInt(value, n))
            clientHeight_ = n;
        else if (name == "Caption")
            caption_ = value;
        else if (name == "Font.Height" && ParseInt(value, n))
            fontHeight_ = n;
        else if (name == "Font.Name")
            fontName_ = value;
        else if (name == "TextHeight" && ParseInt(value, n))
            designTextHeight_ = n;
        else if (name == "Position")
            centre_ = value == "poDesktopCenter";
        else if (name == "OnCreate")
            OnCreate = NotifyMethod(value);
        else if (name == "OnDestroy")
            OnDestroy = NotifyMethod(value);
        else if (name == "OnPaint")
            OnPaint = NotifyMethod(value);
        else if (name == "OnMouseLeave")
            OnMouseLeave = NotifyMethod(value);
        else if (name == "OnMouseMove")
            OnMouseMove = MouseMoveMethod(value);
        // BorderStyle bsNone, Color clBtnFace, OldCreateOrder False and the
        // font's charset and colour are what this form always does.
    }
    Name = layout.Name;
    // The form's window is made before the children, whose windows need it as their parent.
    CreateHandle();

    for (const TFormObject& child : layout.Children) {
        std::unique_ptr<TControl> control;
        if (child.ClassName == "TImage")
            control = std::make_unique<TImage>();
        else if (child.ClassName == "TRzBmpButton")
            control = std::make_unique<TRzBmpButton>();
        else
            throw Exception(FormatText("Class %s not found", {child.ClassName}));
        control->Name = child.Name;
        control->Parent = this;
        // Handler properties are bound here; every other property goes to the control, and one it
        // rejects is ignored.
        for (const auto& [name, value] : child.Properties) {
            if (name == "OnClick")
                control->OnClick = NotifyMethod(value);
            else if (name == "OnMouseEnter") {
                // OnMouseEnter binds only on a windowed control; on a graphic control it is
                // dropped.
                if (auto* win = dynamic_cast<TWinControl*>(control.get()))
                    win->OnMouseEnter = NotifyMethod(value);
            } else
                control->SetProperty(name, value);
        }
        // Bound before the move below empties control.
        BindComponent(child.Name, control.get());
        if (auto* win = dynamic_cast<TWinControl*>(control.get())) {
            // Windowed controls get their windows in layout order, and each is raised to the top,
            // so later ones lie above earlier ones.
            win->CreateHandle();
            // A negative TabOrder keeps a control out of keyboard navigation.
            if (win->TabOrder >= 0)
                tabOrder_.push_back(win);
        }
        components_.push_back(std::move(control));
    }
    // stable_sort keeps layout order among controls with equal TabOrder.
    std::stable_sort(tabOrder_.begin(), tabOrder_.end(),
                     [](const TWinControl* a, const TWinControl* b) { return a->TabOrder < b->TabOrder; });
}

void TForm::ScaleLayout()
{
    // The font is first sized for the screen's pixel density, then the
    // layout follows the text height that font measures here.
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    // The font height is given for 96 dpi; at 144 dpi, -11 becomes MulDiv(-11, 144, 96) = -17,
    // which is -16.5 rounded.
    int height = dpi != 96 ? MulDiv(fontHeight_, dpi, 96) : fontHeight_;
    HFONT font =
        CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, fontName_.c_str());
    HGDIOBJ old = SelectObject(screen, font);
    SIZE size{};
    GetTextExtentPoint32A(screen, "0", 1, &size);
    // The old font is selected back before the new one is deleted, since GDI must not delete a
    // font still selected into a DC.
    SelectObject(screen, old);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);

    int measured = size.cy;
    // Only a positive measurement that differs from the design height rescales the client size and
    // each control's edges through ScaleEdge.
    if (measured > 0 && measured != designTextHeight_) {
        int d = designTextHeight_;
        clientWidth_ = ScaleEdge(clientWidth_, measured, d);
        clientHeight_ = ScaleEdge(clientHeight_, measured, d);
        for (auto& c : components_) {
            int l = ScaleEdge(c->Left, measured, d), t = ScaleEdge(c->Top, measured, d);
            // Right and bottom are scaled as edges and the size is their difference, so controls
            // that touch in the layout still touch after scaling.
            int r = ScaleEdge(c->Left + c->Width, measured, d),
                b = ScaleEdge(c->Top + c->Height, measured, d);
            c->SetBounds(l, t, r - l, b - t);
        }
    }
    // For this frameless popup the window size equals the client size.
    SetWindowPos(handle_, nullptr, left_, top_, clientWidth_, clientHeight_, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::CreateHandle()
{
    // CS_DBLCLKS makes a second quick press arrive as WM_LBUTTONDBLCLK.
    RegisterWindowClass(ClassName(), StdWndProc, CS_DBLCLKS);
    // A borderless popup owned by the application window: no frame, no
    // taskbar button of its own; its outer size is its client size.
    handle_ = CreateWindowExA(0, ClassName(), caption_.c_str(), WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                              left_, top_, clientWidth_, clientHeight_, Application->Handle(), nullptr,
                              GetModuleHandleA(nullptr), this);
}

void TForm::Show()
{
    // Centring happens only on the first Show; later calls keep the position. A form 400 wide on a
    // 1920-wide virtual screen gets left 760; a form wider than the screen is clamped to 0.
    if (!shown_ && centre_) {
        int w = GetSystemMetrics(SM_CXVIRTUALSCREEN), h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
        left_ = std::max(0, (w - clientWidth_) / 2);
        top_ = std::max(0, (h - clientHeight_) / 2);
        SetWindowPos(handle_, nullptr, left_, top_, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    shown_ = true;
    ShowWindow(handle_, SW_SHOWNORMAL);
    SetForegroundWindow(handle_);
}

void TForm::Close()
{
    // Closing the main form ends the message loop; any other form is only hidden and keeps its
    // window.
    if (Application->MainForm() == this)
        Application->Terminate();
    else
        ShowWindow(handle_, SW_HIDE);
}

LRESULT TForm::Perform(UINT msg, WPARAM wp, LPARAM lp)
{
    // Calls WndProc directly rather than through RouteMessage, so an exception from it reaches the
    // caller.
    return WndProc(msg, wp, lp);
}

void TForm::PaintBackground(HDC dc, const RECT& area)
{
    // Fills the requested area, then lets OnPaint draw through Canvas on that DC; the previous
    // canvas handle is restored afterwards.
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    HDC saved = canvas_.Handle;
    canvas_.Handle = dc;
    if (OnPaint)
        Dispatch([&] { OnPaint(this); });
    canvas_.Handle = saved;
}

void TForm::Paint()
{
    PAINTSTRUCT ps;
    // BeginPaint sends WM_ERASEBKGND, which fills the background before OnPaint draws.
    HDC dc = BeginPaint(handle_, &ps);
    HDC saved = canvas_.Handle;
    canvas_.Handle = dc;
    if (OnPaint)
        Dispatch([&] { OnPaint(this); });
    canvas_.Handle = saved;
    // Graphic controls are drawn after OnPaint and in component order, so later ones cover earlier
    // ones.
    for (auto& c : components_)
        if (auto* g = dynamic_cast<TGraphicControl*>(c.get()))
            Dispatch([&] { g->Paint(dc); });
    EndPaint(handle_, &ps);
}

TGraphicControl* TForm::GraphicControlAt(POINT client) const
{
    // Searching from the last component back makes the control drawn on top win the hit test.
    for (auto it = components_.rbegin(); it != components_.rend(); ++it)
        if (auto* g = dynamic_cast<TGraphicControl*>(it->get()); g && g->Contains(client))
            return g;
    return nullptr;
}

void TForm::TrackLeave()
{
    // Each WM_MOUSELEAVE ends TME_LEAVE tracking, so it must be armed again to get the next one.
    TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, handle_, 0};
    TrackMouseEvent(&tme);
}

HWND TForm::WindowUnderPointer() const
{
    POINT pt;
    if (!PointerPosition(pt))
        return nullptr;
    if (IsWindowEnabled(handle_))
        return WindowFromPoint(pt);
    // While a modal box has disabled the form, the system names no window of
    // ours under the pointer: ask the form's own geometry instead.
    RECT r;
    GetWindowRect(handle_, &r);
    if (!PtInRect(&r, pt))
        return nullptr;
    POINT client = pt;
    ScreenToClient(handle_, &client);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    // The window region is in window coordinates, hence the offset from the window's upper-left
    // corner; with no region set, GetWindowRgn returns ERROR and the whole rectangle counts.
    bool outside = GetWindowRgn(handle_, region) != ERROR && !PtInRegion(region, pt.x - r.left, pt.y - r.top);
    DeleteObject(region);
    if (outside)
        return nullptr;
    // Returns the form itself where no visible child lies under the point.
    return ChildWindowFromPointEx(handle_, client, CWP_SKIPINVISIBLE);
}

bool TForm::PointerOnSurface() const
{
    POINT pt;
    if (!PointerPosition(pt) || WindowUnderPointer() != handle_)
        return false;
    ScreenToClient(handle_, &pt);
    // The surface means the form's own window with no graphic control under the pointer.
    return !GraphicControlAt(pt);
}

void TForm::NoteMouseControl(const TControl* control)
{
    // A repeated note for the same control changes nothing, so the handlers below run once per
    // change.
    if (control == mouseControl_)
        return;
    const TControl* previous = mouseControl_;
    mouseControl_ = control;
    // A control the pointer has gone from hears it from here too, in case
    // its own leave notice never came.
    for (auto& c : components_)
        if (c.get() == previous)
            if (auto* w = dynamic_cast<TWinControl*>(c.get()))
                w->PointerLeft();
    // OnMouseLeave fires only when the pointer goes from the bare surface, whether onto a control
    // or out of the form.
    if (previous == &kSurface && OnMouseLeave)
        Dispatch([&] { OnMouseLeave(this); });
}

void TForm::SelectNext(bool forward)
{
    if (tabOrder_.empty())
        return;
    auto it = std::find(tabOrder_.begin(), tabOrder_.end(), activeControl_);
    std::size_t n = tabOrder_.size();
    std::size_t i =
        it == tabOrder_.end() ? (forward ? n - 1 : 0) : static_cast<std::size_t>(it - tabOrder_.begin());
    // Adding n before subtracting keeps the unsigned index from wrapping below zero.
    i = forward ? (i + 1) % n : (i + n - 1) % n;
    activeControl_ = tabOrder_[i];
    SetFocus(activeControl_->Handle());
}

LRESULT CALLBACK TForm::StdWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    return RouteMessage<TForm>(hwnd, msg, wp, lp);
}

LRESULT TForm::WndProc(UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_ERASEBKGND: {
        RECT r;
        // The clip box limits the fill to the area being repainted.
        GetClipBox(reinterpret_cast<HDC>(wp), &r);
        FillRect(reinterpret_cast<HDC>(wp), &r, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case WM_PAINT:
        Paint();
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(lp) == HTCLIENT) {
            POINT pt;
            TGraphicControl* g = nullptr;
            if (PointerPosition(pt)) {
                ScreenToClient(handle_, &pt);
                g = GraphicControlAt(pt);
            }
            SetCursor(CursorFor(g ? g->Cursor : TCursor::crDefault));
            return TRUE;
        }
        break;
    case WM_MOUSEMOVE: {
        POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        // Armed on every move because each leave notice ends the tracking.
        TrackLeave();
        if (captureControl_)
            return 0; // a press on a control holds the pointer's events
        TGraphicControl* g = GraphicControlAt(pt);
        NoteMouseControl(g ? static_cast<const TControl*>(g) : &kSurface);
        // OnMouseMove reports only moves over the bare surface, in client coordinates.
        if (!g && OnMouseMove)
            OnMouseMove(this, ShiftFrom(wp), pt.x, pt.y);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        // Presses on the bare surface are not handled here.
        if (TGraphicControl* g = GraphicControlAt(pt)) {
            captureControl_ = g;
            // Capturing to the form makes the release reach it even after the pointer has left the
            // form.
            SetCapture(handle_);
            if (msg == WM_LBUTTONDOWN)
                g->MouseDown(pt);
            else
                g->DoubleClick(pt);
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        if (TGraphicControl* g = captureControl_) {
            // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED; the pressed control
            // gets MouseUp even when the release lies outside it.
            captureControl_ = nullptr;
            if (GetCapture() == handle_)
                ReleaseCapture();
            g->MouseUp(pt);
        }
        return 0;
    }
    case WM_CAPTURECHANGED:
        // When capture is taken away in some other way, such as by the WM_CANCELMODE that
        // ShowException sends, the press is dropped without MouseUp.
        captureControl_ = nullptr;
        break;
    case WM_MOUSELEAVE: {
        // A leave also comes when the pointer moves onto a child window, and
        // may come spuriously after a move loop: ask where the pointer is.
        if (PointerOnSurface()) {
            // Still on the surface: tracking is armed again and the pointer's control stays as it
            // is.
            TrackLeave();
            return 0;
        }
        POINT pt;
        HWND under = PointerPosition(pt) ? WindowUnderPointer() : nullptr;
        const TControl* now = nullptr;
        // A windowed child directly under the pointer becomes the pointer's control; over the form
        // itself it is the graphic control at the point or none; anywhere else it is none.
        if (under && GetParent(under) == handle_)
            for (auto& c : components_)
                if (auto* w = dynamic_cast<TWinControl*>(c.get()); w && w->Handle() == under)
                    now = w;
        if (under == handle_) {
            ScreenToClient(handle_, &pt);
            now = GraphicControlAt(pt);
        }
        NoteMouseControl(now);
        return 0;
    }
    case WM_ACTIVATE:
        // A nonzero HIWORD marks activation while minimized, which is left to the default
        // procedure.
        if (LOWORD(wp) != WA_INACTIVE && !HIWORD(wp)) {
            // The first activation focuses the first control in tab order; later activations
            // restore the control that last had focus.
            if (!activeControl_ && !tabOrder_.empty())
                activeControl_ = tabOrder_.front();
            if (activeControl_)
                SetFocus(activeControl_->Handle());
            // Returning without the default procedure keeps it from moving focus to the form
            // itself.
            return 0;
        }
        break;
    case WM_CLOSE:
        // The default procedure is skipped because it would destroy the window; Close either ends
        // the program or hides the form.
        Close();
        return 0;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of the command, so they are masked off; minimizing any
        // form minimizes the whole application.
        if ((wp & 0xFFF0) == SC_MINIMIZE) {
            Application->Minimize();
            return 0;
        }
        break;
    }
    return DefWindowProcA(handle_, msg, wp, lp);
}

void TForm::Destroy()
{
    // Makes the destructor's call do nothing after the application has already destroyed the form.
    if (destroyed_)
        return;
    destroyed_ = true;
    if (handle_) {
        ShowWindow(handle_, SW_HIDE);
        // OnDestroy runs only when a window was made, so a form whose layout failed before
        // CreateHandle never fires it.
        if (OnDestroy) {
            try {
                OnDestroy(this);
            } catch (const std::exception& e) {
                Application->HandleException(e);
            }
        }
    }
    // Every pointer into components_ is cleared before the components are freed.
    tabOrder_.clear();
    activeControl_ = nullptr;
    mouseControl_ = nullptr;
    captureControl_ = nullptr;
    components_.clear();
    if (handle_) {
        // The user data is cleared so messages during DestroyWindow go to the default procedure.
        SetWindowLongPtrA(handle_, GWLP_USERDATA, 0);
        DestroyWindow(handle_);
        handle_ = nullptr;
    }
}

// ---- application ---------------------------------------------------------------

namespace {

// The initial title: the executable's file name up to its first dot, all but
// the first character in lower case.
std::string InitialTitle(const std::string& exePath)
{
    // The name is what follows the directory part that ExtractFilePath returns; PROGRAM.V2.EXE is
    // cut at the first dot to PROGRAM and becomes Program.
    std::string name = exePath.substr(ExtractFilePath(exePath, IsAnsiLeadByte).size());
    name = name.substr(0, name.find('.'));
    if (name.size() > 1) {
        // CharNextA steps over the whole first character, which may take two bytes in a
        // double-byte code page, so only what follows is lowered.
        std::size_t first = CharNextA(name.c_str()) - name.c_str();
        CharLowerBuffA(name.data() + first, static_cast<DWORD>(name.size() - first));
    }
    return name;
}

} // namespace

TApplication::TApplication() : instance_(GetModuleHandleA(nullptr))
{
    // Set first, because the forms' CreateHandle reaches the owner window through it.
    Application = this;
    // The design-time JPEG picture is decoded by the system's OLE picture loader.
    OleInitialize(nullptr);
    RegisterWindowClass("TApplication", StdWndProc, 0);
    int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    handle_ = CreateWindowExA(0, "TApplication", InitialTitle(ExeName()).c_str(),
                              WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, cx / 2,
                              cy / 2, 0, 0, nullptr, nullptr, instance_, this);
}

TApplication::~TApplication()
{
    // Forms are destroyed before the application window that owns them, so each one still runs its
    // own Destroy with OnDestroy.
    DestroyForms();
    if (handle_)
        DestroyWindow(handle_);
    // Pairs the OleInitialize call in the constructor.
    OleUninitialize();
    Application = nullptr;
}

std::string TApplication::ExeName() const
{
    char path[MAX_PATH + 1] = {};
    // The extra zeroed byte keeps the string terminated even when the path fills all MAX_PATH
    // characters.
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

std::string TApplication::Title() const
{
    int n = GetWindowTextLengthA(handle_);
    // One extra character holds the terminator that GetWindowTextA writes; resize then cuts it
    // off.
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
    // GetMessageA returns 0 for WM_QUIT and -1 on error, and both end the loop.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // A key that moves focus is consumed here and is never dispatched to the control.
        if (IsKeyForForm(msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

bool TApplication::IsKeyForForm(MSG& msg)
{
    if (msg.message != WM_KEYDOWN)
        return false;
    bool forward;
    switch (msg.wParam) {
    case VK_TAB:
        // A held Shift (a negative state) turns Tab backward.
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
    // Only keys aimed at a form or one of its child windows are taken, and the first matching form
    // handles them.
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
    // Further minimize requests are ignored until Restore.
    if (minimized_)
        return;
    minimized_ = true;
    hiddenByMinimize_.clear();
    // Only forms visible now are recorded, so Restore shows these again and leaves hidden ones
    // hidden.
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
    // The window is already restored when Restore is reached through WM_SIZE.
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
    // With a message box owned by the main form open, GetLastActivePopup(form) is that box and it
    // is returned; with no such popup, the main form is returned if it is visible and enabled.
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
        // mainForm_ is cleared so nothing reaches the freed form through it.
        if (forms_.back().get() == mainForm_)
            mainForm_ = nullptr;
        forms_.pop_back();
    }
}

void TApplication::HandleException(const std::exception& e)
{
    // Our Exception gives its own message, bad_alloc gets the fixed out-of-memory text, and
    // anything else gives its what().
    if (const auto* ours = dynamic_cast<const Exception*>(&e))
        ShowException(ours->Message());
    else if (dynamic_cast<const std::bad_alloc*>(&e))
        ShowException(std::string(SOutOfMemory));
    else
        ShowException(e.what());
}

void TApplication::ShowException(const std::string& message)
{
    // A window holding the pointer is told to cancel its mode first, so a pressed control lets go
    // before the modal box appears.
    if (HWND captured = GetCapture())
        SendMessageA(captured, WM_CANCELMODE, 0, 0);
    HWND owner = GetActiveWindow();
    // With no active window, the box is owned by the application window.
    if (!owner)
        owner = handle_;
    MessageBoxA(owner, ErrorBoxText(message, IsAnsiLeadByte).c_str(), Title().c_str(), MB_OK | MB_ICONERROR);
}

LRESULT CALLBACK TApplication::StdWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    return RouteMessage<TApplication>(hwnd, msg, wp, lp);
}

LRESULT TApplication::WndProc(UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_SYSCOMMAND:
        switch (wp & 0xFFF0) {
        case SC_MINIMIZE:
            Minimize();
            return 0;
        case SC_RESTORE:
            // SC_RESTORE when Minimize was not the cause goes on to the default procedure.
            if (minimized_) {
                Restore();
                return 0;
            }
            break;
        case SC_CLOSE:
            // Closing the application window closes the main form, which ends the program; without
            // a main form nothing happens.
            if (mainForm_)
                mainForm_->Close();
            return 0;
        }
        break;
    case WM_SIZE:
        // Restored from outside, e.g. by another start of the program.
        if (wp == SIZE_RESTORED && minimized_)
            Restore();
        break;
    case WM_ACTIVATE:
        // Activation of the application window passes to its main window.
        if (LOWORD(wp) != WA_INACTIVE && mainForm_ && IsWindowVisible(mainForm_->Handle()))
            PostMessageA(handle_, WM_ACTIVATE_MAIN_FORM, 0, 0);
        break;
    case WM_ACTIVATE_MAIN_FORM:
        BringInputWindowForward();
        return 0;
    case WM_CLOSE:
        if (mainForm_)
            mainForm_->Close();
        return 0;
    }
    return DefWindowProcA(handle_, msg, wp, lp);
}
