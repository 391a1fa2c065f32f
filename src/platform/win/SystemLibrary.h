// Functions of system DLLs that the program needs only now and then: the OLE
// picture loader for the design-time JPEG picture, the shell for starting a
// tool or opening a web page. They are loaded at their first use, not at
// start, so a run that never needs them never maps those DLLs. Each is loaded
// by its full path in the system folder, never through the DLL search path,
// which would take a planted copy from the program's own folder first.
#pragma once

#include <windows.h>

// The function, or null when the DLL or the function is not there.
FARPROC SystemFunction(const char* dll, const char* name);

template <class F> F SystemFunctionAs(const char* dll, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(SystemFunction(dll, name)));
}

// OLE, apartment-threaded, on the calling thread (the user-interface thread):
// started at the first call and kept until StopOle, at the end of the run.
// True when it is started. The shell calls and the JPEG decoder start it
// before their first use, so a run that needs neither never starts it.
bool StartOle();
// Ends what StartOle started, on the same thread, once every window is gone;
// nothing when OLE was never started.
void StopOle();

// The shell's open calls, with ShellExecuteA's and ShellExecuteW's shape; they
// return the value of an error (below 32) when the shell cannot be loaded.
// They start OLE first: the shell may hand the call to a handler that it
// activates through COM, which needs COM ready on the calling thread.
HINSTANCE WINAPI ShellOpenA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                            INT show);
HINSTANCE WINAPI ShellOpenW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                            INT show);
