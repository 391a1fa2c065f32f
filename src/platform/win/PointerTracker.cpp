#include "PointerTracker.h"

#include "Controls.h"
#include "Scoped.h"

bool PointerTracker::FormMoved(POINT client, bool surfaceControlHoldsPointer)
{
    RequestLeaveNotice(form_.Handle());
    if (surfaceControlHoldsPointer)
        return false;
    TGraphicControl* control = form_.GraphicControlAt(client);
    MoveTo(control ? Place::Control : Place::Surface, control);
    return !control;
}

void PointerTracker::FormLeaveReported()
{
    POINT screen;
    HWND under = PointerOnScreen(screen) ? WindowUnderPointer() : nullptr;
    if (under == form_.Handle()) {
        POINT client = screen;
        ScreenToClient(form_.Handle(), &client);
        if (TGraphicControl* control = form_.GraphicControlAt(client)) {
            MoveTo(Place::Control, control);
            return;
        }
        // Still on the surface: a leave that came after a move loop, say.
        RequestLeaveNotice(form_.Handle());
        return;
    }
    if (under && GetParent(under) == form_.Handle())
        if (TWinControl* control = form_.ControlOfWindow(under)) {
            MoveTo(Place::Control, control);
            return;
        }
    MoveTo(Place::Nowhere, nullptr);
}

bool PointerTracker::ControlMoved(TWinControl& control, bool inside)
{
    if (!inside)
        return false;
    // Asked again at every move: a request that did not take would leave the
    // control hot after the pointer has gone.
    RequestLeaveNotice(control.Handle());
    if (entered_ == &control)
        return false;
    entered_ = &control;
    MoveTo(Place::Control, &control);
    return true;
}

void PointerTracker::ControlLeaveReported(TWinControl& control)
{
    // A modal box or a capture elsewhere can end the tracking while the
    // pointer is still on the control: that is no leave, and the next move
    // there is no new entry.
    if (WindowUnderPointer() == control.Handle())
        return;
    LeaveControl(control);
}

void PointerTracker::ControlReleasedOutside(TWinControl& control)
{
    if (entered_ == &control)
        entered_ = nullptr;
}

void PointerTracker::MoveTo(Place place, TControl* control)
{
    if (place == place_ && control == control_)
        return;
    const Place previousPlace = place_;
    TControl* previous = control_;
    place_ = place;
    control_ = control;
    // A control the pointer has gone from hears it from here too, in case its
    // own leave notice never came.
    if (auto* window = dynamic_cast<TWinControl*>(previous))
        LeaveControl(*window);
    if (previousPlace == Place::Surface)
        form_.SurfaceLeft();
}

void PointerTracker::LeaveControl(TWinControl& control)
{
    // The pointer has gone from the control: its next move there is a new
    // entry.
    if (entered_ == &control)
        entered_ = nullptr;
    // A press on the control holds the pointer's events until it is released.
    if (GetCapture() == control.Handle())
        return;
    if (control_ == &control) {
        place_ = Place::Nowhere;
        control_ = nullptr;
    }
    control.PointerLeft();
}

void PointerTracker::RequestLeaveNotice(HWND window) const
{
    TRACKMOUSEEVENT request{sizeof request, TME_LEAVE, window, 0};
    TrackMouseEvent(&request);
}

bool PointerTracker::PointerOnScreen(POINT& screen) const
{
    return query_(&screen) != FALSE;
}

bool PointerTracker::PointerInClient(POINT& client) const
{
    if (!PointerOnScreen(client))
        return false;
    ScreenToClient(form_.Handle(), &client);
    return true;
}

HWND PointerTracker::WindowUnderPointer() const
{
    POINT screen;
    if (!PointerOnScreen(screen))
        return nullptr;
    HWND form = form_.Handle();
    if (IsWindowEnabled(form))
        return WindowFromPoint(screen);
    // While a modal box has disabled the form, the system names no window of
    // ours under the pointer: ask the form's own geometry instead.
    RECT r;
    GetWindowRect(form, &r);
    if (!PtInRect(&r, screen))
        return nullptr;
    ScopedGdiObject<HRGN> region(CreateRectRgn(0, 0, 0, 0));
    if (region && GetWindowRgn(form, region.Get()) != ERROR &&
        !PtInRegion(region.Get(), screen.x - r.left, screen.y - r.top))
        return nullptr;
    POINT client = screen;
    ScreenToClient(form, &client);
    return ChildWindowFromPointEx(form, client, CWP_SKIPINVISIBLE);
}

void PointerTracker::Reset()
{
    place_ = Place::Nowhere;
    control_ = nullptr;
    entered_ = nullptr;
}
