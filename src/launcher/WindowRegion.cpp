#include "WindowRegion.h"

#include "Scoped.h"
#include "WindowOutline.h"

HRGN BuildWindowRegion(const BITMAPINFO* header, const void* bits, int rowSize)
{
    const LONG width = header->bmiHeader.biWidth;
    const LONG height = header->bmiHeader.biHeight;
    ScopedGdiObject<HRGN> result(CreateRectRgn(0, 0, 0, 0));
    // The rows' rectangles never overlap, so exclusive-or adds each one. The
    // calls' results are not checked: a row that cannot be made is left out,
    // and a null result leaves the window rectangular.
    for (const OutlineRow& r : OutlineRows(width, height, bits, rowSize)) {
        ScopedGdiObject<HRGN> row(CreateRectRgn(r.X1, r.Y, r.X2, r.Y + 1));
        CombineRgn(result.Get(), row.Get(), result.Get(), RGN_XOR);
    }
    return result.Release(); // the caller owns it now
}
