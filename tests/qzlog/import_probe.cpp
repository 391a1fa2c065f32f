// Binds QZ_Log.dll through its import table, compiled against QZLog.h like
// the launcher. Its import table is what the exports check reads; run, it
// opens a missing file and reads a key.
#include "QZLog.h"

int main()
{
    InitGlobalConfig(0, 0, 0, 0);
    const std::uint32_t handle = ConfigFileInit(L"missing-Sys.dat");
    wchar_t buffer[256] = {};
    const bool ok = handle != 0 && ConfigGetStrPtr(handle, L"System.Name") == nullptr &&
                    ConfigGetStrEx(handle, L"HTTP.OrderURL", buffer, sizeof buffer) == 0;
    ConfigFileDestroy(handle);
    return ok ? 0 : 1;
}
