// Start-up of the launcher against a minimal window program.
//
// Starts, in turn, Zentrevo.exe from a staged release folder and a program
// that only shows one painted 708 x 438 window (startup_plain.exe), N times
// each, and measures from CreateProcess until the window is visible and a
// known pixel of its painting is on the screen. Prints the median of each,
// their ratio, and the peak working set of each process, read just before it
// is closed. Run by hand in the Windows test build:
//
//   cmake --build build/w64-x --target startup_bench
//   xvfb-run -a -s "-screen 0 1024x768x24" wine build/w64-x/bench/startup/startup_bench.exe [N]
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

constexpr COLORREF kPlainColour = RGB(40, 90, 160); // what startup_plain paints
constexpr int kProbeX = 200, kProbeY = 120;         // a point of the launcher's bare surface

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

struct Sample {
    double ms = -1;
    double peakMiB = -1;
};

double PeakMiB(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    if (!GetProcessMemoryInfo(process, &pmc, sizeof pmc))
        return -1;
    return double(pmc.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

// Polls until the window is visible and the pixel shows the colour.
bool WaitPainted(const std::function<HWND()>& find, int x, int y, COLORREF colour)
{
    double end = Now() + 20000;
    while (Now() < end) {
        HWND hwnd = find();
        if (hwnd && IsWindowVisible(hwnd) && ScreenPixel(ClientToScreenPt(hwnd, x, y)) == colour)
            return true;
        Sleep(1);
    }
    return false;
}

COLORREF LauncherProbeColour()
{
    TPNGObject png;
    png.LoadFromFile(std::string(ZEN_SOURCE_DIR) + "/skin/Skin/MainBack.PNG");
    const std::uint8_t* p = png.Pixels() + png.BytesPerLine() * (png.Height() - 1 - kProbeY) + 3 * kProbeX;
    return RGB(p[2], p[1], p[0]);
}

Sample RunLauncher(const Stage& stage, COLORREF probe)
{
    Sample s;
    double start = Now();
    Launcher app(stage);
    if (WaitPainted([&] { return app.MainWindow(); }, kProbeX, kProbeY, probe))
        s.ms = Now() - start;
    s.peakMiB = PeakMiB(app.Process());
    return s; // the Launcher closes the program
}

struct Found {
    DWORD pid;
    HWND hwnd;
};

BOOL CALLBACK FindPlain(HWND hwnd, LPARAM lp)
{
    auto* f = reinterpret_cast<Found*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == f->pid && ClassOf(hwnd) == L"ZenPlainWindow") {
        f->hwnd = hwnd;
        return FALSE;
    }
    return TRUE;
}

Sample RunPlain()
{
    Sample s;
    std::wstring exe = HostPath(ZEN_PLAIN);
    std::wstring cmd = L"\"" + exe + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    double start = Now();
    if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return s;
    auto find = [&] {
        Found f{pi.dwProcessId, nullptr};
        EnumWindows(FindPlain, reinterpret_cast<LPARAM>(&f));
        return f.hwnd;
    };
    if (WaitPainted(find, 354, 219, kPlainColour))
        s.ms = Now() - start;
    s.peakMiB = PeakMiB(pi.hProcess);
    if (HWND hwnd = find())
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi.hProcess, 5000) != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    Settle(200ms);
    return s;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    Stage stage;
    COLORREF probe = LauncherProbeColour();
    MoveTo(POINT{1, 1});
    std::vector<double> launcherMs, plainMs, launcherMiB, plainMiB;
    int failures = 0;
    for (int i = 0; i < n; ++i) {
        Sample l = RunLauncher(stage, probe);
        Sample p = RunPlain();
        std::printf("run %2d: launcher %8.1f ms %6.1f MiB   plain %8.1f ms %6.1f MiB\n", i + 1, l.ms,
                    l.peakMiB, p.ms, p.peakMiB);
        for (auto [sample, ms, mib] :
             {std::tuple{&l, &launcherMs, &launcherMiB}, {&p, &plainMs, &plainMiB}}) {
            if (sample->ms < 0)
                ++failures;
            else
                ms->push_back(sample->ms);
            if (sample->peakMiB >= 0)
                mib->push_back(sample->peakMiB);
        }
    }
    double lm = Median(launcherMs), pm = Median(plainMs);
    std::printf("median time to a painted window: launcher %.1f ms, plain %.1f ms, ratio %.2f\n", lm, pm,
                pm > 0 ? lm / pm : 0.0);
    std::printf("median peak working set: launcher %.1f MiB, plain %.1f MiB\n", Median(launcherMiB),
                Median(plainMiB));
    if (failures)
        std::printf("%d starts did not show a painted window within 20 s\n", failures);
    return failures ? 1 : 0;
}
