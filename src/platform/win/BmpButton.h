// The bitmap button: a control with a window of its own that shows one of its
// faces (Up, Hot, Down, Disabled) with one transparent colour left out, over
// whatever its form paints beneath it. It takes the size of its Up picture
// whenever a face changes.
#pragma once

#include "Controls.h"
#include "Graphics.h"

class TRzButtonBitmaps {
public:
    TBitmap Up, UpAndFocused, Disabled, Down, StayDown, Hot;
    // UpAndFocused and StayDown complete the face set but are never shown: a
    // button here has no focus look and never stays down.
    TColor TransparentColor = clOlive;
};

class TRzBmpButton : public TWinControl {
public:
    TRzBmpButton();
    TRzButtonBitmaps* Bitmaps = &bitmaps_;
    TColor Color = GetSysColor(COLOR_BTNFACE);
    bool Enabled = true;

    bool SetProperty(const std::string& name, const std::string& value,
                     const TFormResources& resources) override;
    void PointerLeft() override;

    // The face the button shows now, or null when it shows none.
    const TBitmap* CurrentFace() const;
    bool Pressed() const { return (mouseDown_ && pointerOn_) || spaceDown_; }
    bool Hot() const { return pointerOn_; }

protected:
    const char* WindowClassName() const override { return "TRzBmpButton"; }
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void FacesChanged();
    void PaintWindow();
    void Paint(HDC dc);
    void MouseMoved(POINT client);
    void LeftButtonDown();
    void LeftButtonUp(POINT client);
    void CaptureLost(HWND newCapture);
    bool KeyDown(WPARAM key, LPARAM flags);
    bool KeyUp(WPARAM key);
    void FocusLost();
    void Click();
    void SetPointerOn(bool on);
    bool ContainsClientPoint(POINT client) const;

    TRzButtonBitmaps bitmaps_;
    // The left button went down on the button and is held; the pointer is on
    // it; Space is held while it has the focus.
    bool mouseDown_ = false, pointerOn_ = false, spaceDown_ = false;
};
