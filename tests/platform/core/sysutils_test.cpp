#include "SysUtils.h"

#include <gtest/gtest.h>

TEST(SysUtils, FileOpenTextTrimsTheSystemText)
{
    struct Case {
        const char* system;
        const char* expected;
    } cases[] = {
        {"The system cannot find the file specified.\r\n",
         "Cannot open file \"C:\\a\\b.bmp\". The system cannot find the file specified"},
        {"Access is denied. . \r\n", "Cannot open file \"C:\\a\\b.bmp\". Access is denied"},
        {"", "Cannot open file \"C:\\a\\b.bmp\". "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileOpenErrorText("C:\\a\\b.bmp", c.system), c.expected) << c.system;
}

TEST(SysUtils, ErrorBoxAddsAFullStopAfterCharactersAboveDot)
{
    EXPECT_EQ(ErrorBoxText("Bitmap image is not valid"), "Bitmap image is not valid.");
    EXPECT_EQ(ErrorBoxText("ends with a stop."), "ends with a stop.");
    EXPECT_EQ(ErrorBoxText("ends with a comma,"), "ends with a comma,"); // ',' is 0x2C
    EXPECT_EQ(ErrorBoxText("slash/"), "slash/.");                        // '/' is 0x2F
    EXPECT_EQ(ErrorBoxText("Invalid data type for 'ExePath'"), "Invalid data type for 'ExePath'");
    EXPECT_EQ(ErrorBoxText("(crc error)"), "(crc error)");
    EXPECT_EQ(ErrorBoxText(""), "");
}

TEST(SysUtils, ErrorBoxLooksAtTheLeadByteOfADoubleByteLastCharacter)
{
    auto lead = [](unsigned char c) { return c >= 0x81 && c <= 0x9F; };
    // 0x82 0x2D: a pair whose trail byte is below '.', whose lead byte is above.
    EXPECT_EQ(ErrorBoxText("x\x82\x2D", lead), "x\x82\x2D.");
    // Without a lead-byte table the same bytes are two single characters.
    EXPECT_EQ(ErrorBoxText("x\x82\x2D"), "x\x82\x2D");
}

TEST(SysUtils, ExtractFilePathKeepsTheSeparator)
{
    EXPECT_EQ(ExtractFilePath(std::string_view("C:\\Apps\\Zentrevo.exe")), "C:\\Apps\\");
    EXPECT_EQ(ExtractFilePath(std::string_view("C:Zentrevo.exe")), "C:");
    EXPECT_EQ(ExtractFilePath(std::string_view("Zentrevo.exe")), "");
    EXPECT_EQ(ExtractFilePath(std::wstring_view(L"D:\\x\\y\\")), L"D:\\x\\y\\");

    // In a double-byte code page 0x95 0x5C is one character whose trail byte
    // is no backslash: a program named with it keeps its whole name.
    auto lead = [](unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); };
    struct Case {
        const char* path;
        const char* folder;
    } cases[] = {
        {"C:\\Apps\\\x95\x5C.exe", "C:\\Apps\\"},
        {"C:\\\x95\x5C\\Zentrevo.exe", "C:\\\x95\x5C\\"},
        {"\x95\x5C\x95\x5C", ""},
        {"C:\\x\x95", "C:\\"}, // a lead byte at the very end stands alone
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtractFilePath(std::string_view(c.path), lead), c.folder) << c.path;
    // Without a lead-byte table the trail byte counts as a backslash.
    EXPECT_EQ(ExtractFilePath(std::string_view("C:\\Apps\\\x95\x5C.exe")), "C:\\Apps\\\x95\x5C");
}

TEST(SysUtils, ReadWholeFileOfAMissingFileRaisesTheOpenError)
{
    try {
        ReadWholeFile("/nonexistent/zentrevo/none.bin");
        FAIL() << "no exception";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message().rfind("Cannot open file \"/nonexistent/zentrevo/none.bin\". ", 0), 0u)
            << e.Message();
    }
}
