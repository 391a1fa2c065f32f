// Program entry: the application folder, the configuration, the suite's two
// names, the hand-over to an instance already running, the run of the
// launcher window, and the clean-up after it.

#include "AnsiText.h"
#include "Application.h"
#include "Config.h"
#include "Mian.h"
#include "Scoped.h"
#include "SysUtils.h"
#include "SystemLibrary.h"

#include <windows.h>

#include <string>

std::wstring AppPath;
std::wstring ProductFullName;

namespace {

// The open configuration: ConfigHandle from its opening until Close, which the
// end of the message loop calls; also closed when start-up fails on the way.
class OpenConfiguration {
public:
    explicit OpenConfiguration(const std::wstring& path) { ConfigHandle = ConfigFileInit(path.c_str()); }
    ~OpenConfiguration() { Close(); }
    OpenConfiguration(const OpenConfiguration&) = delete;
    OpenConfiguration& operator=(const OpenConfiguration&) = delete;

    void Close()
    {
        if (!open_)
            return;
        open_ = false;
        ConfigFileDestroy(ConfigHandle);
        ConfigHandle = 0;
    }

private:
    bool open_ = true;
};

// OLE, when the run started it (a shell call or the design-time picture), ends
// last, after the application object and its windows are gone.
class OleShutdown {
public:
    OleShutdown() = default;
    ~OleShutdown() { StopOle(); }
    OleShutdown(const OleShutdown&) = delete;
    OleShutdown& operator=(const OleShutdown&) = delete;
};

// Another start's application window, titled with the full name, or null.
HWND RunningInstance()
{
    return FindWindowA("TApplication", ToAnsi(ProductFullName).c_str());
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    const OleShutdown ole;
    TApplication application; // the application object and its window

    try {
        AppPath = FromAnsi(ExtractFilePath(application.ExeName(), IsAnsiLeadByte));
        InitGlobalConfig(0, 0, 0, 0);
        OpenConfiguration configuration(AppPath + L"Sys.dat");
        ProductFullName = AnsiRoundTrip(ConfigGetStrPtr(ConfigHandle, L"System.FullName"));
        ProductShortName = AnsiRoundTrip(ConfigGetStrPtr(ConfigHandle, L"System.Name"));

        if (HWND running = RunningInstance()) {
            if (IsIconic(running))
                OpenIcon(running);
            SetForegroundWindow(running);
            configuration.Close();
            return 0;
        }

        // Its only effect: a mutex of that name exists while the program runs.
        ScopedHandle mutex(CreateMutexA(nullptr, FALSE, ToAnsi(ProductFullName).c_str()));

        Application->Initialize();
        Application->SetTitle(ToAnsi(ProductFullName));
        Application->CreateForm(FrmMain);
        Application->Run();

        configuration.Close();
        mutex.Close();
    } catch (const std::exception& e) {
        // The last resort: report and end.
        application.HandleException(e);
        return 1;
    }
    application.DestroyForms();
    return 0;
}
