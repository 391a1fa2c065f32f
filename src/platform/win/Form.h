// The form: a borderless top-level window owned by the application window,
// built from a layout stored in the program's resources (FormLayout.h). Its
// components and event handlers are bound by name to the members that the
// derived form publishes.
//
// The form paints its surface (the window colour, then OnPaint, then the
// controls drawn on it), passes the pointer's presses to those controls,
// keeps the keyboard focus among its windowed controls in tab order, and
// learns from its PointerTracker when the pointer leaves its surface.
#pragma once

#include "Controls.h"
#include "PointerTracker.h"

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TCanvas {
public:
    HDC Handle = nullptr;
};

struct TFont {
    std::string Name = "Tahoma";
    int Height = -11;
};

class TForm : public TComponent, public TControlParent {
public:
    TForm();
    ~TForm() override;
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    HWND Handle() const override { return handle_; }
    TCanvas* Canvas = &canvas_;
    std::string Caption() const { return caption_; }
    void SetCaption(const std::string& text);

    // Layout properties, as the layout sets them.
    TFont Font;
    int TextHeight = 13; // the font's text height where the layout was made
    bool DesktopCentred = false;
    int ClientWidth() const override { return clientWidth_; }
    int ClientHeight() const override { return clientHeight_; }
    void SetClientSize(int width, int height);

    TNotifyEvent OnCreate, OnDestroy, OnPaint, OnMouseLeave;
    TMouseMoveEvent OnMouseMove;

    // Builds the form from its layout resource in module, then runs OnCreate.
    // It lives with the layout reader (FormLayout.cpp).
    void Construct(HINSTANCE module);
    // Runs OnDestroy and destroys the window and the components. The
    // application object calls it while the derived form is whole; the
    // destructor destroys without the event.
    void Destroy();

    void Show();
    void Close();
    // The window's own message handling, not through the message queue.
    LRESULT Perform(UINT msg, WPARAM wp, LPARAM lp);

    // What its controls need of it.
    void PaintSurface(HDC dc, const RECT& area) override;
    PointerTracker& Pointer() override { return pointer_; }
    TGraphicControl* GraphicControlAt(POINT client) const override;
    TWinControl* ControlOfWindow(HWND window) const override;
    void SurfaceLeft() override;
    void NoteFocus(TWinControl* control) override { activeControl_ = control; }
    // Moves the focus to the next (or previous) windowed control in tab order.
    void SelectNext(bool forward);

    // What the layout reader uses: the form's own properties (false for one it
    // does not know; EReadError for a value it cannot take or a handler the
    // form does not publish), its window, and each component it makes.
    bool SetProperty(const std::string& name, const std::string& value);
    void CreateHandle();
    void AddComponent(std::unique_ptr<TControl> control);
    const std::vector<std::unique_ptr<TControl>>& Components() const { return components_; }

    // What a derived form publishes for binding its layout by name; a method
    // is null when the form publishes none of that name.
    virtual void BindComponent(std::string_view name, TControl* control);
    virtual TNotifyEvent NotifyMethod(std::string_view name);
    virtual TMouseMoveEvent MouseMoveMethod(std::string_view name);
    virtual const char* ClassName() const = 0;

private:
    static LRESULT CALLBACK StandardWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    template <class T> friend LRESULT CALLBACK WindowProcedure(HWND, UINT, WPARAM, LPARAM);
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);

    void EraseBackground(HDC dc);
    void FirePaint(HDC dc);
    void PaintWindow();
    bool SetPointerShape(UINT hitTest);
    void MouseMoved(POINT client, WPARAM keys);
    void LeftButtonDown(POINT client, bool doubleClick);
    void LeftButtonUp(POINT client);
    bool Activated(WORD state, bool minimized);
    bool SystemCommand(WPARAM command);
    void DestroyWindowAndComponents();

    HWND handle_ = nullptr;
    TCanvas canvas_;
    std::string caption_;
    int left_ = 0, top_ = 0, clientWidth_ = 0, clientHeight_ = 0;
    bool shown_ = false, destroyed_ = false;
    std::vector<std::unique_ptr<TControl>> components_;
    std::vector<TWinControl*> tabOrder_;
    TWinControl* activeControl_ = nullptr;
    // A control drawn on the surface that a press holds the pointer for.
    TGraphicControl* pressedControl_ = nullptr;
    PointerTracker pointer_{*this};
};
