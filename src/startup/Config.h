// The binding of the configuration library QZ_Log.dll: its five functions
// come through the import table, so the program does not start without it.
#pragma once

#include "QZLog.h"
