/*
 * Checks that form text parses into named, typed objects with properties and nested children, and
 * that malformed text raises EReadError. It also checks that layout numbers accept only whole
 * decimals within int range, and that ScaleEdge rescales a coordinate by the ratio of two text
 * heights, rounding the result.
 */
#include "FormText.h"
#include "SysUtils.h"

#include <gtest/gtest.h>

#include <climits>

TEST(FormText, ReadsObjectsPropertiesAndChildrenInOrder)
{
    // The doubled quote inside 'Frm''Main' reads as one quote. The CRLF line ending is accepted.
    // The // line is skipped and does not count as a property.
    auto form = ParseFormText("object FrmMain: TFrmMain\n"
                              "  Caption = 'Frm''Main'\r\n"
                              "  ClientWidth = 708\n"
                              "  // a comment\n"
                              "  OnCreate = FormCreate\n"
                              "  object Image: TImage\n"
                              "    Left = -50\n"
                              "  end\n"
                              "  object btnClose: TRzBmpButton\n"
                              "  end\n"
                              "end\n");
    EXPECT_EQ(form.Name, "FrmMain");
    EXPECT_EQ(form.ClassName, "TFrmMain");
    ASSERT_NE(form.Find("Caption"), nullptr);
    EXPECT_EQ(*form.Find("Caption"), "Frm'Main");
    EXPECT_EQ(form.FindInt("ClientWidth"), 708);
    EXPECT_EQ(*form.Find("OnCreate"), "FormCreate");
    // An identifier value is still found by Find, but FindInt gives no number for it.
    EXPECT_EQ(form.FindInt("OnCreate"), std::nullopt);
    ASSERT_EQ(form.Children.size(), 2u);
    EXPECT_EQ(form.Children[0].Name, "Image");
    EXPECT_EQ(form.Children[0].FindInt("Left"), -50);
    EXPECT_EQ(form.Children[1].ClassName, "TRzBmpButton");
}

TEST(FormText, MalformedTextRaisesTheReadError)
{
    // Each case lacks one required piece: any text at all, the colon, the closing end, the '=', or
    // the leading object keyword.
    const char* cases[] = {
        "",
        "object FrmMain TFrmMain\nend\n",       // no colon
        "object FrmMain: TFrmMain\n",           // no end
        "object FrmMain: TFrmMain\n Left\nend", // no '='
        "thing FrmMain: TFrmMain\nend",
    };
    for (const char* text : cases)
        EXPECT_THROW(ParseFormText(text), EReadError) << text;
}

TEST(FormText, ALayoutNumberIsAWholeDecimalThatFitsAnInt)
{
    const struct {
        const char* text;
        std::optional<long> value;
    } cases[] = {
        {"708", 708},
        {"-50", -50},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", std::nullopt},
        {"4294967346", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"1O", std::nullopt},
        {"200px", std::nullopt},
        {"", std::nullopt},
    };
    // 4294967346 is 2^32 + 50, so it is refused rather than wrapped to 50. ParseLayoutInt signals
    // a bad value with nullopt, while LayoutInt throws EReadError for the same text.
    for (const auto& c : cases)
        EXPECT_EQ(ParseLayoutInt(c.text), c.value) << c.text;
    EXPECT_THROW(LayoutInt("1O"), EReadError);
}

TEST(FormText, ScalingByTheMeasuredTextHeightRoundsEachEdge)
{
    // A 16-pixel font on a layout made with 13: the 708 x 438 client becomes
    // 871 x 539 and the picture area's corner (50, 151) moves to (62, 186).
    EXPECT_EQ(ScaleEdge(708, 16, 13), 871);
    EXPECT_EQ(ScaleEdge(438, 16, 13), 539);
    // 50 * 16 / 13 is about 61.54, which rounds up to 62 instead of truncating to 61.
    EXPECT_EQ(ScaleEdge(50, 16, 13), 62);
    EXPECT_EQ(ScaleEdge(151, 16, 13), 186);
    EXPECT_EQ(ScaleEdge(350, 16, 13), 431);
    EXPECT_EQ(ScaleEdge(100, 13, 13), 100);
    // A negative edge scales the same way: -13 * 16 / 13 is exactly -16.
    EXPECT_EQ(ScaleEdge(-13, 16, 13), -16);
}
