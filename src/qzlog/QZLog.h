// QZ_Log.dll, the suite's configuration library: it opens a Sys.dat file and
// hands out its values by dotted key ("System.Name"). All five functions are
// stdcall with 32-bit arguments, exported under their plain names; texts are
// zero-terminated UTF-16. Every function accepts null pointers and unknown
// handles; none lets an exception out.
#pragma once

#include <cstdint>

#ifdef QZLOG_BUILDING_DLL
#define QZLOG_API __declspec(dllexport)
#else
#define QZLOG_API __declspec(dllimport)
#endif

// Kept for callers that start the library first; with four zeros it selects
// nothing and returns 0.
extern "C" QZLOG_API int __stdcall InitGlobalConfig(int a, int b, int c, int d);

// Opens and reads a Sys.dat file. A missing, unreadable, oversized or
// non-text file opens as an empty configuration; the handle is never 0 unless
// memory ran out.
extern "C" QZLOG_API std::uint32_t __stdcall ConfigFileInit(const wchar_t* fileName);

// The value of a key, or null when the key or the handle is unknown. The text
// belongs to the library and stays where it is, unchanged, until the handle
// is destroyed or the library unloaded: other calls, on this handle or any
// other, do not move it.
extern "C" QZLOG_API const wchar_t* __stdcall ConfigGetStrPtr(std::uint32_t handle, const wchar_t* key);

// Copies the value of a key into buffer, whose size is counted in bytes:
// at most size / 2 - 1 characters and a terminating zero. Writes nothing for
// an unknown key or handle, a null buffer or a size below 2. Returns the
// number of characters written before the zero.
extern "C" QZLOG_API int __stdcall ConfigGetStrEx(std::uint32_t handle, const wchar_t* key, wchar_t* buffer,
                                                  int size);

// Closes a handle; closing an unknown or already closed handle is harmless.
// Returns 1 when a handle was closed, otherwise 0.
extern "C" QZLOG_API int __stdcall ConfigFileDestroy(std::uint32_t handle);
