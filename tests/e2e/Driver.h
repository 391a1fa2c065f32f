// Drives the real Zentrevo.exe like a person: stages a release folder, starts
// the program as a separate process, finds its windows, moves and clicks the
// pointer with SendInput, presses keys, reads pixels from the screen and
// answers message boxes. Runs under Wine inside its virtual desktop.
#pragma once

#include "TestSupport.h"

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

// Polls cond until it holds or the time is up.
bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds limit = 15s);

// A release folder in a scratch place: Zentrevo.exe, QZ_Log.dll, Skin\ and a
// Sys.dat written by the test.
class Stage {
public:
    Stage();
    ~Stage();
    const std::wstring& Folder() const { return folder_; } // ends in a backslash
    std::wstring Path(const std::wstring& relative) const { return folder_ + relative; }
    void WriteSysDat(const std::wstring& text); // UTF-8 on disk
    void WriteFile(const std::wstring& relative, const std::string& bytes);
    void Remove(const std::wstring& relative);
    // The default configuration with some values replaced or added.
    static std::wstring SysDat(const std::wstring& fullName, const std::wstring& name,
                               const std::wstring& extra = L"");

private:
    std::wstring folder_;
};

class Launcher {
public:
    explicit Launcher(const Stage& stage);
    ~Launcher(); // ends the process if it still runs

    DWORD Pid() const { return pid_; }
    HANDLE Process() const { return process_; }
    bool WaitExit(DWORD& code, std::chrono::milliseconds limit = 15s);
    bool Running() const;

    // Its windows, or null.
    HWND AppWindow() const;  // class "TApplication"
    HWND MainWindow() const; // class "TFrmMain"
    HWND WaitMainWindowShown(std::chrono::milliseconds limit = 20s) const;
    HWND ErrorBox() const; // a message box of the process
    HWND WaitErrorBox(std::chrono::milliseconds limit = 15s) const;
    std::vector<HWND> Buttons() const;    // the form's child windows of class "TRzBmpButton", in z-order
    HWND Button(int left, int top) const; // the button at this client place
    HWND FocusWindow() const;

private:
    PROCESS_INFORMATION pi_{};
    HANDLE process_ = nullptr;
    DWORD pid_ = 0;
};

// Text of a message box and its caption.
std::wstring BoxText(HWND box);
std::wstring WindowText(HWND hwnd);
std::wstring ClassOf(HWND hwnd);
void PressOk(HWND box);

RECT ScreenRect(HWND hwnd);
RECT ClientRectOnScreen(HWND hwnd);
POINT ClientToScreenPt(HWND hwnd, int x, int y);

// Pointer and keys, through SendInput.
void MoveTo(POINT screen);
void MoveTo(HWND hwnd, int clientX, int clientY);
void LeftDown();
void LeftUp();
void Click(HWND hwnd, int clientX, int clientY);
void Key(WORD vk, bool up = false);
void Tap(WORD vk);
void Settle(std::chrono::milliseconds time = 300ms);

COLORREF ScreenPixel(POINT screen);

using testsupport::Ansi;
using testsupport::FromUtf8;
using testsupport::ReadFileBytes;

// The colour of a pixel of a 24-bit BMP file, counted from its top-left
// corner; CLR_INVALID for another file.
COLORREF BmpFilePixel(const std::wstring& path, int x, int y);

// The Windows path of a file of the build tree given as a POSIX path.
std::wstring HostPath(const char* posixPath);

} // namespace e2e
