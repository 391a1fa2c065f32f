/*
 * Loads system DLLs by full path from the system folder and builds two things on that lookup: an
 * OLE start that happens once per run, and the two shell open calls. OLE's state lives in one
 * file-level variable. StartOle moves it from not started to started or unavailable, and StopOle
 * turns started back into not started.
 */
#include "SystemLibrary.h"

#include <shellapi.h>

#include <string>

FARPROC SystemFunction(const char* dll, const char* name)
{
    char folder[MAX_PATH];
    UINT n = GetSystemDirectoryA(folder, MAX_PATH);
    // A result of MAX_PATH or more is the size the folder name would need, so folder holds nothing
    // usable.
    if (n == 0 || n >= MAX_PATH)
        return nullptr;
    const std::string path = std::string(folder, n) + "\\" + dll;
    // Kept loaded for the rest of the run, like an import.
    HMODULE module = LoadLibraryA(path.c_str());
    return module ? GetProcAddress(module, name) : nullptr;
}

namespace {

enum class OleState { NotStarted, Started, Unavailable };
OleState oleState = OleState::NotStarted;

} // namespace

bool StartOle()
{
    // OleInitialize is tried only at the first call or the first after StopOle; Unavailable is
    // never retried, since StopOle acts only on Started.
    if (oleState == OleState::NotStarted) {
        using Initialize = HRESULT(WINAPI*)(LPVOID);
        auto initialize = SystemFunctionAs<Initialize>("ole32.dll", "OleInitialize");
        // S_FALSE (already initialised on this thread) also needs its balance.
        oleState = initialize && SUCCEEDED(initialize(nullptr)) ? OleState::Started : OleState::Unavailable;
    }
    return oleState == OleState::Started;
}

void StopOle()
{
    if (oleState != OleState::Started)
        return;
    // The state is reset before OleUninitialize, so a later StartOle initialises again.
    oleState = OleState::NotStarted;
    using Uninitialize = void(WINAPI*)();
    if (auto uninitialize = SystemFunctionAs<Uninitialize>("ole32.dll", "OleUninitialize"))
        uninitialize();
}

namespace {

// The value ShellExecute gives when it finds no program: nothing starts.
HINSTANCE ShellMissing()
{
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(SE_ERR_NOASSOC));
}

} // namespace

HINSTANCE WINAPI ShellOpenA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                            INT show)
{
    StartOle();
    using Open = HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
    // Resolved once, at the first call; a null result is kept too, so a missing shell gives
    // ShellMissing's value each time without another lookup.
    static const Open open = SystemFunctionAs<Open>("shell32.dll", "ShellExecuteA");
    return open ? open(owner, verb, file, parameters, directory, show) : ShellMissing();
}

HINSTANCE WINAPI ShellOpenW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                            INT show)
{
    StartOle();
    using Open = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
    static const Open open = SystemFunctionAs<Open>("shell32.dll", "ShellExecuteW");
    return open ? open(owner, verb, file, parameters, directory, show) : ShellMissing();
}
