// The layout follows the text height of the form's font: on a screen of 120
// pixels per inch Tahoma 8 measures more than the 13 pixels the layout was
// made with, so the window and its controls' places grow, while the
// pictures, the faces and the outline keep their own pixels.
#include "Driver.h"

#include <gtest/gtest.h>

using namespace e2e;

namespace {

// The text height of the form's font here, measured as the program must.
int MeasuredTextHeight()
{
    HDC screen = GetDC(nullptr);
    int height = MulDiv(-11, GetDeviceCaps(screen, LOGPIXELSY), 96);
    HFONT font = CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    HGDIOBJ old = SelectObject(screen, font);
    SIZE size{};
    GetTextExtentPoint32W(screen, L"0", 1, &size);
    SelectObject(screen, old);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);
    return size.cy;
}

} // namespace

TEST(Scaling, ALargerFontScalesTheLayoutButNotThePictures)
{
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    ASSERT_EQ(dpi, 120) << "this test needs the prefix with 120 pixels per inch";
    const int measured = MeasuredTextHeight();
    ASSERT_GT(measured, 13);
    auto scaled = [&](int edge) { return (edge * measured * 2 + 13) / 26; }; // nearest, halves up

    Stage stage;
    Launcher app(stage);
    HWND form = app.WaitMainWindowShown();
    ASSERT_TRUE(form);
    RECT client{};
    GetClientRect(form, &client);
    EXPECT_EQ(client.right, scaled(708)) << "measured text height " << measured;
    EXPECT_EQ(client.bottom, scaled(438));

    // The buttons stand at scaled places, at their faces' own sizes.
    struct Place {
        const char* name;
        int left, top, width, height;
    } buttons[] = {
        {"btnDVDRipper", 352, 108, 356, 64},
        {"btnAudioConverter", 352, 319, 356, 64},
        {"btnClose", 674, 4, 30, 15},
    };
    for (const Place& b : buttons) {
        HWND button = app.Button(scaled(b.left), scaled(b.top));
        ASSERT_TRUE(button) << b.name << " not at (" << scaled(b.left) << ", " << scaled(b.top) << ")";
        RECT r = ScreenRect(button);
        EXPECT_EQ(r.right - r.left, b.width) << b.name;
        EXPECT_EQ(r.bottom - r.top, b.height) << b.name;
    }

    // The outline keeps the background picture's pixels: it ends where the
    // 708 x 438 picture ends, inside the larger window.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(form, region), ERROR);
    RECT box{};
    GetRgnBox(region, &box);
    DeleteObject(region);
    EXPECT_EQ(box.right, 708);
    EXPECT_EQ(box.bottom, 438);
}
