// The control classes of our small form framework, and the one window
// procedure that every window of ours goes through.
//
// A control is either drawn on its form's surface (TGraphicControl: the
// picture area) or has a child window of its own (TWinControl: the bitmap
// buttons). Controls are made and set up from the form's layout
// (FormLayout.h) and owned by their form.
//
// Exceptions never cross into Windows. An event handler is run by FireEvent,
// which hands whatever leaves it to the handler that the application installs
// (its error box) and lets the dispatch go on; the window procedure catches
// what the platform's own code raises outside any event the same way. The
// controls know nothing of the application itself.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <string>
#include <utility>

class PointerTracker;
class TFormResources;
class TGraphicControl;
class TWinControl;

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

// Where an exception goes that left an event handler or the window procedure:
// the application installs its default handling here. Until one is installed
// (or after it is removed with null) a plain error box shows the message.
// The handler runs inside the catch block; e is null for an exception that is
// no std::exception.
using TEventExceptionHandler = std::function<void(const std::exception* e)>;
void SetEventExceptionHandler(TEventExceptionHandler handler);

// Hands the exception being handled to the installed handler.
void HandleEventException();

// Runs one event handler the way every event dispatch does: an exception
// that leaves it goes to the installed handler, and the dispatch goes on. A
// dispatch nested in another (the form painting beneath a button) is guarded
// on its own, so the outer one still finishes.
template <class Event, class... Args> void FireEvent(const Event& event, Args&&... args)
{
    if (!event)
        return;
    try {
        event(std::forward<Args>(args)...);
    } catch (...) {
        HandleEventException();
    }
}

// Registers a window class of ours once per process. Only the application
// window, which carries the taskbar button, shows an icon.
void RegisterWindowClass(const char* name, WNDPROC procedure, UINT style, HICON icon = nullptr);

// The one window procedure of our windows. The object comes with WM_NCCREATE
// (the creation parameter) and is kept in the window's user data; each
// message goes to its WndProc. A failure of the platform's own code there is
// shown like an event's, and the message counts as handled.
template <class T> LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_NCCREATE) {
        auto* created = static_cast<T*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
        created->handle_ = hwnd;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* self = reinterpret_cast<T*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self)
        return DefWindowProcA(hwnd, msg, wp, lp);
    try {
        return self->WndProc(msg, wp, lp);
    } catch (...) {
        HandleEventException();
        return 0;
    }
}

// Stops a window's messages from reaching its object, which is going away.
inline void DetachWindow(HWND hwnd)
{
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
}

POINT PointFromLParam(LPARAM lp);
TShiftState ShiftFromKeys(WPARAM keys);
HCURSOR CursorFor(TCursor cursor);

// What a control needs of the form it lies on: its window, its surface's
// painting, its pointer tracking and its focus. The form implements it, so
// controls do not depend on the form class.
class TControlParent {
public:
    virtual HWND Handle() const = 0;
    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;
    // Paints the surface into dc, whose origin stands at the form's client
    // origin: the window colour over area, then the form's OnPaint.
    virtual void PaintSurface(HDC dc, const RECT& area) = 0;
    virtual PointerTracker& Pointer() = 0;
    // The topmost control drawn on the surface at a client point, or null.
    virtual TGraphicControl* GraphicControlAt(POINT client) const = 0;
    // The windowed control with this window, or null.
    virtual TWinControl* ControlOfWindow(HWND window) const = 0;
    // The pointer has left the surface: onto a control or out of the window.
    virtual void SurfaceLeft() = 0;
    virtual void NoteFocus(TWinControl* control) = 0;

protected:
    ~TControlParent() = default;
};

class TControl : public TComponent {
public:
    int Left = 0, Top = 0, Width = 0, Height = 0;
    TCursor Cursor = TCursor::crDefault;
    TControlParent* Parent = nullptr;
    TNotifyEvent OnClick;

    virtual void SetBounds(int left, int top, int width, int height);
    bool Contains(POINT client) const
    {
        return client.x >= Left && client.x < Left + Width && client.y >= Top && client.y < Top + Height;
    }
    // Applies one layout property; false when the control does not know it,
    // EReadError for a value it cannot take (FormText.h). Pictures that a
    // property names come from the layout's resources.
    virtual bool SetProperty(const std::string& name, const std::string& value,
                             const TFormResources& resources);
};

// A control drawn on its form's surface, without a window of its own. Its
// form passes it the pointer's presses over it.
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
    bool SetProperty(const std::string& name, const std::string& value,
                     const TFormResources& resources) override;
    void CreateHandle();
    void Invalidate();
    // The form's pointer tracking has seen the pointer leave the control.
    virtual void PointerLeft() {}

protected:
    virtual const char* WindowClassName() const = 0;
    virtual LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);
    HWND handle_ = nullptr;

private:
    static LRESULT CALLBACK StandardWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    template <class T> friend LRESULT CALLBACK WindowProcedure(HWND, UINT, WPARAM, LPARAM);
};
