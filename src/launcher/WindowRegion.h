// The launcher window's outline as a GDI region, cut from its 24-bit
// background picture: the first run of non-magenta pixels of each row.
#pragma once

#include <windows.h>

// A new region in the picture's coordinates (its top-left pixel at (0, 0)),
// the union of one rectangle per row with a window pixel. header is the
// picture's BITMAPINFO (only biWidth and biHeight are read; every pixel is
// taken as 3 bytes), bits its bottom-up pixel memory, rowSize the bytes from
// one row to the next. The caller owns the result: after SetWindowRgn
// succeeds the system does; otherwise DeleteObject it.
HRGN BuildWindowRegion(const BITMAPINFO* header, const void* bits, int rowSize);
