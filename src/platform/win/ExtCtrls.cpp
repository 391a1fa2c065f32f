/*
 * Loads the picture that the layout names into a JPEG and repaints whenever the picture changes. A
 * click is reported only when a press begins on the control and the release lands inside it.
 */
#include "ExtCtrls.h"

#include "FormResources.h"

TImage::TImage()
{
    picture_.OnChange = [this] { Invalidate(); };
}

void TImage::Paint(HDC dc)
{
    if (const TGraphic* g = picture_.Graphic())
        g->Draw(dc, Left, Top, Width, Height);
}

void TImage::MouseDown(POINT)
{
    clicked_ = true;
}

void TImage::DoubleClick(POINT)
{
    // The second press of a double click is no click of its own.
    clicked_ = false;
}

void TImage::MouseUp(POINT client)
{
    // With Left 10 and Width 20, a release at x 29 counts as a click, but one at x 30 does not, so
    // dragging off before releasing cancels the click.
    bool click = clicked_ && Contains(client);
    clicked_ = false;
    if (click)
        FireEvent(OnClick, this);
}

bool TImage::SetProperty(const std::string& name, const std::string& value, const TFormResources& resources)
{
    if (name == "Picture.Data") {
        auto jpeg = std::make_unique<TJPEGImage>();
        resources.LoadPicture(*jpeg, value);
        picture_.Assign(std::move(jpeg));
        return true;
    }
    return TGraphicControl::SetProperty(name, value, resources);
}
