#include "BmpButton.h"

#include <windowsx.h>

#include <cstring>

namespace {

// A 32-bit top-down drawing surface, so faces can be laid over the form's
// painting pixel by pixel with the transparent colour left out.
struct Surface {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    std::uint32_t* bits = nullptr;
    Surface(HDC reference, int w, int h)
    {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        dc = CreateCompatibleDC(reference);
        void* p = nullptr;
        bitmap = CreateDIBSection(reference, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<std::uint32_t*>(p);
        if (dc && bitmap)
            old = SelectObject(dc, bitmap);
    }
    ~Surface()
    {
        if (old)
            SelectObject(dc, old);
        if (bitmap)
            DeleteObject(bitmap);
        if (dc)
            DeleteDC(dc);
    }
    bool Ok() const { return dc && bitmap && bits; }
};

} // namespace

TRzBmpButton::TRzBmpButton()
{
    for (TBitmap* b : {&bitmaps_.Up, &bitmaps_.UpAndFocused, &bitmaps_.Disabled, &bitmaps_.Down,
                       &bitmaps_.StayDown, &bitmaps_.Hot})
        b->OnChange = [this] { FacesChanged(); };
}

bool TRzBmpButton::SetProperty(const std::string& name, const std::string& value)
{
    if (name == "Bitmaps.Up") {
        LoadResourcePicture(bitmaps_.Up, value);
        return true;
    }
    if (name == "Bitmaps.TransparentColor" || name == "Color")
        return true; // clOlive and clBtnFace: the button's own defaults
    return TWinControl::SetProperty(name, value);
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
    RECT all{0, 0, w, h};
    FillRect(s.dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    SetDCBrushColor(s.dc, Color);
    FillRect(s.dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(DC_BRUSH)));

    // What the form paints beneath the button, in the form's coordinates,
    // cut to the form's client area.
    POINT oldOrigin;
    SetViewportOrgEx(s.dc, -Left, -Top, &oldOrigin);
    int saved = SaveDC(s.dc);
    IntersectClipRect(s.dc, 0, 0, Parent->ClientWidth(), Parent->ClientHeight());
    RECT beneath{Left, Top, Left + w, Top + h};
    Parent->PaintBackground(s.dc, beneath);
    RestoreDC(s.dc, saved);
    SetViewportOrgEx(s.dc, oldOrigin.x, oldOrigin.y, nullptr);
    GdiFlush();

    if (const TBitmap* face = CurrentFace()) {
        const Picture24& px = face->Pixels();
        // Faces of another size than the button are stretched to it.
        for (int y = 0; y < h; ++y) {
            int sy = static_cast<int>(static_cast<long long>(y) * px.Height / h);
            for (int x = 0; x < w; ++x) {
                int sx = static_cast<int>(static_cast<long long>(x) * px.Width / w);
                COLORREF c = px.At(sx, sy);
                if (c == bitmaps_.TransparentColor)
                    continue;
                s.bits[static_cast<std::size_t>(y) * w + x] =
                    (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
            }
        }
    }
    BitBlt(target, 0, 0, w, h, s.dc, 0, 0, SRCCOPY);
}

void TRzBmpButton::PointerLeft()
{
    if (GetCapture() == handle_)
        return; // a press on the button holds the pointer's events
    tracking_ = false;
    SetPointerOn(false);
}

void TRzBmpButton::Click()
{
    // Shown as released before the handler runs.
    Invalidate();
    UpdateWindow(handle_);
    if (OnClick)
        OnClick(this);
}

void TRzBmpButton::SetPointerOn(bool on)
{
    if (pointerOn_ == on)
        return;
    pointerOn_ = on;
    Invalidate();
}

LRESULT TRzBmpButton::WndProc(UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(handle_, &ps);
        Paint(dc);
        EndPaint(handle_, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEMOVE: {
        POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        RECT r;
        GetClientRect(handle_, &r);
        bool inside = PtInRect(&r, pt);
        if (inside) {
            // Asked again at every move: a request that did not take would
            // leave the button hot after the pointer has gone.
            TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, handle_, 0};
            TrackMouseEvent(&tme);
        }
        if (inside && !tracking_) {
            // A new entry: the pointer came onto the button.
            tracking_ = true;
            Parent->NoteMouseControl(this);
            if (OnMouseEnter)
                OnMouseEnter(this);
        }
        bool wasPressed = Pressed();
        SetPointerOn(inside);
        if (wasPressed != Pressed())
            Invalidate();
        return 0;
    }
    case WM_MOUSELEAVE: {
        // A modal box or a capture elsewhere can end the tracking while the
        // pointer is still on the button: that is no leave, and the next
        // move there is no new entry.
        if (Parent->WindowUnderPointer() == handle_)
            return 0;
        tracking_ = false;
        if (GetCapture() != handle_) {
            SetPointerOn(false);
            Parent->NoteMouseGone(this);
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
        SetFocus(handle_);
        SetCapture(handle_);
        mouseDown_ = true;
        pointerOn_ = true;
        Invalidate();
        return 0;
    case WM_LBUTTONUP: {
        if (!mouseDown_)
            return 0;
        mouseDown_ = false;
        if (GetCapture() == handle_)
            ReleaseCapture();
        POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        RECT r;
        GetClientRect(handle_, &r);
        bool inside = PtInRect(&r, pt);
        Invalidate();
        if (!inside) {
            tracking_ = false;
            SetPointerOn(false);
        }
        if (inside)
            Click();
        return 0;
    }
    case WM_CAPTURECHANGED:
        if (mouseDown_ && reinterpret_cast<HWND>(lp) != handle_) {
            mouseDown_ = false;
            Invalidate();
        }
        return 0;
    case WM_KEYDOWN:
        if (wp == VK_RETURN) {
            Click(); // also on each repeat while the key is held
            return 0;
        }
        if (wp == VK_SPACE && !(lp & (1 << 30))) {
            spaceDown_ = true;
            Invalidate();
            return 0;
        }
        break;
    case WM_KEYUP:
        if (wp == VK_SPACE && spaceDown_) {
            spaceDown_ = false;
            Click();
            return 0;
        }
        break;
    case WM_KILLFOCUS:
        if (spaceDown_) {
            spaceDown_ = false;
            Invalidate();
        }
        break;
    case WM_GETDLGCODE:
        return DLGC_WANTALLKEYS;
    }
    return TWinControl::WndProc(msg, wp, lp);
}
