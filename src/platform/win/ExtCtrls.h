// The picture control: shows one picture at its own size, cut to the
// control's area, and reports a click when the left button is pressed and
// released inside it.
#pragma once

#include "Controls.h"
#include "Graphics.h"

class TImage : public TGraphicControl {
public:
    TImage();
    TPicture* Picture = &picture_;

    void Paint(HDC dc) override;
    void MouseDown(POINT client) override;
    void DoubleClick(POINT client) override;
    void MouseUp(POINT client) override;
    bool SetProperty(const std::string& name, const std::string& value,
                     const TFormResources& resources) override;

private:
    TPicture picture_;
    bool clicked_ = false;
};
