#include "Form.h"

// The one tie to the application object, as in the framework this stands in
// for: a form is owned by the application window, closing the main form ends
// the application, and minimising minimises the application.
#include "Application.h"
#include "FormText.h"
#include "Scoped.h"

#include <algorithm>
#include <utility>

TForm::TForm() = default;

TForm::~TForm()
{
    // No OnDestroy here: a derived form's handlers and members are gone by
    // now. The application object has run it through Destroy() already.
    DestroyWindowAndComponents();
}

void TForm::SetCaption(const std::string& text)
{
    caption_ = text;
    if (handle_)
        SetWindowTextA(handle_, text.c_str());
}

void TForm::SetClientSize(int width, int height)
{
    clientWidth_ = width;
    clientHeight_ = height;
    if (handle_)
        SetWindowPos(handle_, nullptr, left_, top_, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::BindComponent(std::string_view, TControl*) {}

TNotifyEvent TForm::NotifyMethod(std::string_view)
{
    return nullptr;
}

TMouseMoveEvent TForm::MouseMoveMethod(std::string_view)
{
    return nullptr;
}

namespace {

// Properties the layout holds that this form reads and leaves alone: what
// they ask for is what the form always is or does.
constexpr std::string_view kIgnoredProperties[] = {
    "BorderStyle",    // bsNone: the window is always a borderless popup
    "Color",          // clBtnFace: the surface is always filled with it
    "Font.Charset",   // DEFAULT_CHARSET: the font is always made with it
    "Font.Color",     // clWindowText: no control shows text
    "Font.Style",     // []: the font is always plain
    "OldCreateOrder", // False: OnCreate always runs after the whole layout
    "PixelsPerInch",  // 96: the density that the scaling takes the layout at
};

} // namespace

bool TForm::SetProperty(const std::string& name, const std::string& value)
{
    static const struct {
        const char* name;
        TNotifyEvent TForm::*event;
    } notifyEvents[] = {
        {"OnCreate", &TForm::OnCreate},
        {"OnDestroy", &TForm::OnDestroy},
        {"OnPaint", &TForm::OnPaint},
        {"OnMouseLeave", &TForm::OnMouseLeave},
    };
    for (const auto& e : notifyEvents)
        if (name == e.name) {
            this->*e.event = BoundHandler(NotifyMethod(value), value);
            return true;
        }
    if (name == "OnMouseMove")
        OnMouseMove = BoundHandler(MouseMoveMethod(value), value);
    else if (name == "Caption")
        caption_ = value;
    else if (name == "Font.Name")
        Font.Name = value;
    else if (name == "Position") {
        if (value != "poDesktopCenter" && value != "poDesigned")
            RaiseInvalidPropertyValue(value);
        DesktopCentred = value == "poDesktopCenter";
    } else if (name == "Left")
        left_ = LayoutInt(value);
    else if (name == "Top")
        top_ = LayoutInt(value);
    else if (name == "ClientWidth")
        clientWidth_ = LayoutInt(value);
    else if (name == "ClientHeight")
        clientHeight_ = LayoutInt(value);
    else if (name == "Font.Height")
        Font.Height = LayoutInt(value);
    else if (name == "TextHeight")
        TextHeight = LayoutInt(value);
    else
        return std::find(std::begin(kIgnoredProperties), std::end(kIgnoredProperties), name) !=
               std::end(kIgnoredProperties);
    return true;
}

void TForm::CreateHandle()
{
    RegisterWindowClass(ClassName(), StandardWndProc, CS_DBLCLKS);
    // A borderless popup owned by the application window: no frame, no
    // taskbar button of its own; its outer size is its client size.
    handle_ = CreateWindowExA(0, ClassName(), caption_.c_str(), WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                              left_, top_, clientWidth_, clientHeight_, Application->Handle(), nullptr,
                              GetModuleHandleA(nullptr), this);
}

void TForm::AddComponent(std::unique_ptr<TControl> control)
{
    if (auto* windowed = dynamic_cast<TWinControl*>(control.get())) {
        windowed->CreateHandle();
        if (windowed->TabOrder >= 0) {
            // Kept in tab order; controls of equal order stay in creation order.
            auto at = std::upper_bound(
                tabOrder_.begin(), tabOrder_.end(), windowed,
                [](const TWinControl* a, const TWinControl* b) { return a->TabOrder < b->TabOrder; });
            tabOrder_.insert(at, windowed);
        }
    }
    components_.push_back(std::move(control));
}

void TForm::Show()
{
    if (!shown_ && DesktopCentred) {
        int w = GetSystemMetrics(SM_CXVIRTUALSCREEN), h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
        left_ = std::max(0, (w - clientWidth_) / 2);
        top_ = std::max(0, (h - clientHeight_) / 2);
        SetWindowPos(handle_, nullptr, left_, top_, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    shown_ = true;
    ShowWindow(handle_, SW_SHOWNORMAL);
    // Painted now, before the activation's messages are handled.
    UpdateWindow(handle_);
    SetForegroundWindow(handle_);
}

void TForm::Close()
{
    if (Application->MainForm() == this)
        Application->Terminate();
    else
        ShowWindow(handle_, SW_HIDE);
}

LRESULT TForm::Perform(UINT msg, WPARAM wp, LPARAM lp)
{
    return WndProc(msg, wp, lp);
}

void TForm::PaintSurface(HDC dc, const RECT& area)
{
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    FirePaint(dc);
}

void TForm::FirePaint(HDC dc)
{
    // OnPaint draws on the form's Canvas: dc for the time of the event, and
    // what it was before afterwards.
    HDC saved = std::exchange(canvas_.Handle, dc);
    FireEvent(OnPaint, this);
    canvas_.Handle = saved;
}

TGraphicControl* TForm::GraphicControlAt(POINT client) const
{
    for (auto it = components_.rbegin(); it != components_.rend(); ++it)
        if (auto* g = dynamic_cast<TGraphicControl*>(it->get()); g && g->Contains(client))
            return g;
    return nullptr;
}

TWinControl* TForm::ControlOfWindow(HWND window) const
{
    for (const auto& c : components_)
        if (auto* w = dynamic_cast<TWinControl*>(c.get()); w && w->Handle() == window)
            return w;
    return nullptr;
}

void TForm::SurfaceLeft()
{
    FireEvent(OnMouseLeave, this);
}

void TForm::SelectNext(bool forward)
{
    if (tabOrder_.empty())
        return;
    auto it = std::find(tabOrder_.begin(), tabOrder_.end(), activeControl_);
    std::size_t n = tabOrder_.size();
    std::size_t i =
        it == tabOrder_.end() ? (forward ? n - 1 : 0) : static_cast<std::size_t>(it - tabOrder_.begin());
    i = forward ? (i + 1) % n : (i + n - 1) % n;
    activeControl_ = tabOrder_[i];
    SetFocus(activeControl_->Handle());
}

void TForm::Destroy()
{
    if (destroyed_)
        return;
    destroyed_ = true;
    if (handle_) {
        ShowWindow(handle_, SW_HIDE);
        FireEvent(OnDestroy, this);
    }
    DestroyWindowAndComponents();
}

void TForm::DestroyWindowAndComponents()
{
    pointer_.Reset();
    tabOrder_.clear();
    activeControl_ = nullptr;
    pressedControl_ = nullptr;
    components_.clear();
    if (handle_) {
        DetachWindow(handle_);
        DestroyWindow(handle_);
        handle_ = nullptr;
    }
}

// ---- messages -------------------------------------------------------------

LRESULT CALLBACK TForm::StandardWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    return WindowProcedure<TForm>(hwnd, msg, wp, lp);
}

LRESULT TForm::WndProc(UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_ERASEBKGND:
        EraseBackground(reinterpret_cast<HDC>(wp));
        return 1;
    case WM_PAINT:
        PaintWindow();
        return 0;
    case WM_SETCURSOR:
        if (SetPointerShape(LOWORD(lp)))
            return TRUE;
        break;
    case WM_MOUSEMOVE:
        MouseMoved(PointFromLParam(lp), wp);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        LeftButtonDown(PointFromLParam(lp), msg == WM_LBUTTONDBLCLK);
        return 0;
    case WM_LBUTTONUP:
        LeftButtonUp(PointFromLParam(lp));
        return 0;
    case WM_CAPTURECHANGED:
        pressedControl_ = nullptr;
        break;
    case WM_MOUSELEAVE:
        pointer_.FormLeaveReported();
        return 0;
    case WM_ACTIVATE:
        if (Activated(LOWORD(wp), HIWORD(wp) != 0))
            return 0;
        break;
    case WM_CLOSE:
        Close();
        return 0;
    case WM_SYSCOMMAND:
        if (SystemCommand(wp))
            return 0;
        break;
    }
    return DefWindowProcA(handle_, msg, wp, lp);
}

void TForm::EraseBackground(HDC dc)
{
    RECT r;
    GetClipBox(dc, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
}

void TForm::PaintWindow()
{
    // BeginPaint has had the window colour filled in (WM_ERASEBKGND).
    ScopedPaint paint(handle_);
    FirePaint(paint.Dc());
    for (auto& c : components_)
        if (auto* g = dynamic_cast<TGraphicControl*>(c.get()))
            g->Paint(paint.Dc());
}

bool TForm::SetPointerShape(UINT hitTest)
{
    if (hitTest != HTCLIENT)
        return false;
    POINT client;
    TGraphicControl* g = pointer_.PointerInClient(client) ? GraphicControlAt(client) : nullptr;
    SetCursor(CursorFor(g ? g->Cursor : TCursor::crDefault));
    return true;
}

void TForm::MouseMoved(POINT client, WPARAM keys)
{
    if (pointer_.FormMoved(client, pressedControl_ != nullptr))
        FireEvent(OnMouseMove, this, ShiftFromKeys(keys), client.x, client.y);
}

void TForm::LeftButtonDown(POINT client, bool doubleClick)
{
    TGraphicControl* g = GraphicControlAt(client);
    if (!g)
        return;
    // The control holds the pointer until the button is released.
    pressedControl_ = g;
    SetCapture(handle_);
    if (doubleClick)
        g->DoubleClick(client);
    else
        g->MouseDown(client);
}

void TForm::LeftButtonUp(POINT client)
{
    TGraphicControl* g = std::exchange(pressedControl_, nullptr);
    if (!g)
        return;
    if (GetCapture() == handle_)
        ReleaseCapture();
    g->MouseUp(client);
}

bool TForm::Activated(WORD state, bool minimized)
{
    if (state == WA_INACTIVE || minimized)
        return false;
    // The first activation puts the focus on the first control in tab order.
    if (!activeControl_ && !tabOrder_.empty())
        activeControl_ = tabOrder_.front();
    if (activeControl_)
        SetFocus(activeControl_->Handle());
    return true;
}

bool TForm::SystemCommand(WPARAM command)
{
    if ((command & 0xFFF0) != SC_MINIMIZE)
        return false;
    Application->Minimize();
    return true;
}
