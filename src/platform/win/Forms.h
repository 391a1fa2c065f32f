// The application object and the form: our small stand-in for a form-based
// GUI framework. A form is built from a layout stored in the program's
// resources (see FormText.h); its components and event handlers are bound by
// name to the members that the derived form publishes.
//
// Exceptions never cross a window procedure: every dispatch into a handler
// catches them and hands them to TApplication::HandleException, which shows
// the error box and lets the program go on.
#pragma once

#include "FormText.h"
#include "Graphics.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TObject {
public:
    virtual ~TObject() = default;
};

class TComponent : public TObject {
public:
    std::string Name;
};

struct TShiftState {
    bool Shift = false, Alt = false, Ctrl = false, Left = false, Right = false, Middle = false;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

enum class TCursor { crDefault, crHandPoint };

class TForm;

template <class T> LRESULT RouteMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

class TControl : public TComponent {
public:
    int Left = 0, Top = 0, Width = 0, Height = 0;
    TCursor Cursor = TCursor::crDefault;
    TForm* Parent = nullptr;
    TNotifyEvent OnClick;

    virtual void SetBounds(int left, int top, int width, int height);
    bool Contains(POINT client) const
    {
        return client.x >= Left && client.x < Left + Width && client.y >= Top && client.y < Top + Height;
    }
    // Applies one layout property; false when the control does not know it.
    virtual bool SetProperty(const std::string& name, const std::string& value);
};

// A control drawn on its form's surface, without a window of its own.
class TGraphicControl : public TControl {
public:
    virtual void Paint(HDC dc) = 0;
    virtual void MouseDown(POINT) {}
    virtual void DoubleClick(POINT) {}
    virtual void MouseUp(POINT) {}
    void Invalidate();
};

// A control with a window of its own: a child window of its form.
class TWinControl : public TControl {
public:
    ~TWinControl() override;
    HWND Handle() const { return handle_; }
    int TabOrder = -1;
    TNotifyEvent OnMouseEnter;

    void SetBounds(int left, int top, int width, int height) override;
    bool SetProperty(const std::string& name, const std::string& value) override;
    void CreateHandle();
    void Invalidate();
    // The pointer is no longer on the control.
    virtual void PointerLeft() {}

protected:
    virtual const char* WindowClassName() const = 0;
    virtual LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);
    static LRESULT CALLBACK StdWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    template <class T> friend LRESULT RouteMessage(HWND, UINT, WPARAM, LPARAM);
    HWND handle_ = nullptr;
};

class TCanvas {
public:
    HDC Handle = nullptr;
};

class TApplication;

class TForm : public TComponent {
public:
    TForm();
    ~TForm() override;
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    HWND Handle() const { return handle_; }
    TCanvas* Canvas = &canvas_;
    std::string Caption() const;
    void SetCaption(const std::string& text);
    int ClientWidth() const { return clientWidth_; }
    int ClientHeight() const { return clientHeight_; }

    void Show();
    void Close();

    // The window's own message handling, not through the message queue.
    LRESULT Perform(UINT msg, WPARAM wp, LPARAM lp);

    // Paints the form's surface into dc, whose origin stands at the form's
    // client origin: the colour fill and the paint event. Controls use it
    // to draw what lies beneath them.
    void PaintBackground(HDC dc, const RECT& area);

    // The pointer is now over this control (or over the form's surface when
    // control is the form's own marker, or nowhere when null).
    void NoteMouseControl(const TControl* control);
    void NoteMouseGone(const TControl* control)
    {
        if (mouseControl_ == control)
            mouseControl_ = nullptr;
    }
    void NoteFocus(TWinControl* control) { activeControl_ = control; }
    // The form's window or child window under the pointer, or another's.
    HWND WindowUnderPointer() const;
    void SelectNext(bool forward);

    TNotifyEvent OnCreate, OnDestroy, OnPaint, OnMouseLeave;
    TMouseMoveEvent OnMouseMove;

    // Builds the form from its layout resource and runs its creation event.
    void Construct(HINSTANCE module);
    // Runs the destruction event and destroys the window and components.
    void Destroy();

protected:
    // What a derived form publishes for binding its layout by name.
    virtual void BindComponent(std::string_view name, TControl* control);
    virtual TNotifyEvent NotifyMethod(std::string_view name);
    virtual TMouseMoveEvent MouseMoveMethod(std::string_view name);
    virtual const char* ClassName() const = 0;

private:
    static LRESULT CALLBACK StdWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);
    void ReadLayout(HINSTANCE module, const TFormObject& layout);
    void ScaleLayout();
    void CreateHandle();
    void Paint();
    TGraphicControl* GraphicControlAt(POINT client) const;
    void TrackLeave();
    bool PointerOnSurface() const;

    HWND handle_ = nullptr;
    TCanvas canvas_;
    std::string caption_;
    int left_ = 0, top_ = 0, clientWidth_ = 0, clientHeight_ = 0;
    int fontHeight_ = -11, designTextHeight_ = 13;
    std::string fontName_ = "Tahoma";
    bool centre_ = false, shown_ = false;
    std::vector<std::unique_ptr<TControl>> components_;
    std::vector<TWinControl*> tabOrder_;
    TWinControl* activeControl_ = nullptr;
    const TControl* mouseControl_ = nullptr;
    TGraphicControl* captureControl_ = nullptr;
    bool destroyed_ = false;

    friend class TApplication;
    template <class T> friend LRESULT RouteMessage(HWND, UINT, WPARAM, LPARAM);
};

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    HWND Handle() const { return handle_; }
    std::string ExeName() const;
    std::string Title() const;
    void SetTitle(const std::string& title);
    TForm* MainForm() const { return mainForm_; }

    void Initialize() {}
    template <class T> void CreateForm(T*& reference)
    {
        auto form = std::make_unique<T>();
        reference = form.get();
        TForm* raw = form.get();
        forms_.push_back(std::move(form));
        raw->Construct(instance_);
        if (!mainForm_)
            mainForm_ = raw;
    }
    void Run();
    void Terminate();
    void Minimize();
    void Restore();
    // Destroys the forms, newest first, as the end of the program does.
    void DestroyForms();

    // The default handling of an exception that left an event handler.
    void HandleException(const std::exception& e);
    void ShowException(const std::string& message);

private:
    // Through the same guarded procedure as every window of ours.
    static LRESULT CALLBACK StdWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);
    template <class T> friend LRESULT RouteMessage(HWND, UINT, WPARAM, LPARAM);
    bool IsKeyForForm(MSG& msg);
    // The window of ours that can take input: an open modal box, else the
    // main form; null when neither is shown and enabled.
    HWND InputWindow() const;
    void BringInputWindowForward();

    HINSTANCE instance_;
    HWND handle_ = nullptr;
    TForm* mainForm_ = nullptr;
    std::vector<std::unique_ptr<TForm>> forms_;
    std::vector<HWND> hiddenByMinimize_;
    bool minimized_ = false;
};

extern TApplication* Application;

// Runs a handler the way every event dispatch does: an exception that leaves
// it is shown by the application's default handling.
template <class F> void Dispatch(F&& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        Application->HandleException(e);
    } catch (...) {
        Application->ShowException("Unexpected error");
    }
}

// Loads a design-time picture stored in the program's resources.
void LoadResourcePicture(TGraphic& graphic, const std::string& name);
