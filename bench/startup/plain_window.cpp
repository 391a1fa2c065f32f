// The yardstick for the launcher's start-up: one borderless 708 x 438 window,
// centred like the launcher, painted in one flat colour, and nothing else.
#include <windows.h>

namespace {

// Registers a window class, opens one borderless popup centred on the virtual screen, fills each
// area Windows asks it to repaint with one colour, and pumps messages until the window is
// destroyed.
constexpr COLORREF kColour = RGB(40, 90, 160);

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        // The brush is made and deleted within each paint, so no GDI object outlives the message.
        HBRUSH brush = CreateSolidBrush(kColour);
        FillRect(dc, &ps.rcPaint, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_DESTROY:
        // Without the quit message, GetMessageW would go on waiting after the window closes, and
        // the process would not end.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = L"ZenPlainWindow";
    RegisterClassW(&wc);
    const int w = 708, h = 438;
    int x = (GetSystemMetrics(SM_CXVIRTUALSCREEN) - w) / 2,
        y = (GetSystemMetrics(SM_CYVIRTUALSCREEN) - h) / 2;
    HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"Plain", WS_POPUP, x, y, w, h, nullptr, nullptr,
                                instance, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    MSG msg;
    // GetMessageW returns -1 on error and 0 on WM_QUIT, so testing > 0 ends the loop in both
    // cases.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
