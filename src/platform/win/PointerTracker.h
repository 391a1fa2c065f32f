// Where the pointer is, for one form: nowhere, on the form's own surface (its
// client area where no control lies), or on one of its controls (a child
// window such as a button, or a control drawn on the surface such as the
// picture area).
//
// The form and its controls' windows report their pointer messages here; the
// tracker decides what is an entry and what a leave. A control that the
// pointer leaves is told so (TWinControl::PointerLeft); leaving the surface
// fires the form's OnMouseLeave. Windows reports a leave only to a window that
// asked for it, and reports one too when the pointer moves onto a child window
// or a modal box takes the input, so every leave is checked against where the
// pointer really is.
//
// It is the only place that asks for leave notices (TrackMouseEvent) and for
// the pointer's place (GetCursorPos). When the system cannot tell the place
// (a locked or secure desktop), the pointer is on no window of ours.
#pragma once

#include <windows.h>

class TControl;
class TControlParent;
class TWinControl;

class PointerTracker {
public:
    using CursorQuery = BOOL(WINAPI*)(POINT*);

    explicit PointerTracker(TControlParent& form) : form_(form) {}
    PointerTracker(const PointerTracker&) = delete;
    PointerTracker& operator=(const PointerTracker&) = delete;

    // Tests stand in for the system's pointer query here.
    void SetCursorQuery(CursorQuery query) { query_ = query; }

    // A pointer move over the form's window at a client point. While a
    // control drawn on the surface holds the pointer (pressed), only the leave
    // notice is renewed. True when the point is on the surface itself.
    bool FormMoved(POINT client, bool surfaceControlHoldsPointer);
    // Windows reports that the pointer left the form's window.
    void FormLeaveReported();

    // A pointer move reported by a control's window; inside tells whether the
    // point lies on the control (a pressed button also hears moves outside
    // it). True when this move is a new entry onto the control.
    bool ControlMoved(TWinControl& control, bool inside);
    // Windows reports that the pointer left the control's window.
    void ControlLeaveReported(TWinControl& control);
    // A press on the control was released off it: the next move onto it is a
    // new entry.
    void ControlReleasedOutside(TWinControl& control);

    // The pointer's place in the form's client coordinates; false when the
    // system cannot tell.
    bool PointerInClient(POINT& client) const;
    // The window under the pointer: the form's own, one of its children,
    // another program's, or null.
    HWND WindowUnderPointer() const;

    // The form's controls are going away.
    void Reset();

private:
    enum class Place { Nowhere, Surface, Control };

    void MoveTo(Place place, TControl* control);
    // Every leave of a windowed control, reported by Windows or seen by the
    // tracker, ends here.
    void LeaveControl(TWinControl& control);
    void RequestLeaveNotice(HWND window) const;
    bool PointerOnScreen(POINT& screen) const;

    TControlParent& form_;
    CursorQuery query_ = GetCursorPos;
    Place place_ = Place::Nowhere;
    TControl* control_ = nullptr;
    // The control whose entry has fired and whose leave has not come yet.
    TWinControl* entered_ = nullptr;
};
