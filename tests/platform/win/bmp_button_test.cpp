#include "BmpButton.h"
#include "PictureFiles.h"

#include <gtest/gtest.h>

namespace {

void Load(TBitmap& face, const std::string& bytes)
{
    face.LoadFromMemory(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

} // namespace

TEST(BmpButton, ADisabledButtonShowsItsDisabledFaceOrElseItsNormalFace)
{
    // No button of the launcher is ever disabled; the face it would show
    // then is the Disabled picture, or the normal face when there is none.
    struct Case {
        const char* name;
        bool up, disabled;
        int expected; // 0: no face, 1: Up, 2: Disabled
    } cases[] = {
        {"both faces", true, true, 2},
        {"no Disabled face", true, false, 1},
        {"only a Disabled face", false, true, 2},
        {"no face at all", false, false, 0},
    };
    for (const Case& c : cases) {
        TRzBmpButton button;
        if (c.up)
            Load(button.Bitmaps->Up, Solid(4, 2, RGB(255, 0, 0)));
        if (c.disabled)
            Load(button.Bitmaps->Disabled, Solid(4, 2, RGB(0, 0, 255)));
        EXPECT_EQ(button.CurrentFace(), c.up ? &button.Bitmaps->Up : nullptr) << c.name << ", enabled";
        button.Enabled = false;
        const TBitmap* expected = c.expected == 2   ? &button.Bitmaps->Disabled
                                  : c.expected == 1 ? &button.Bitmaps->Up
                                                    : nullptr;
        EXPECT_EQ(button.CurrentFace(), expected) << c.name << ", disabled";
    }
}
