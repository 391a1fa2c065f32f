// The form layer under Wine: a small form built from its own layout resource,
// driven with window messages, its pointer tracking fed with chosen pointer
// places.
#include "Application.h"
#include "BmpButton.h"
#include "ExtCtrls.h"
#include "FormLayout.h"
#include "FormResources.h"
#include "SysUtils.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

class TTestForm : public TForm {
public:
    TImage* Picture = nullptr;
    TImage* Cover = nullptr; // a picture lying partly over Picture
    TRzBmpButton* Button = nullptr;
    int leaves = 0, enters = 0, moves = 0, pictureClicks = 0, coverClicks = 0;
    std::function<void()> onMove;

    void BindComponent(std::string_view name, TControl* control) override
    {
        if (name == "Picture")
            Picture = dynamic_cast<TImage*>(control);
        if (name == "Cover")
            Cover = dynamic_cast<TImage*>(control);
        if (name == "Button")
            Button = dynamic_cast<TRzBmpButton*>(control);
    }
    TNotifyEvent NotifyMethod(std::string_view name) override
    {
        if (name == "FormMouseLeave")
            return [this](TObject*) { ++leaves; };
        if (name == "ButtonMouseEnter")
            return [this](TObject*) { ++enters; };
        if (name == "PictureClick")
            return [this](TObject*) { ++pictureClicks; };
        if (name == "CoverClick")
            return [this](TObject*) { ++coverClicks; };
        return nullptr;
    }
    TMouseMoveEvent MouseMoveMethod(std::string_view name) override
    {
        if (name != "FormMouseMove")
            return nullptr;
        return [this](TObject*, TShiftState, int, int) {
            ++moves;
            if (onMove)
                onMove();
        };
    }
    const char* ClassName() const override { return "TTestForm"; }
};

// The pointer place that the tracker is told, in screen coordinates. A query
// that fails still leaves a point behind, as an unset variable would: only
// the result may decide.
bool pointerKnown = true;
POINT pointer{};

BOOL WINAPI ChosenPointer(POINT* p)
{
    *p = pointer;
    return pointerKnown ? TRUE : FALSE;
}

class FormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->CreateForm(form);
        ASSERT_TRUE(form && form->Handle() && form->Picture && form->Cover && form->Button);
        SetWindowPos(form->Handle(), HWND_TOP, 100, 100, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        UpdateWindow(form->Handle());
        form->Pointer().SetCursorQuery(ChosenPointer);
        Application->OnException = [this](TObject*, const std::exception& e) { errors.push_back(e.what()); };
    }
    // A pointer move that the form's window sees at a client point.
    void MoveOnForm(int x, int y) { SendMessageW(form->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }
    void ClickOnForm(int x, int y)
    {
        SendMessageW(form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageW(form->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    POINT OnScreen(int clientX, int clientY)
    {
        POINT p{clientX, clientY};
        ClientToScreen(form->Handle(), &p);
        return p;
    }

    TApplication app;
    TTestForm* form = nullptr;
    std::vector<std::string> errors;
};

} // namespace

TEST_F(FormTest, ALeaveOfTheSurfaceCountsOnlyWhereThePointerReallyWent)
{
    // Windows also reports a leave when the pointer moves onto a child window
    // or after a move loop; where the pointer really is decides.
    struct Case {
        const char* name;
        bool known;
        POINT client; // where the pointer is, in the form's client coordinates
        int leaves;
    } cases[] = {
        {"still on the surface", true, {180, 80}, 0},
        {"onto the picture", true, {20, 20}, 1},
        {"out of the window", true, {-30, 50}, 1},
        {"the system cannot tell", false, {180, 80}, 1},
    };
    for (const Case& c : cases) {
        MoveOnForm(180, 80); // back on the surface
        const int before = form->leaves;
        pointerKnown = c.known;
        pointer = OnScreen(c.client.x, c.client.y);
        SendMessageW(form->Handle(), WM_MOUSELEAVE, 0, 0);
        EXPECT_EQ(form->leaves - before, c.leaves) << c.name;
        pointerKnown = true;
    }
}

TEST_F(FormTest, AButtonLeftWhileThePointerStaysOnItIsNoNewEntry)
{
    HWND button = form->Button->Handle();
    pointer = OnScreen(110, 15);
    SendMessageW(button, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(form->enters, 1);
    EXPECT_TRUE(form->Button->Hot());
    SendMessageW(button, WM_MOUSEMOVE, 0, MAKELPARAM(6, 5));
    EXPECT_EQ(form->enters, 1) << "a move within the button";

    // A leave reported while the pointer is still on the button changes nothing.
    SendMessageW(button, WM_MOUSELEAVE, 0, 0);
    EXPECT_TRUE(form->Button->Hot());
    SendMessageW(button, WM_MOUSEMOVE, 0, MAKELPARAM(7, 5));
    EXPECT_EQ(form->enters, 1);

    // When the system cannot tell where the pointer is, it has left.
    pointerKnown = false; // the point left behind is still on the button
    SendMessageW(button, WM_MOUSELEAVE, 0, 0);
    pointerKnown = true;
    EXPECT_FALSE(form->Button->Hot());
    SendMessageW(button, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(form->enters, 2) << "the next move onto it is a new entry";
}

TEST_F(FormTest, AnExceptionLeavingAHandlerGoesToTheApplicationAndTheFormGoesOn)
{
    form->onMove = [] { throw ERegistryException("Invalid data type for 'ExePath'"); };
    MoveOnForm(180, 80);
    form->onMove = [] { throw std::runtime_error("not one of ours"); };
    MoveOnForm(181, 80);
    form->onMove = nullptr;
    MoveOnForm(182, 80);
    EXPECT_EQ(form->moves, 3) << "every move reached the handler";
    EXPECT_EQ(errors, (std::vector<std::string>{"Invalid data type for 'ExePath'", "not one of ours"}));
}

TEST_F(FormTest, OnlyTheApplicationsEndRunsOnDestroy)
{
    // A form destroyed as the program ends runs its destruction event once,
    // while the derived form is whole.
    int destroyed = 0;
    form->OnDestroy = [&destroyed](TObject*) { ++destroyed; };
    Application->DestroyForms();
    form = nullptr;
    EXPECT_EQ(destroyed, 1);

    // A form object that simply goes away runs no event: the derived part,
    // whose handlers the event would call, is gone by then.
    auto direct = std::make_unique<TTestForm>();
    direct->Construct(GetModuleHandleW(nullptr));
    int destroys = 0;
    direct->OnDestroy = [&destroys](TObject*) { ++destroys; };
    direct.reset();
    EXPECT_EQ(destroys, 0);
}

TEST_F(FormTest, TheTopmostPictureUnderThePointerTakesItsClickAndShape)
{
    // Cover, later in the layout, lies over Picture's lower right corner.
    struct Case {
        const char* name;
        POINT client;
        int pictureClicks, coverClicks;
        LPCSTR cursor;
    } cases[] = {
        {"Picture alone", {20, 20}, 1, 0, IDC_ARROW},
        {"both: Cover on top", {50, 50}, 0, 1, IDC_HAND},
        {"Cover alone", {80, 80}, 0, 1, IDC_HAND},
    };
    for (const Case& c : cases) {
        const int pictures = form->pictureClicks, covers = form->coverClicks;
        ClickOnForm(c.client.x, c.client.y);
        EXPECT_EQ(form->pictureClicks - pictures, c.pictureClicks) << c.name;
        EXPECT_EQ(form->coverClicks - covers, c.coverClicks) << c.name;

        pointer = OnScreen(c.client.x, c.client.y);
        SendMessageW(form->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(form->Handle()),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, c.cursor)) << c.name;
    }
}

TEST_F(FormTest, ALayoutNameOrValueThatDoesNotBindFailsTheReadNamingIt)
{
    // One line put into a small layout: into the form, the picture or the button.
    enum Where { InForm, InPicture, InButton };
    struct Case {
        Where where;
        const char* line;
        const char* error;
    } cases[] = {
        {InForm, "Colour = clBtnFace", "Error reading TestForm.Colour: Property Colour does not exist"},
        {InPicture, "TabOrder = 0", "Error reading Picture.TabOrder: Property TabOrder does not exist"},
        {InPicture, "OnMouseEnter = ButtonMouseEnter",
         "Error reading Picture.OnMouseEnter: Property OnMouseEnter does not exist"},
        {InForm, "OnMouseLeave = FormMouseLeft",
         "Error reading TestForm.OnMouseLeave: Method FormMouseLeft does not exist"},
        {InForm, "OnMouseMove = FormMouseLeave",
         "Error reading TestForm.OnMouseMove: Method FormMouseLeave does not exist"},
        {InPicture, "OnClick = PictureClik",
         "Error reading Picture.OnClick: Method PictureClik does not exist"},
        {InButton, "OnMouseEnter = ButtonMouseEnters",
         "Error reading Button.OnMouseEnter: Method ButtonMouseEnters does not exist"},
        {InForm, "ClientWidth = 200px", "Error reading TestForm.ClientWidth: Invalid property value '200px'"},
        {InForm, "Position = poScreenCenter",
         "Error reading TestForm.Position: Invalid property value 'poScreenCenter'"},
        {InPicture, "Left = 1O", "Error reading Picture.Left: Invalid property value '1O'"},
        {InPicture, "Width = 4294967346", "Error reading Picture.Width: Invalid property value '4294967346'"},
        {InPicture, "Cursor = crHandpoint",
         "Error reading Picture.Cursor: Invalid property value 'crHandpoint'"},
        {InButton, "TabOrder =", "Error reading Button.TabOrder: Invalid property value ''"},
    };
    const TFormResources resources(GetModuleHandleW(nullptr));
    for (const Case& c : cases) {
        const std::string text = std::string("object TestForm: TTestForm\n") +
                                 (c.where == InForm ? c.line : "") + "\n  object Picture: TImage\n" +
                                 (c.where == InPicture ? c.line : "") +
                                 "\n  end\n  object Button: TRzBmpButton\n" +
                                 (c.where == InButton ? c.line : "") + "\n  end\nend\n";
        TTestForm bad;
        std::string error = "no error";
        try {
            ReadFormLayout(bad, text, resources);
        } catch (const EReadError& e) {
            error = e.Message();
        }
        EXPECT_EQ(error, c.error) << c.line;
    }
}

TEST_F(FormTest, APictureThatCannotBeDecodedGivesOneErrorNotOnePerPaint)
{
    // A JPEG with a frame header and nothing the system can decode behind it.
    const std::uint8_t bad[] = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x02, 0x00, 0x03, 0x03,
                                0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xFF, 0xD9};
    auto jpeg = std::make_unique<TJPEGImage>();
    jpeg->LoadFromMemory(bad, sizeof bad);
    form->Picture->Picture->Assign(std::move(jpeg));
    for (int paint = 0; paint < 3; ++paint) {
        RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        EXPECT_EQ(errors, std::vector<std::string>{"JPEG error"}) << "paint " << paint;
    }
}
