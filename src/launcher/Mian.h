// The launcher window: one borderless window cut to the shape of its skin's
// background picture, with four tool buttons, the order-page and home-page
// buttons, minimise and close, and the picture area that shows the features
// of the tool last pointed at. Its layout is the TFRMMAIN resource.
#pragma once

#include "BmpButton.h"
#include "DibImage.h"
#include "ExtCtrls.h"
#include "Form.h"

#include <cstdint>
#include <memory>
#include <string>

// The four tools. Not the buttons' order on screen.
enum TLauncherTool : std::uint8_t { ltDVDRipper, ltVideoConverter, ltAudioConverter, ltDVDCreater };

// Filled by start-up before the window exists.
extern std::uint32_t ConfigHandle;
extern std::wstring ProductShortName;

class TFrmMain;
extern TFrmMain* FrmMain;

class TFrmMain : public TForm {
public:
    TRzBmpButton* btnClose = nullptr;
    TImage* Image = nullptr;
    TRzBmpButton* btnDVDRipper = nullptr;
    TRzBmpButton* btnVideoConverter = nullptr;
    TRzBmpButton* btnDVDCreater = nullptr;
    TRzBmpButton* btnAudioConverter = nullptr;
    TRzBmpButton* btnPurchase = nullptr;
    TRzBmpButton* btnHomepage = nullptr;
    TRzBmpButton* btnMin = nullptr;

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormPaint(TObject* Sender);
    void FormMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void FormMouseLeave(TObject* Sender);
    void btnMinClick(TObject* Sender);
    void btnCloseClick(TObject* Sender);
    void btnDVDRipperClick(TObject* Sender);
    void btnVideoConverterClick(TObject* Sender);
    void btnDVDCreaterClick(TObject* Sender);
    void btnAudioConverterClick(TObject* Sender);
    void btnDVDRipperMouseEnter(TObject* Sender);
    void btnVideoConverterMouseEnter(TObject* Sender);
    void btnDVDCreaterMouseEnter(TObject* Sender);
    void btnAudioConverterMouseEnter(TObject* Sender);
    void ImageClick(TObject* Sender);
    void btnPurchaseClick(TObject* Sender);
    void btnHomepageClick(TObject* Sender);

protected:
    void BindComponent(std::string_view name, TControl* control) override;
    TNotifyEvent NotifyMethod(std::string_view name) override;
    TMouseMoveEvent MouseMoveMethod(std::string_view name) override;
    const char* ClassName() const override { return "TFrmMain"; }

private:
    void UpdateCaption();
    void LoadSkin();
    void LoadButtonBitmaps(TRzBmpButton* Button, const wchar_t* UpName, const wchar_t* HotName,
                           const wchar_t* DownName, const wchar_t* DisabledName);
    void LoadBackground();
    HRGN BuildWindowRegion(const BITMAPINFO* header, const void* bits, int rowSize);
    void ShowFeatures(const char* fileName, TLauncherTool tool);

    std::unique_ptr<TDibImage> FBackground;
    TLauncherTool FCurrentTool = ltDVDRipper;
};
