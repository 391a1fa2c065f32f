// A stand-in for an installed tool: it records how it was started and ends.
// One line per start, appended to "<its own path>.log" in UTF-8: the whole
// command line, then each argument as the system splits it, tab-separated
// (a tab cannot occur in a path).
#include "TestSupport.h"

#include <windows.h>

#include <shellapi.h>

#include <string>

using testsupport::Utf8;

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    std::wstring record = GetCommandLineW();
    int argc = 0;
    if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc)) {
        for (int i = 0; i < argc; ++i)
            record += L"\t" + std::wstring(argv[i]);
        LocalFree(argv);
    }
    std::string line = Utf8(record) + "\n";

    wchar_t self[MAX_PATH * 2];
    DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH * 2);
    if (n == 0 || n >= MAX_PATH * 2)
        return 1;
    std::wstring logPath = std::wstring(self, n) + L".log";

    // Two starts may overlap: append-only writes of one block each, and a few
    // retries while the other holds the file.
    for (int attempt = 0; attempt < 50; ++attempt) {
        HANDLE f = CreateFileW(logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            BOOL ok = WriteFile(f, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
            CloseHandle(f);
            return ok && written == line.size() ? 0 : 1;
        }
        Sleep(20);
    }
    return 1;
}
