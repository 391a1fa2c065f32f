// Program entry: the application folder, the configuration, the suite's two
// names, the hand-over to an instance already running, the run of the
// launcher window, and the clean-up after it.

#include "AnsiText.h"
#include "Config.h"
#include "Application.h"
#include "Mian.h"
#include "SysUtils.h"

#include <windows.h>

#include <string>

std::wstring AppPath;
std::wstring ProductFullName;

namespace {

void CloseConfiguration()
{
    ConfigFileDestroy(ConfigHandle);
    ConfigHandle = 0;
}

// Another start's application window, titled with the full name, or null.
HWND RunningInstance()
{
    return FindWindowA("TApplication", ToAnsi(ProductFullName).c_str());
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    TApplication application; // the application object and its window

    try {
        AppPath = FromAnsi(ExtractFilePath(application.ExeName(), IsAnsiLeadByte));
        InitGlobalConfig(0, 0, 0, 0);
        ConfigHandle = ConfigFileInit((AppPath + L"Sys.dat").c_str());
        ProductFullName = AnsiRoundTrip(ConfigGetStrPtr(ConfigHandle, L"System.FullName"));
        ProductShortName = AnsiRoundTrip(ConfigGetStrPtr(ConfigHandle, L"System.Name"));

        if (HWND running = RunningInstance()) {
            if (IsIconic(running))
                OpenIcon(running);
            SetForegroundWindow(running);
            CloseConfiguration();
            return 0;
        }

        // Its only effect: a mutex of that name exists while the program runs.
        HANDLE mutex = CreateMutexA(nullptr, FALSE, ToAnsi(ProductFullName).c_str());

        Application->Initialize();
        Application->SetTitle(ToAnsi(ProductFullName));
        Application->CreateForm(FrmMain);
        Application->Run();

        CloseConfiguration();
        if (mutex)
            CloseHandle(mutex);
    } catch (const std::exception& e) {
        // The last resort: report and end.
        application.HandleException(e);
        return 1;
    }
    application.DestroyForms();
    return 0;
}
