/*
 * Lets the end-to-end tests stage a copy of the built program, run it and act on it as a person
 * would. A Stage copies the program files from ZEN_DIST into a scratch folder. A Launcher starts
 * Zentrevo.exe there as a separate process and finds its top-level windows by process id and class
 * name. The pointer moves and presses through xdotool, falling back to SendInput; keys always go
 * through SendInput. Since input arrives asynchronously, each step polls with WaitFor or pauses
 * with Settle before the test looks at the screen.
 */
#include "Driver.h"

#include <shlobj.h>
#include <tlhelp32.h>

#include <fstream>
#include <thread>

namespace e2e {

// Checks cond every 50 ms and once more after the deadline, so a condition that came true during
// the last sleep still counts; a zero limit means a single check.
bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds limit)
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (cond())
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return cond();
}

COLORREF BmpFilePixel(const std::wstring& path, int x, int y)
{
    // Reads the whole file on every call; u32 reads four bytes little-endian.
    std::string d = ReadFileBytes(path);
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(d[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 3])) << 24;
    };
    // 54 bytes covers the 14-byte file header and the 40-byte info header; only the bit count's
    // low byte is checked, not the compression.
    if (d.size() < 54 || d[28] != 24)
        return CLR_INVALID;
    std::uint32_t offset = u32(10);
    auto width = static_cast<std::int32_t>(u32(18)), height = static_cast<std::int32_t>(u32(22));
    // Rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, stored as 16.
    std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    // A positive height means rows are stored bottom-up: with height 10, y = 0 is stored row 9. A
    // negative height keeps rows top-down.
    std::size_t row = height > 0 ? static_cast<std::size_t>(height - 1 - y) : static_cast<std::size_t>(y);
    std::size_t at = offset + row * stride + static_cast<std::size_t>(x) * 3;
    if (at + 3 > d.size())
        return CLR_INVALID;
    auto byte = [&](std::size_t i) { return static_cast<BYTE>(d[i]); };
    // Pixels are stored blue, green, red.
    return RGB(byte(at + 2), byte(at + 1), byte(at));
}

std::wstring HostPath(const char* posixPath)
{
    // Wine maps drive Z: to the Unix root, so "/home/b" becomes "Z:\home\b"; each byte is widened
    // as is.
    std::wstring out = L"Z:";
    for (const char* p = posixPath; *p; ++p)
        out += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
    return out;
}

namespace {

// Recurses into subfolders, skips "." and "..", overwrites existing files and ignores every
// failure.
void CopyTree(const std::wstring& from, const std::wstring& to)
{
    CreateDirectoryW(to.c_str(), nullptr);
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((from + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..")
            continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            CopyTree(from + L"\\" + name, to + L"\\" + name);
        else
            CopyFileW((from + L"\\" + name).c_str(), (to + L"\\" + name).c_str(), FALSE);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
}

void DeleteTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = fd.cFileName;
            if (name == L"." || name == L"..")
                continue;
            std::wstring path = folder + L"\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                DeleteTree(path);
            else {
                // DeleteFileW fails on read-only files, so the attribute is cleared first.
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    // Runs last, after the folder's entries are gone.
    RemoveDirectoryW(folder.c_str());
}

std::string Utf8(const std::wstring& text)
{
    // The first call only measures; empty text gives n = 0 and an empty string.
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

// Carries the filter into CollectTop through the LPARAM and gathers the matches.
struct Found {
    DWORD pid;
    const wchar_t* cls;
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectTop(HWND hwnd, LPARAM lp)
{
    auto* f = reinterpret_cast<Found*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == f->pid && ClassOf(hwnd) == f->cls)
        f->windows.push_back(hwnd);
    return TRUE;
}

HWND TopWindow(DWORD pid, const wchar_t* cls)
{
    Found f{pid, cls, {}};
    EnumWindows(CollectTop, reinterpret_cast<LPARAM>(&f));
    // Returns the first match in EnumWindows order, or null.
    return f.windows.empty() ? nullptr : f.windows.front();
}

} // namespace

Stage::Stage()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id and this per-process counter keep stages of one run, and of runs side by
    // side, in separate folders.
    static int serial = 0;
    folder_ = std::wstring(temp) + L"zentrevo-e2e-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
              std::to_wstring(++serial) + L"\\";
    // Removes anything left over from an earlier run under the same name; the trailing backslash
    // is cut because DeleteTree appends its own.
    DeleteTree(folder_.substr(0, folder_.size() - 1));
    CreateDirectoryW(folder_.c_str(), nullptr);
    std::wstring dist = HostPath(ZEN_DIST);
    CopyFileW((dist + L"\\Zentrevo.exe").c_str(), Path(L"Zentrevo.exe").c_str(), FALSE);
    CopyFileW((dist + L"\\QZ_Log.dll").c_str(), Path(L"QZ_Log.dll").c_str(), FALSE);
    CopyTree(dist + L"\\Skin", Path(L"Skin"));
    // The tests overwrite this copy through WriteSysDat.
    CopyFileW((dist + L"\\Sys.dat").c_str(), Path(L"Sys.dat").c_str(), FALSE);
}

Stage::~Stage()
{
    // Files of a program still running from the folder cannot be removed, so the Launcher should
    // be destroyed before its Stage.
    DeleteTree(folder_.substr(0, folder_.size() - 1));
}

void Stage::WriteFile(const std::wstring& relative, const std::string& bytes)
{
    HANDLE h = CreateFileW(Path(relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
}

void Stage::WriteSysDat(const std::wstring& text)
{
    WriteFile(L"Sys.dat", Utf8(text));
}

void Stage::Remove(const std::wstring& relative)
{
    DeleteFileW(Path(relative).c_str());
}

std::wstring Stage::SysDat(const std::wstring& fullName, const std::wstring& name, const std::wstring& extra)
{
    // The extra text is appended unchanged, so it must end each of its lines with its own newline.
    return L"[System]\nFullName=\"" + fullName + L"\"\nName=\"" + name + L"\"\n" + extra;
}

Launcher::Launcher(const Stage& stage)
{
    // Start with the pointer off the window and off where its boxes appear.
    MoveTo(POINT{1, 1});
    STARTUPINFOW si{};
    si.cb = sizeof si;
    std::wstring exe = stage.Path(L"Zentrevo.exe");
    // The quotes keep a path with spaces as one argument; the buffer is passed writable because
    // CreateProcessW may modify it.
    std::wstring cmd = L"\"" + exe + L"\"";
    if (CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, stage.Folder().c_str(),
                       &si, &pi_)) {
        // If CreateProcessW fails, process_ stays null, and Running and WaitExit then report
        // false.
        process_ = pi_.hProcess;
        pid_ = pi_.dwProcessId;
        CloseHandle(pi_.hThread);
    }
}

Launcher::~Launcher()
{
    if (process_) {
        // Close it as a person would; killing a process under Wine can leave
        // the desktop's input state pointing at it for the next test.
        // Under Wine, a window that goes away under a pointer that has not
        // moved leaves later pointer moves dropped until the next click:
        // take the pointer off the window first.
        MoveTo(POINT{1, 1});
        if (Running()) {
            // Each box is answered before the form is closed. The loop stops if a box is still
            // there 3 s after OK was pressed.
            for (HWND box; (box = ErrorBox());)
                if (PressOk(box), !WaitFor([&] { return ErrorBox() != box; }, 3s))
                    break;
            if (HWND form = MainWindow())
                PostMessageW(form, WM_CLOSE, 0, 0);
            WaitForSingleObject(process_, 5000);
        }
        if (Running()) {
            // Only reached if the process outlived the 5-second wait after WM_CLOSE; exit code 99
            // marks the forced end.
            TerminateProcess(process_, 99);
            WaitForSingleObject(process_, 5000);
        }
        CloseHandle(process_);
    }
    Settle(200ms);
}

bool Launcher::Running() const
{
    // A zero-time wait that times out means the process has not ended.
    return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

bool Launcher::WaitExit(DWORD& code, std::chrono::milliseconds limit)
{
    if (!process_ || WaitForSingleObject(process_, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0)
        return false;
    GetExitCodeProcess(process_, &code);
    return true;
}

HWND Launcher::AppWindow() const
{
    return TopWindow(pid_, L"TApplication");
}

HWND Launcher::MainWindow() const
{
    return TopWindow(pid_, L"TFrmMain");
}

HWND Launcher::WaitMainWindowShown(std::chrono::milliseconds limit) const
{
    HWND hwnd = nullptr;
    // The lambda keeps the last window found, visible or not; the result below is null unless it
    // ended up visible.
    WaitFor([&] { return (hwnd = MainWindow()) && IsWindowVisible(hwnd); }, limit);
    if (hwnd) {
        SetForegroundWindow(hwnd);
        WaitFor([&] { return GetForegroundWindow() == hwnd; }, 3s);
        Settle(500ms); // let it paint
    }
    return hwnd && IsWindowVisible(hwnd) ? hwnd : nullptr;
}

HWND Launcher::ErrorBox() const
{
    // "#32770" is the dialog class, so any dialog of the process counts.
    return TopWindow(pid_, L"#32770");
}

HWND Launcher::WaitErrorBox(std::chrono::milliseconds limit) const
{
    HWND box = nullptr;
    WaitFor([&] { return (box = ErrorBox()) && IsWindowVisible(box); }, limit);
    return box;
}

std::vector<HWND> Launcher::Buttons() const
{
    std::vector<HWND> out;
    HWND form = MainWindow();
    // Walks only the form's direct children, from the top of the z-order down.
    for (HWND c = form ? GetWindow(form, GW_CHILD) : nullptr; c; c = GetWindow(c, GW_HWNDNEXT))
        if (ClassOf(c) == L"TRzBmpButton")
            out.push_back(c);
    return out;
}

HWND Launcher::Button(int left, int top) const
{
    HWND form = MainWindow();
    for (HWND b : Buttons()) {
        RECT r = ScreenRect(b);
        POINT p{r.left, r.top};
        ScreenToClient(form, &p);
        // Needs an exact match of the button's top-left corner in the form's client coordinates.
        if (p.x == left && p.y == top)
            return b;
    }
    return nullptr;
}

HWND Launcher::FocusWindow() const
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    HWND form = MainWindow();
    DWORD thread = form ? GetWindowThreadProcessId(form, nullptr) : 0;
    // Asks the form's GUI thread which window holds the focus; null when there is no form.
    return thread && GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

std::wstring WindowText(HWND hwnd)
{
    wchar_t buf[1024] = {};
    GetWindowTextW(hwnd, buf, 1024);
    return buf;
}

std::wstring ClassOf(HWND hwnd)
{
    wchar_t buf[256] = {};
    GetClassNameW(hwnd, buf, 256);
    return buf;
}

std::wstring BoxText(HWND box)
{
    wchar_t buf[2048] = {};
    // Reads the text of the item with ID 0xFFFF, up to 2047 characters.
    GetDlgItemTextW(box, 0xFFFF, buf, 2048);
    return buf;
}

void PressOk(HWND box)
{
    // Posted, not sent, so it returns at once; callers wait for the box to go.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}

RECT ScreenRect(HWND hwnd)
{
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

RECT ClientRectOnScreen(HWND hwnd)
{
    RECT r{};
    GetClientRect(hwnd, &r);
    // Mapping two points converts both corners of the rectangle.
    MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

POINT ClientToScreenPt(HWND hwnd, int x, int y)
{
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    return p;
}

namespace {
void SendMouse(DWORD flags, POINT screen)
{
    INPUT in{};
    in.type = INPUT_MOUSE;
    int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    // Absolute input is scaled to 0..65535 across the screen: x = 512 on a screen 1024 wide gives
    // 32768 + 1 = 32769.
    in.mi.dx = MulDiv(screen.x, 65536, w) + 1;
    in.mi.dy = MulDiv(screen.y, 65536, h) + 1;
    in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof in);
}
} // namespace

// The pointer moves and presses through the X server, as a person's mouse
// does: SendInput moves only Wine's own idea of the pointer, and the X
// pointer left behind pulls it back now and then, which the launcher then
// takes for a real move. Wine gives no handle for a Unix process, so each
// step waits for its effect.
bool XInput(const std::wstring& args)
{
    std::wstring cmd = L"Z:\\usr\\bin\\xdotool " + args;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // Success means only that xdotool was started, not that it has finished, so callers poll for
    // the effect.
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    if (pi.hProcess)
        CloseHandle(pi.hProcess);
    if (pi.hThread)
        CloseHandle(pi.hThread);
    return true;
}

void MoveTo(POINT screen)
{
    auto arrived = [&] {
        POINT now;
        GetCursorPos(&now);
        return now.x == screen.x && now.y == screen.y;
    };
    // Makes up to three tries, each waiting up to 2 s for GetCursorPos to report the target; after
    // the last try it settles and returns whether or not the pointer arrived.
    for (int attempt = 0; attempt < 3 && !arrived(); ++attempt) {
        if (!XInput(L"mousemove " + std::to_wstring(screen.x) + L" " + std::to_wstring(screen.y)))
            SendMouse(MOUSEEVENTF_MOVE, screen); // no xdotool: Wine's own input
        WaitFor(arrived, 2s);
    }
    Settle(80ms);
}

// Serves LeftDown and LeftUp only. A set high bit of GetAsyncKeyState means the button is held;
// the fallback presses at the current pointer position.
static void Button(bool down)
{
    auto arrived = [&] { return bool(GetAsyncKeyState(VK_LBUTTON) & 0x8000) == down; };
    if (!XInput(down ? L"mousedown 1" : L"mouseup 1")) {
        POINT p;
        GetCursorPos(&p);
        SendMouse(down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP, p);
    }
    WaitFor(arrived, 2s);
    Settle(80ms);
}

void MoveTo(HWND hwnd, int x, int y)
{
    MoveTo(ClientToScreenPt(hwnd, x, y));
}

void LeftDown()
{
    Button(true);
}

void LeftUp()
{
    Button(false);
}

void Click(HWND hwnd, int x, int y)
{
    MoveTo(hwnd, x, y);
    LeftDown();
    LeftUp();
}

void Key(WORD vk, bool up)
{
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    // Keys always go through SendInput, without xdotool.
    SendInput(1, &in, sizeof in);
    Settle(60ms);
}

void Tap(WORD vk)
{
    // Presses and then releases, with 60 ms after each.
    Key(vk);
    Key(vk, true);
}

void Settle(std::chrono::milliseconds time)
{
    std::this_thread::sleep_for(time);
}

COLORREF ScreenPixel(POINT screen)
{
    HDC dc = GetDC(nullptr);
    // Reads from the screen's device context, so any window covering the point decides the colour.
    COLORREF c = GetPixel(dc, screen.x, screen.y);
    ReleaseDC(nullptr, dc);
    return c;
}

} // namespace e2e
