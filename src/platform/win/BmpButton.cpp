#include "BmpButton.h"

#include "FormResources.h"
#include "PointerTracker.h"
#include "Scoped.h"

#include <cstring>

namespace {

// A 32-bit top-down drawing surface, so faces can be laid over the form's
// painting pixel by pixel with the transparent colour left out.
class Surface {
public:
    Surface(HDC reference, int w, int h) : dc_(reference)
    {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* p = nullptr;
        bitmap_.Reset(CreateDIBSection(reference, &bi, DIB_RGB_COLORS, &p, nullptr, 0));
        bits_ = static_cast<std::uint32_t*>(p);
    }
    bool Ok() const { return dc_.Get() && bitmap_ && bits_; }
    HDC Dc() const { return dc_.Get(); }
    HBITMAP Bitmap() const { return bitmap_.Get(); }
    std::uint32_t* Bits() const { return bits_; }

private:
    ScopedMemoryDC dc_;
    ScopedGdiObject<HBITMAP> bitmap_;
    std::uint32_t* bits_ = nullptr;
};

// Lays a face over the 32-bit top-down surface of w x h pixels, stretched to
// it when its size differs, leaving out the transparent colour.
void LayFace(const Picture24& face, COLORREF transparent, std::uint32_t* surface, int w, int h)
{
    if (face.Empty())
        return;
    const std::uint8_t keyBlue = GetBValue(transparent), keyGreen = GetGValue(transparent),
                       keyRed = GetRValue(transparent);
    for (int y = 0; y < h; ++y) {
        const auto sy = static_cast<std::int32_t>(static_cast<long long>(y) * face.Height / h);
        const std::uint8_t* row = face.Row(sy);
        std::uint32_t* out = surface + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            const auto sx = face.Width == w
                                ? static_cast<std::size_t>(x)
                                : static_cast<std::size_t>(static_cast<long long>(x) * face.Width / w);
            const std::uint8_t* p = row + 3 * sx;
            if (p[0] == keyBlue && p[1] == keyGreen && p[2] == keyRed)
                continue;
            out[x] = std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
        }
    }
}

} // namespace

TRzBmpButton::TRzBmpButton()
{
    for (TBitmap* b : {&bitmaps_.Up, &bitmaps_.UpAndFocused, &bitmaps_.Disabled, &bitmaps_.Down,
                       &bitmaps_.StayDown, &bitmaps_.Hot})
        b->OnChange = [this] { FacesChanged(); };
}

bool TRzBmpButton::SetProperty(const std::string& name, const std::string& value,
                               const TFormResources& resources)
{
    if (name == "Bitmaps.Up") {
        resources.LoadPicture(bitmaps_.Up, value);
        return true;
    }
    if (name == "Bitmaps.TransparentColor" || name == "Color")
        return true; // clOlive and clBtnFace: the button's own defaults
    return TWinControl::SetProperty(name, value, resources);
}

void TRzBmpButton::FacesChanged()
{
    // The button takes the size of its normal face; its place stays.
    if (!bitmaps_.Up.Empty())
        SetBounds(Left, Top, bitmaps_.Up.Width(), bitmaps_.Up.Height());
    Invalidate();
}

const TBitmap* TRzBmpButton::CurrentFace() const
{
    // No button of the launcher is ever disabled: without a Disabled face
    // the normal face stands in, not a greyed rendering of it.
    if (!Enabled && !bitmaps_.Disabled.Empty())
        return &bitmaps_.Disabled;
    // Without a normal face the button shows no face in any other state.
    if (bitmaps_.Up.Empty())
        return nullptr;
    if (!Enabled)
        return &bitmaps_.Up;
    if (Pressed() && !bitmaps_.Down.Empty())
        return &bitmaps_.Down;
    if (pointerOn_ && !Pressed() && !bitmaps_.Hot.Empty())
        return &bitmaps_.Hot;
    return &bitmaps_.Up;
}

void TRzBmpButton::Paint(HDC target)
{
    RECT client;
    GetClientRect(handle_, &client);
    int w = client.right, h = client.bottom;
    if (w <= 0 || h <= 0)
        return;
    Surface s(target, w, h);
    if (!s.Ok())
        return;
    ScopedSelectObject selected(s.Dc(), s.Bitmap());
    RECT all{0, 0, w, h};
    SetDCBrushColor(s.Dc(), Color);
    FillRect(s.Dc(), &all, reinterpret_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    {
        // What the form paints beneath the button, in the form's coordinates,
        // cut to the form's client area.
        ScopedSaveDC saved(s.Dc());
        SetViewportOrgEx(s.Dc(), -Left, -Top, nullptr);
        IntersectClipRect(s.Dc(), 0, 0, Parent->ClientWidth(), Parent->ClientHeight());
        RECT beneath{Left, Top, Left + w, Top + h};
        Parent->PaintSurface(s.Dc(), beneath);
    }
    GdiFlush();

    if (const TBitmap* face = CurrentFace())
        LayFace(face->Pixels(), bitmaps_.TransparentColor, s.Bits(), w, h);
    BitBlt(target, 0, 0, w, h, s.Dc(), 0, 0, SRCCOPY);
}

void TRzBmpButton::PointerLeft()
{
    SetPointerOn(false);
}

void TRzBmpButton::Click()
{
    // Shown as released before the handler runs.
    Invalidate();
    UpdateWindow(handle_);
    FireEvent(OnClick, this);
}

void TRzBmpButton::SetPointerOn(bool on)
{
    if (pointerOn_ == on)
        return;
    pointerOn_ = on;
    Invalidate();
}

bool TRzBmpButton::ContainsClientPoint(POINT client) const
{
    RECT r;
    GetClientRect(handle_, &r);
    return PtInRect(&r, client) != FALSE;
}

// ---- messages -------------------------------------------------------------

LRESULT TRzBmpButton::WndProc(UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_PAINT:
        PaintWindow();
        return 0;
    case WM_ERASEBKGND:
        return 1; // the paint covers every pixel
    case WM_MOUSEMOVE:
        MouseMoved(PointFromLParam(lp));
        return 0;
    case WM_MOUSELEAVE:
        Parent->Pointer().ControlLeaveReported(*this);
        return 0;
    case WM_LBUTTONDOWN:
        LeftButtonDown();
        return 0;
    case WM_LBUTTONUP:
        LeftButtonUp(PointFromLParam(lp));
        return 0;
    case WM_CAPTURECHANGED:
        CaptureLost(reinterpret_cast<HWND>(lp));
        return 0;
    case WM_KEYDOWN:
        if (KeyDown(wp, lp))
            return 0;
        break;
    case WM_KEYUP:
        if (KeyUp(wp))
            return 0;
        break;
    case WM_KILLFOCUS:
        FocusLost();
        break;
    case WM_GETDLGCODE:
        return DLGC_WANTALLKEYS;
    }
    return TWinControl::WndProc(msg, wp, lp);
}

void TRzBmpButton::PaintWindow()
{
    ScopedPaint paint(handle_);
    Paint(paint.Dc());
}

void TRzBmpButton::MouseMoved(POINT client)
{
    const bool inside = ContainsClientPoint(client);
    // The entry's handler runs before the button repaints with its hot face.
    if (Parent->Pointer().ControlMoved(*this, inside))
        FireEvent(OnMouseEnter, this);
    const bool wasPressed = Pressed();
    SetPointerOn(inside);
    if (wasPressed != Pressed())
        Invalidate();
}

void TRzBmpButton::LeftButtonDown()
{
    SetFocus(handle_);
    SetCapture(handle_);
    mouseDown_ = true;
    pointerOn_ = true;
    Invalidate();
}

void TRzBmpButton::LeftButtonUp(POINT client)
{
    if (!mouseDown_)
        return;
    mouseDown_ = false;
    if (GetCapture() == handle_)
        ReleaseCapture();
    Invalidate();
    if (ContainsClientPoint(client)) {
        Click();
        return;
    }
    Parent->Pointer().ControlReleasedOutside(*this);
    SetPointerOn(false);
}

void TRzBmpButton::CaptureLost(HWND newCapture)
{
    if (mouseDown_ && newCapture != handle_) {
        mouseDown_ = false;
        Invalidate();
    }
}

bool TRzBmpButton::KeyDown(WPARAM key, LPARAM flags)
{
    if (key == VK_RETURN) {
        Click(); // also on each repeat while the key is held
        return true;
    }
    // Bit 30: the key was already down, a repeat.
    if (key == VK_SPACE && !(flags & (1 << 30))) {
        spaceDown_ = true;
        Invalidate();
        return true;
    }
    return false;
}

bool TRzBmpButton::KeyUp(WPARAM key)
{
    if (key != VK_SPACE || !spaceDown_)
        return false;
    spaceDown_ = false;
    Click();
    return true;
}

void TRzBmpButton::FocusLost()
{
    if (spaceDown_) {
        spaceDown_ = false;
        Invalidate();
    }
}
