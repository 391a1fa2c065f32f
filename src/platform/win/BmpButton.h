// The bitmap button: a control with a window of its own that shows one of its
// faces (Up, Hot, Down, Disabled) with one transparent colour left out, over
// whatever its form paints beneath it. It takes the size of its Up picture
// whenever a face changes.
#pragma once

#include "Forms.h"

class TRzButtonBitmaps {
public:
    TBitmap Up, UpAndFocused, Disabled, Down, StayDown, Hot;
    TColor TransparentColor = clOlive;
};

class TRzBmpButton : public TWinControl {
public:
    TRzBmpButton();
    TRzButtonBitmaps* Bitmaps = &bitmaps_;
    TColor Color = GetSysColor(COLOR_BTNFACE);
    bool Enabled = true;

    bool SetProperty(const std::string& name, const std::string& value) override;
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
    void Paint(HDC dc);
    void Click();
    void SetPointerOn(bool on);

    TRzButtonBitmaps bitmaps_;
    bool mouseDown_ = false, spaceDown_ = false, pointerOn_ = false, tracking_ = false;
};
