// Soak run: starts the launcher from a staged release folder, points at the
// four tool buttons in turn many times (each entry loads a features picture)
// and starts the stand-in tool many times from the buttons, then prints the
// launcher's GDI and user objects, handles and private memory before and
// after. A leak of a bitmap, a registry key or a picture shows as growth.
//
//   export WINEPREFIX=<build>/wineprefix
//   xvfb-run -a -s "-screen 0 1024x768x24" wine <build>/bench/soak/zen_soak.exe [entries] [starts]
#include "Driver.h"

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace e2e;

namespace {

// Client points in the middle of the four tool buttons, top to bottom, and
// the Sys.dat key stems of their tools.
const POINT kButtons[] = {{530, 140}, {530, 210}, {530, 280}, {530, 351}};
const wchar_t* const kStems[] = {L"DVD", L"Video", L"DVDCreater", L"Audio"};
const wchar_t* const kPictures[] = {L"dvdripper_features.bmp", L"videoconverter_features.bmp",
                                    L"dvdcreator_features.bmp", L"audioconverter_features.bmp"};

// The pixel (10, 10) of a features picture.
COLORREF ProbePixel(const std::wstring& path)
{
    return BmpFilePixel(path, 10, 10);
}

// Under Wine 8 the GDI and user object counts and the handle count of a
// process read 0, and PrivateUsage stays 0 while PagefileUsage, which on
// Windows holds the same private commit, is filled: both are printed.
struct Figures {
    DWORD gdi = 0, user = 0, handles = 0;
    SIZE_T privateBytes = 0, commit = 0, workingSet = 0;
};

Figures Measure(HANDLE process)
{
    Figures f;
    f.gdi = GetGuiResources(process, GR_GDIOBJECTS);
    f.user = GetGuiResources(process, GR_USEROBJECTS);
    GetProcessHandleCount(process, &f.handles);
    PROCESS_MEMORY_COUNTERS_EX pmc{};
    pmc.cb = sizeof pmc;
    if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof pmc))
        f.privateBytes = pmc.PrivateUsage, f.commit = pmc.PagefileUsage, f.workingSet = pmc.WorkingSetSize;
    return f;
}

void Print(const char* when, const Figures& f)
{
    std::printf("%-20s GDI %4lu  user %4lu  handles %4lu  private %8.1f KiB  commit %8.1f KiB  working set "
                "%8.1f KiB\n",
                when, static_cast<unsigned long>(f.gdi), static_cast<unsigned long>(f.user),
                static_cast<unsigned long>(f.handles), f.privateBytes / 1024.0, f.commit / 1024.0,
                f.workingSet / 1024.0);
    std::fflush(stdout);
}

std::size_t LogLines(const std::wstring& path)
{
    std::string log = ReadFileBytes(path);
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
}

// One pointer move onto a tool button, through the X server as a person's
// mouse moves it (a warp of Wine's own pointer may be followed by a stale
// echo of the old place, and then the launcher never sees the entry), then
// wait until the launcher has shown that tool's picture (a pixel of the
// picture area tells): moves sent faster than the launcher takes them would
// merge and skip entries. False when the picture did not show within a
// second, which is a fault of the launcher's.
bool Enter(HWND form, POINT button, POINT probe, COLORREF expected)
{
    MoveTo(form, button.x, button.y);
    return WaitFor([&] { return ScreenPixel(probe) == expected; }, 1s);
}

} // namespace

int main(int argc, char** argv)
{
    int entries = argc > 1 ? std::atoi(argv[1]) : 2000;
    int starts = argc > 2 ? std::atoi(argv[2]) : 200;

    Stage stage;
    std::wstring tool = stage.Path(L"Stand In Tool.exe");
    if (!CopyFileW(HostPath(ZEN_STAND_IN).c_str(), tool.c_str(), FALSE)) {
        std::fprintf(stderr, "cannot copy the stand-in tool\n");
        return 1;
    }
    // Keys of this run's own, all four naming the stand-in.
    std::wstring tag = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount());
    std::wstring sys;
    std::vector<std::wstring> keys;
    HKEY root = nullptr;
    bool rootExisted = RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Tervalune", 0, KEY_READ, &root) == 0;
    if (root)
        RegCloseKey(root);
    for (const wchar_t* stem : kStems) {
        std::wstring id = L"ZenSoak-" + std::wstring(stem) + L"-" + tag;
        keys.push_back(L"Software\\Tervalune\\" + id);
        sys +=
            std::wstring(stem) + L"ID=" + id + L"\n" + stem + L"Name=Soak\n" + stem + L"ExeName=none.exe\n";
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, keys.back().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr) == ERROR_SUCCESS) {
            RegSetValueExW(key, L"ExePath", 0, REG_SZ, reinterpret_cast<const BYTE*>(tool.c_str()),
                           static_cast<DWORD>((tool.size() + 1) * sizeof(wchar_t)));
            RegCloseKey(key);
        }
    }
    stage.WriteSysDat(Stage::SysDat(L"Zentrevo Soak Suite", L"ZenSoak", sys));

    int rc = 0;
    {
        MoveTo(POINT{1, 1});
        Launcher app(stage);
        HWND form = app.WaitMainWindowShown();
        if (!form) {
            std::fprintf(stderr, "no launcher window\n");
            rc = 1;
        } else {
            HANDLE process = app.Process();
            Print("shown", Measure(process));

            // A pixel of the picture area, and what it shows for each tool.
            POINT probe = ClientToScreenPt(form, 60, 161);
            COLORREF expected[4];
            for (int t = 0; t < 4; ++t)
                expected[t] = ProbePixel(stage.Path(L"Skin\\") + kPictures[t]);

            // Warm-up: every picture once and every tool once, so that what
            // is made once and kept does not count as growth.
            for (int t = 0; t < 4; ++t)
                Enter(form, kButtons[t], probe, expected[t]);
            for (const POINT& b : kButtons) {
                std::size_t before = LogLines(tool + L".log");
                Click(form, b.x, b.y);
                WaitFor([&] { return LogLines(tool + L".log") > before; }, 10s);
            }
            Settle(1s);
            Figures warm = Measure(process);
            Print("after warm-up", warm);

            int unseen = 0;
            auto t0 = GetTickCount64();
            for (int i = 0; i < entries; ++i)
                unseen += !Enter(form, kButtons[i % 4], probe, expected[i % 4]);
            auto t1 = GetTickCount64();
            std::printf("entries whose picture did not show within 1 s: %d of %d\n", unseen, entries);
            Figures afterEntries = Measure(process);
            char label[64];
            std::snprintf(label, sizeof label, "after %d entries", entries);
            Print(label, afterEntries);

            std::size_t logged = LogLines(tool + L".log");
            int missed = 0;
            for (int i = 0; i < starts; ++i) {
                const POINT& b = kButtons[i % 4];
                Click(form, b.x, b.y);
                if (!WaitFor([&] { return LogLines(tool + L".log") > logged; }, 10s))
                    ++missed;
                logged = LogLines(tool + L".log");
            }
            auto t2 = GetTickCount64();
            Settle(1s);
            Figures end = Measure(process);
            std::snprintf(label, sizeof label, "after %d starts", starts);
            Print(label, end);

            std::printf("entries: %.1f ms each; starts: %.1f ms each, %d not recorded; launcher %s\n",
                        entries ? double(t1 - t0) / entries : 0.0, starts ? double(t2 - t1) / starts : 0.0,
                        missed, app.Running() ? "still running" : "ENDED");
            std::printf(
                "growth after warm-up: GDI %+ld, user %+ld, handles %+ld, private %+.1f KiB, commit %+.1f "
                "KiB\n",
                long(end.gdi) - long(warm.gdi), long(end.user) - long(warm.user),
                long(end.handles) - long(warm.handles),
                (double(end.privateBytes) - double(warm.privateBytes)) / 1024.0,
                (double(end.commit) - double(warm.commit)) / 1024.0);
            if (HWND box = app.ErrorBox()) {
                std::wstring t = BoxText(box);
                std::printf("an error box is open: %ls\n", t.c_str());
            }
        }
    }
    for (const std::wstring& k : keys)
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, k.c_str());
    if (!rootExisted)
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"Software\\Tervalune"); // only when nothing else is in it
    return rc;
}
