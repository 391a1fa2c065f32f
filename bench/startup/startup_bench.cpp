// Start-up of the launcher against a minimal window program.
//
// Starts, alternately, Zentrevo.exe and startup_plain.exe (one painted
// 708 x 438 popup and nothing else), both from the same staged release folder
// and in the same way, and times each whole process from CreateProcess until
// its window is visible and a known pixel of its first painting is on the
// screen. Prints each pair, the median of the per-pair ratios with their
// spread, the median times, and the median peak working sets, read a fixed
// time after the paint.
//
// The bench stays idle while a program loads: a WinEvent hook reports the
// creation of the program's window, and only then does the bench poll (the
// window's visibility, then one screen pixel). Polling the window list and
// the screen every millisecond from the start kept the wineserver busy, and
// the starting program waits for that server at every step: it reached its
// WinMain some 20 to 40 ms later.
//
// The launcher measured is the one that ships: scripts/bench passes the
// folder of the 64-bit release build (preset win64-release), whose program is
// optimised for size and stripped like the 32-bit product; without it the
// test build's program, with its debug sections, is measured.
//
//   export WINEPREFIX=<build>/wineprefix WINEDEBUG=-all
//   xvfb-run -a -s "-screen 0 1024x768x24" wine <build>/bench/startup/startup_bench.exe [pairs [release dist]]
#include "Driver.h"
#include "PngImage.h"

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace e2e;

namespace {

// A program to time: the class of its window, and a client point of its
// first painting with the colour that shows there.
struct Program {
    const char* name;
    std::wstring exe;
    const wchar_t* windowClass;
    POINT probe;
    COLORREF colour;
};

constexpr COLORREF kPlainColour = RGB(40, 90, 160); // what startup_plain paints
constexpr POINT kLauncherProbe{200, 120};           // a point of the launcher's bare surface
constexpr auto kLimit = 20s;                        // for a start, before it counts as failed
constexpr auto kAfterPaint = 500ms;                 // before the peak working set is read
constexpr auto kBetweenRuns = 300ms;                // for the previous program's teardown

double Now()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

COLORREF LauncherProbeColour()
{
    TPNGObject png;
    png.LoadFromFile(std::string(ZEN_SOURCE_DIR) + "/skin/Skin/MainBack.PNG");
    const std::uint8_t* p =
        png.Pixels() + png.BytesPerLine() * (png.Height() - 1 - kLauncherProbe.y) + 3 * kLauncherProbe.x;
    return RGB(p[2], p[1], p[0]);
}

// The window the hook saw created by the process being timed.
struct Watch {
    DWORD pid = 0;
    const wchar_t* windowClass = nullptr;
    HWND window = nullptr;
    double created = -1;
} g_watch;

void CALLBACK OnWinEvent(HWINEVENTHOOK, DWORD, HWND hwnd, LONG object, LONG, DWORD, DWORD)
{
    if (g_watch.window || !hwnd || object != OBJID_WINDOW)
        return;
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == g_watch.pid && ClassOf(hwnd) == g_watch.windowClass) {
        g_watch.window = hwnd;
        g_watch.created = Now();
    }
}

// Handles the hook's messages until the time given, or until the process ends.
void Pump(HANDLE process, double until)
{
    double left = until - Now();
    if (left > 0)
        MsgWaitForMultipleObjects(1, &process, FALSE, static_cast<DWORD>(left + 0.5), QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

double PeakMiB(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    if (!GetProcessMemoryInfo(process, &pmc, sizeof pmc))
        return -1;
    return double(pmc.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

// Milliseconds from CreateProcess; painted < 0 when the start failed.
struct Run {
    double created = -1, shown = -1, painted = -1;
    double peakMiB = -1;
};

Run Start(const Program& program, const Stage& stage)
{
    Run run;
    const double limit = std::chrono::duration<double, std::milli>(kLimit).count();
    // A window of the last run may still be on the screen where this one will
    // be checked (both are 708 x 438 and centred): wait until the desktop has
    // been repainted there.
    POINT probe{(GetSystemMetrics(SM_CXSCREEN) - 708) / 2 + program.probe.x,
                (GetSystemMetrics(SM_CYSCREEN) - 438) / 2 + program.probe.y};
    WaitFor([&] { return ScreenPixel(probe) != program.colour; }, 2s);

    std::wstring cmd = L"\"" + program.exe + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    g_watch = Watch{0, program.windowClass};
    const double start = Now();
    if (!CreateProcessW(program.exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        stage.Folder().c_str(), &si, &pi)) {
        std::printf("%s: cannot start (error %lu)\n", program.name, GetLastError());
        return run;
    }
    g_watch.pid = pi.dwProcessId;
    auto running = [&] { return WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT; };

    while (!g_watch.window && running() && Now() - start < limit)
        Pump(pi.hProcess, start + limit);
    HWND hwnd = g_watch.window;
    if (hwnd) {
        run.created = g_watch.created - start;
        while (running() && Now() - start < limit) {
            if (run.shown < 0 && IsWindowVisible(hwnd))
                run.shown = Now() - start;
            if (run.shown >= 0 &&
                ScreenPixel(ClientToScreenPt(hwnd, program.probe.x, program.probe.y)) == program.colour) {
                run.painted = Now() - start;
                break;
            }
            Pump(pi.hProcess, Now() + 1);
        }
    }
    if (run.painted >= 0) {
        Settle(kAfterPaint);
        run.peakMiB = PeakMiB(pi.hProcess);
    } else {
        std::printf("%s: no painted window within %lld s\n", program.name,
                    static_cast<long long>(kLimit.count()));
    }
    if (hwnd && running())
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi.hProcess, 5000) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, 5000);
    }
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    Settle(kBetweenRuns);
    return run;
}

double Quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    double at = q * double(v.size() - 1);
    auto below = static_cast<std::size_t>(at);
    std::size_t above = std::min(below + 1, v.size() - 1);
    return v[below] + (v[above] - v[below]) * (at - double(below));
}

double Median(const std::vector<double>& v)
{
    return Quantile(v, 0.5);
}

struct Series {
    std::vector<double> created, shown, painted, peakMiB;
    void Add(const Run& r)
    {
        created.push_back(r.created), shown.push_back(r.shown), painted.push_back(r.painted);
        peakMiB.push_back(r.peakMiB);
    }
};

} // namespace

int main(int argc, char** argv)
{
    int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    Stage stage;
    // The launcher as it ships: the release build's program and library, when
    // their folder is given, in place of this test build's.
    if (argc > 2) {
        const std::wstring release = HostPath(argv[2]);
        for (const wchar_t* file : {L"Zentrevo.exe", L"QZ_Log.dll"})
            if (!CopyFileW((release + L"\\" + file).c_str(), stage.Path(file).c_str(), FALSE)) {
                std::fprintf(stderr, "cannot copy the release build from %s\n", argv[2]);
                return 1;
            }
        std::printf("launcher: the release build in %s\n", argv[2]);
    }
    // Both programs start from the same folder: the same disk, the same path
    // length, the same working directory.
    std::wstring plain = stage.Path(L"startup_plain.exe");
    if (!CopyFileW(HostPath(ZEN_PLAIN).c_str(), plain.c_str(), FALSE)) {
        std::fprintf(stderr, "cannot copy the minimal program\n");
        return 1;
    }
    const Program launcher{"launcher", stage.Path(L"Zentrevo.exe"), L"TFrmMain", kLauncherProbe,
                           LauncherProbeColour()};
    const Program minimal{"minimal", plain, L"ZenPlainWindow", {354, 219}, kPlainColour};

    // The pointer stays off both windows for the whole run, so that no
    // button of the launcher lights up.
    MoveTo(POINT{1, 1});
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_CREATE, nullptr, OnWinEvent, 0, 0,
                                         WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    if (!hook) {
        std::fprintf(stderr, "no WinEvent hook\n");
        return 1;
    }

    // One pair first that is not counted: the first starts read the files cold.
    Start(launcher, stage);
    Start(minimal, stage);

    Series l, m;
    std::vector<double> ratios;
    int failures = 0;
    for (int i = 0; i < pairs; ++i) {
        Run a = Start(launcher, stage);
        Run b = Start(minimal, stage);
        if (a.painted < 0 || b.painted < 0) {
            ++failures;
            continue;
        }
        l.Add(a), m.Add(b);
        ratios.push_back(a.painted / b.painted);
        std::printf("pair %2d: launcher %6.1f ms %5.1f MiB   minimal %6.1f ms %5.1f MiB   ratio %.2f\n",
                    i + 1, a.painted, a.peakMiB, b.painted, b.peakMiB, ratios.back());
        std::fflush(stdout);
    }
    UnhookWinEvent(hook);
    if (ratios.empty()) {
        std::printf("no pair measured\n");
        return 1;
    }

    std::printf(
        "start-up, CreateProcess to the first paint of the shown window, %zu pairs (launcher first):\n",
        ratios.size());
    std::printf("  ratio launcher / minimal: median %.2f (quartiles %.2f..%.2f, min %.2f, max %.2f)\n",
                Median(ratios), Quantile(ratios, 0.25), Quantile(ratios, 0.75), Quantile(ratios, 0),
                Quantile(ratios, 1));
    std::printf("  median time: launcher %.1f ms, minimal %.1f ms\n", Median(l.painted), Median(m.painted));
    // The fastest starts are the least disturbed by whatever else the machine does.
    const double fastestL = Quantile(l.painted, 0), fastestM = Quantile(m.painted, 0);
    std::printf("  fastest: launcher %.1f ms, minimal %.1f ms, ratio %.2f\n", fastestL, fastestM,
                fastestL / fastestM);
    std::printf(
        "  on the way, median: window created launcher %.1f ms, minimal %.1f ms; visible launcher %.1f ms, "
        "minimal %.1f ms\n",
        Median(l.created), Median(m.created), Median(l.shown), Median(m.shown));
    std::printf(
        "  peak working set, median: launcher %.1f MiB, minimal %.1f MiB, launcher - minimal %+.1f MiB\n",
        Median(l.peakMiB), Median(m.peakMiB), Median(l.peakMiB) - Median(m.peakMiB));
    if (failures)
        std::printf("%d pairs left out: a program showed no painted window\n", failures);
    return failures ? 1 : 0;
}
