// The program stores its buttons' design-time pictures RLE8-compressed. Each
// resource, read from the built Zentrevo.exe and decoded by the program's BMP
// reader, must give exactly the 24-bit design picture in src/launcher/res/:
// same size, same pixels, same row padding.
#include "BmpReader.h"
#include "SysUtils.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A host path as Wine shows it (the host's root is Z:).
std::string WinePath(const std::string& path)
{
    std::string out = path.starts_with("/") ? "Z:" : "";
    for (char c : path)
        out.push_back(c == '/' ? '\\' : c);
    return out;
}

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

} // namespace

TEST(ButtonPictures, StoredResourcesDecodeToTheDesignPictures)
{
    const char* source = std::getenv("ZEN_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    HMODULE program = LoadLibraryExA(WinePath(ZEN_PROGRAM).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr) << ZEN_PROGRAM << " error " << GetLastError();

    const struct {
        const char* resource;
        const char* design; // below src/launcher/res/
        int width, height;
    } buttons[] = {
        {"BTNCLOSE_UP", "btnClose.bmp", 30, 15},
        {"BTNDVDRIPPER_UP", "btnDVDRipper.bmp", 356, 64},
        {"BTNVIDEOCONVERTER_UP", "btnVideoConverter.bmp", 356, 64},
        {"BTNDVDCREATER_UP", "btnDVDCreater.bmp", 356, 64},
        {"BTNAUDIOCONVERTER_UP", "btnAudioConverter.bmp", 356, 64},
        {"BTNPURCHASE_UP", "btnPurchase.bmp", 97, 34},
        {"BTNHOMEPAGE_UP", "btnHomepage.bmp", 97, 34},
        {"BTNMIN_UP", "btnMin.bmp", 30, 15},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.resource);
        HRSRC res = FindResourceA(program, b.resource, reinterpret_cast<LPCSTR>(RT_RCDATA));
        ASSERT_NE(res, nullptr);
        const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(program, res)));
        ASSERT_NE(data, nullptr);
        const DWORD size = SizeofResource(program, res);
        ASSERT_GE(size, 54u);
        EXPECT_EQ(Le32(std::vector<std::uint8_t>(data, data + 54), 30), 1u) << "stored as RLE8";

        Picture24 stored;
        ASSERT_EQ(TryDecodeBmp(data, size, stored), BmpStatus::Ok);
        EXPECT_EQ(stored.Width, b.width);
        EXPECT_EQ(stored.Height, b.height);

        // The design file is a plain 24-bit bottom-up BMP whose pixel rows are
        // laid out exactly as the reader's output.
        const std::vector<std::uint8_t> design =
            ReadWholeFile(std::string(source) + "/src/launcher/res/" + b.design);
        ASSERT_GE(design.size(), 54u);
        ASSERT_EQ(design[28], 24) << "design picture is 24-bit";
        ASSERT_EQ(Le32(design, 30), 0u) << "design picture is uncompressed";
        const std::uint32_t offset = Le32(design, 10);
        ASSERT_EQ(design.size() - offset, stored.Bits.size());
        EXPECT_TRUE(std::memcmp(design.data() + offset, stored.Bits.data(), stored.Bits.size()) == 0)
            << "pixels differ from src/launcher/res/" << b.design;
    }
    FreeLibrary(program);
}
