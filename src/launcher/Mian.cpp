/*
 * Runs the launcher window. BindComponent, NotifyMethod and MouseMoveMethod map names from the
 * layout to control fields and handlers. FormCreate shows the first features picture and calls
 * LoadSkin, which loads every button face and then the background. LoadBackground copies the
 * decoded PNG into a TDibImage, which FormPaint draws on each paint and from which the window's
 * outline region is built. Pointing at a tool button swaps the features picture and sets
 * FCurrentTool, so a click on the picture starts the same tool as that button. Every skin file is
 * read from the Skin folder beside the executable at the moment it is needed.
 */
#include "Mian.h"

#include "AnsiText.h"
#include "Application.h"
#include "PngImage.h"
#include "QZLog.h"
#include "Scoped.h"
#include "SysUtils.h"
#include "ToolStart.h"
#include "WebPages.h"
#include "WindowRegion.h"

#include <algorithm>
#include <cstring>

std::uint32_t ConfigHandle = 0;
std::wstring ProductShortName;
TFrmMain* FrmMain = nullptr;

namespace {

// The application folder, taken afresh from the executable's path for every
// skin file.
std::string AppFolder()
{
    return ExtractFilePath(Application->ExeName(), IsAnsiLeadByte);
}

// Shared by FormCreate and btnDVDRipperMouseEnter, so the starting picture and the one shown when
// pointing at that button are the same file.
constexpr const char* kDVDRipperFeatures = "dvdripper_features.bmp";

} // namespace

// ---- binding of the layout --------------------------------------------------

void TFrmMain::BindComponent(std::string_view name, TControl* control)
{
    struct Field {
        const char* name;
        TRzBmpButton* TFrmMain::*button;
    };
    // A name not in the table is ignored. A control of another type sets the field to null through
    // dynamic_cast. Names must match the layout's spelling exactly, btnDVDCreater included.
    static const Field buttons[] = {
        {"btnClose", &TFrmMain::btnClose},
        {"btnDVDRipper", &TFrmMain::btnDVDRipper},
        {"btnVideoConverter", &TFrmMain::btnVideoConverter},
        {"btnDVDCreater", &TFrmMain::btnDVDCreater},
        {"btnAudioConverter", &TFrmMain::btnAudioConverter},
        {"btnPurchase", &TFrmMain::btnPurchase},
        {"btnHomepage", &TFrmMain::btnHomepage},
        {"btnMin", &TFrmMain::btnMin},
    };
    // Image is handled on its own because its field is a TImage*, which cannot sit among the
    // TRzBmpButton* member pointers.
    if (name == "Image") {
        Image = dynamic_cast<TImage*>(control);
        return;
    }
    for (const Field& f : buttons)
        if (name == f.name)
            this->*f.button = dynamic_cast<TRzBmpButton*>(control);
}

TNotifyEvent TFrmMain::NotifyMethod(std::string_view name)
{
    using Method = void (TFrmMain::*)(TObject*);
    struct Entry {
        const char* name;
        Method method;
    };
    static const Entry methods[] = {
        {"FormCreate", &TFrmMain::FormCreate},
        {"FormDestroy", &TFrmMain::FormDestroy},
        {"FormPaint", &TFrmMain::FormPaint},
        {"FormMouseLeave", &TFrmMain::FormMouseLeave},
        {"btnMinClick", &TFrmMain::btnMinClick},
        {"btnCloseClick", &TFrmMain::btnCloseClick},
        {"btnDVDRipperClick", &TFrmMain::btnDVDRipperClick},
        {"btnVideoConverterClick", &TFrmMain::btnVideoConverterClick},
        {"btnDVDCreaterClick", &TFrmMain::btnDVDCreaterClick},
        {"btnAudioConverterClick", &TFrmMain::btnAudioConverterClick},
        {"btnDVDRipperMouseEnter", &TFrmMain::btnDVDRipperMouseEnter},
        {"btnVideoConverterMouseEnter", &TFrmMain::btnVideoConverterMouseEnter},
        {"btnDVDCreaterMouseEnter", &TFrmMain::btnDVDCreaterMouseEnter},
        {"btnAudioConverterMouseEnter", &TFrmMain::btnAudioConverterMouseEnter},
        {"ImageClick", &TFrmMain::ImageClick},
        {"btnPurchaseClick", &TFrmMain::btnPurchaseClick},
        {"btnHomepageClick", &TFrmMain::btnHomepageClick},
    };
    // The returned handler captures this and the member pointer, so it runs the method on this
    // form; an unknown name yields null.
    for (const Entry& e : methods)
        if (name == e.name)
            return [this, m = e.method](TObject* sender) { (this->*m)(sender); };
    return nullptr;
}

TMouseMoveEvent TFrmMain::MouseMoveMethod(std::string_view name)
{
    // FormMouseMove is the only handler with the mouse-move signature, so it is matched alone.
    if (name == "FormMouseMove")
        return [this](TObject* s, TShiftState shift, int x, int y) { FormMouseMove(s, shift, x, y); };
    return nullptr;
}

// ---- creation, painting, dragging, end ----------------------------------------

void TFrmMain::FormCreate(TObject*)
{
    Image->Picture->LoadFromFile(AppFolder() + "Skin\\" + kDVDRipperFeatures);
    // Matches the picture just loaded, so a click on Image before any pointing starts that same
    // tool.
    FCurrentTool = ltDVDRipper;
    UpdateCaption();
    LoadSkin();
}

void TFrmMain::UpdateCaption()
{
    SetCaption(ToAnsi(ProductShortName));
}

void TFrmMain::FormDestroy(TObject*)
{
    // Frees the background's blocks; FormPaint checks for null, so a later paint draws nothing.
    FBackground.reset();
}

void TFrmMain::FormPaint(TObject*)
{
    if (FBackground)
        FBackground->Draw(Canvas->Handle, 0, 0, -1, -1, 0, 0);
}

void TFrmMain::FormMouseMove(TObject*, TShiftState Shift, int, int)
{
    // Only a held left button drags: a move command sent for a bare pointer
    // would have the window follow the pointer until some other message came.
    if (!Shift.Left)
        return;
    // With the capture released, SC_MOVE | HTCAPTION has the system run its own move loop, as if
    // the caption were being dragged.
    ReleaseCapture();
    Perform(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
}

void TFrmMain::btnMinClick(TObject*)
{
    Application->Minimize();
}

void TFrmMain::btnCloseClick(TObject*)
{
    Close();
}

// ---- skin: button faces and background -----------------------------------------

void TFrmMain::LoadButtonBitmaps(TRzBmpButton* Button, const wchar_t* UpName, const wchar_t* HotName,
                                 const wchar_t* DownName, const wchar_t* DisabledName)
{
    std::string folder = AppFolder() + "Skin\\Buttons\\";
    Button->Bitmaps->Up.LoadFromFile(folder + ToAnsi(UpName));
    Button->Bitmaps->Hot.LoadFromFile(folder + ToAnsi(HotName));
    Button->Bitmaps->Down.LoadFromFile(folder + ToAnsi(DownName));
    if (DisabledName)
        Button->Bitmaps->Disabled.LoadFromFile(folder + ToAnsi(DisabledName));
}

void TFrmMain::LoadSkin()
{
    // Top to bottom on screen. The DVD ripper's button starts with its
    // highlighted picture as its normal face, beside its features picture.
    LoadButtonBitmaps(btnDVDRipper, L"DVDRipper_on.bmp", L"DVDRipper_on.bmp", L"DVDRipper_Down.bmp",
                      L"DVDRipper.bmp");
    // Each remaining button uses its plain face both as its normal and its disabled face, _on as
    // hot and _Down as pressed.
    LoadButtonBitmaps(btnVideoConverter, L"VideoConverter.bmp", L"VideoConverter_on.bmp",
                      L"VideoConverter_Down.bmp", L"VideoConverter.bmp");
    LoadButtonBitmaps(btnDVDCreater, L"dvdcreator.bmp", L"dvdcreator_on.bmp", L"dvdcreator_Down.bmp",
                      L"dvdcreator.bmp");
    LoadButtonBitmaps(btnAudioConverter, L"audioconverter.bmp", L"audioconverter_on.bmp",
                      L"audioconverter_Down.bmp", L"audioconverter.bmp");
    LoadButtonBitmaps(btnPurchase, L"purchase.bmp", L"purchase_on.bmp", L"purchase_Down.bmp",
                      L"purchase.bmp");
    LoadButtonBitmaps(btnHomepage, L"homepage.bmp", L"homepage_on.bmp", L"homepage_Down.bmp",
                      L"homepage.bmp");
    LoadButtonBitmaps(btnMin, L"Min.bmp", L"Min_on.bmp", L"Min_Down.bmp", L"Min.bmp");
    LoadButtonBitmaps(btnClose, L"Close.bmp", L"Close_on.bmp", L"Close_Down.bmp", L"Close.bmp");
    LoadBackground();
}

void TFrmMain::FormMouseLeave(TObject*)
{
    // Restores the plain face that LoadSkin replaced with the highlighted one. The features
    // picture and FCurrentTool stay as they were.
    LoadButtonBitmaps(btnDVDRipper, L"DVDRipper.bmp", L"DVDRipper_on.bmp", L"DVDRipper_Down.bmp",
                      L"DVDRipper.bmp");
}

void TFrmMain::LoadBackground()
{
    {
        TPNGObject png;
        png.LoadFromFile(AppFolder() + "Skin\\MainBack.PNG");
        FBackground = std::make_unique<TDibImage>();
        FBackground->SetSize(png.Width(), png.Height(), 24);
        // Both hold bottom-up 24-bit rows padded to 4 bytes: one block copy.
        std::size_t bytes = std::min<std::size_t>(FBackground->GetImageSize(), png.PixelBytes());
        // A picture without pixels has no pixel memory and nothing to copy.
        if (bytes && FBackground->GetBits())
            std::memcpy(FBackground->GetBits(), png.Pixels(), bytes);
    } // the decoded PNG is released here, before the outline is built
    // The outline is built from the DIB's own header, pixels and row size, so the window takes the
    // shape of the background as copied.
    ScopedGdiObject<HRGN> region(BuildWindowRegion(FBackground->GetBitmapInfo(), FBackground->GetBits(),
                                                   FBackground->GetBytesPerLine()));
    // After SetWindowRgn succeeds the system owns the region.
    if (SetWindowRgn(Handle(), region.Get(), FALSE))
        region.Release();
}

HRGN TFrmMain::BuildWindowRegion(const BITMAPINFO* header, const void* bits, int rowSize)
{
    // The scope prefix is needed because this member hides the free function of the same name.
    return ::BuildWindowRegion(header, bits, rowSize);
}

// ---- tools, features pictures, web pages ---------------------------------------

void TFrmMain::btnDVDRipperClick(TObject*)
{
    // Each tool click passes the window, the configuration handle, the getter and its own key set
    // to StartTool, which opens the tool only if its file exists.
    StartTool(Handle(), ConfigHandle, ConfigGetStrPtr, kDVDRipperKeys);
}

void TFrmMain::btnVideoConverterClick(TObject*)
{
    StartTool(Handle(), ConfigHandle, ConfigGetStrPtr, kVideoConverterKeys);
}

void TFrmMain::btnDVDCreaterClick(TObject*)
{
    StartTool(Handle(), ConfigHandle, ConfigGetStrPtr, kDVDCreaterKeys);
}

void TFrmMain::btnAudioConverterClick(TObject*)
{
    StartTool(Handle(), ConfigHandle, ConfigGetStrPtr, kAudioConverterKeys);
}

void TFrmMain::ShowFeatures(const char* fileName, TLauncherTool tool)
{
    // Read from disk at every entry; the tool changes only once its picture
    // has loaded, so the picture shown and the tool a click starts agree.
    Image->Picture->LoadFromFile(AppFolder() + "Skin\\" + fileName);
    FCurrentTool = tool;
}

void TFrmMain::btnDVDRipperMouseEnter(TObject*)
{
    ShowFeatures(kDVDRipperFeatures, ltDVDRipper);
}

void TFrmMain::btnVideoConverterMouseEnter(TObject*)
{
    ShowFeatures("videoconverter_features.bmp", ltVideoConverter);
}

void TFrmMain::btnDVDCreaterMouseEnter(TObject*)
{
    ShowFeatures("dvdcreator_features.bmp", ltDVDCreater);
}

void TFrmMain::btnAudioConverterMouseEnter(TObject*)
{
    ShowFeatures("audioconverter_features.bmp", ltAudioConverter);
}

void TFrmMain::ImageClick(TObject*)
{
    // Covers all four enum values, in the enum's order rather than the order on screen.
    switch (FCurrentTool) {
    case ltDVDRipper:
        btnDVDRipperClick(nullptr);
        break;
    case ltVideoConverter:
        btnVideoConverterClick(nullptr);
        break;
    case ltAudioConverter:
        btnAudioConverterClick(nullptr);
        break;
    case ltDVDCreater:
        btnDVDCreaterClick(nullptr);
        break;
    }
}

void TFrmMain::btnHomepageClick(TObject*)
{
    OpenWebPage(Handle(), ConfigHandle, ConfigGetStrEx, kHomePageKey, kHomePageAddress);
}

void TFrmMain::btnPurchaseClick(TObject*)
{
    // Same as btnHomepageClick but with the order-page key and address.
    OpenWebPage(Handle(), ConfigHandle, ConfigGetStrEx, kOrderPageKey, kOrderPageAddress);
}
