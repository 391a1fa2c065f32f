// OLE and the shell, which the program loads only when first needed: start-up
// leaves COM alone on the user-interface thread, the platform's shell calls
// start it before they call the shell, and the program imports neither
// library. A process of its own, so that nothing else has started OLE first.
#include "Application.h"
#include "SysUtils.h"
#include "SystemLibrary.h"

#include <objbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The form of the form layer's tests (TestForm.form), its handlers bound to
// nothing: here it only stands for a window that start-up builds and shows.
class TQuietForm : public TForm {
public:
    TNotifyEvent NotifyMethod(std::string_view name) override
    {
        if (name == "FormMouseLeave" || name == "ButtonMouseEnter" || name == "PictureClick" ||
            name == "CoverClick")
            return [](TObject*) {};
        return nullptr;
    }
    TMouseMoveEvent MouseMoveMethod(std::string_view name) override
    {
        if (name == "FormMouseMove")
            return [](TObject*, TShiftState, int, int) {};
        return nullptr;
    }
    const char* ClassName() const override { return "TTestForm"; }
};

// Whether COM is initialised apartment-threaded on this thread; the probe
// leaves the thread as it found it.
bool ComReady()
{
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(hr))
        CoUninitialize();
    return hr == S_FALSE;
}

void PumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// A host path as Wine shows it (the host's root is Z:).
std::string WinePath(const std::string& path)
{
    std::string out = path.starts_with("/") ? "Z:" : "";
    for (char c : path)
        out.push_back(c == '/' ? '\\' : c);
    return out;
}

template <class T> T Read(const std::vector<std::uint8_t>& file, std::size_t at)
{
    T value{};
    if (at + sizeof value <= file.size())
        std::memcpy(&value, file.data() + at, sizeof value);
    return value;
}

// The DLLs that a PE file binds through its import and delay-import tables,
// in lower case.
std::vector<std::string> ImportedDlls(const std::vector<std::uint8_t>& file)
{
    const auto nt = Read<std::uint32_t>(file, 0x3C);
    if (Read<std::uint32_t>(file, nt) != IMAGE_NT_SIGNATURE)
        return {};
    const std::size_t fileHeader = nt + 4;
    const auto sections = Read<std::uint16_t>(file, fileHeader + 2);
    const auto optionalSize = Read<std::uint16_t>(file, fileHeader + 16);
    const std::size_t optional = fileHeader + IMAGE_SIZEOF_FILE_HEADER;
    const bool pe32plus = Read<std::uint16_t>(file, optional) == IMAGE_NT_OPTIONAL_HDR64_MAGIC;
    const std::size_t directories = optional + (pe32plus ? 112 : 96);
    const std::size_t sectionTable = optional + optionalSize;

    auto offsetOf = [&](std::uint32_t rva) -> std::size_t {
        for (std::size_t i = 0; i < sections; ++i) {
            const std::size_t s = sectionTable + i * IMAGE_SIZEOF_SECTION_HEADER;
            const auto size = Read<std::uint32_t>(file, s + 8);
            const auto address = Read<std::uint32_t>(file, s + 12);
            if (rva >= address && rva < address + size)
                return Read<std::uint32_t>(file, s + 20) + (rva - address);
        }
        return file.size();
    };
    auto nameAt = [&](std::uint32_t rva) {
        std::string name;
        for (std::size_t at = offsetOf(rva); at < file.size() && file[at]; ++at)
            name.push_back(static_cast<char>(std::tolower(file[at])));
        return name;
    };

    std::vector<std::string> dlls;
    // Import descriptors: 20 bytes, the name at 12; delay-import descriptors:
    // 32 bytes, the name at 4. A zero name ends either table.
    const struct {
        int directory;
        std::size_t entrySize, nameField;
    } tables[] = {{IMAGE_DIRECTORY_ENTRY_IMPORT, 20, 12}, {IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT, 32, 4}};
    for (const auto& t : tables) {
        const auto rva = Read<std::uint32_t>(file, directories + 8 * t.directory);
        if (rva == 0)
            continue;
        for (std::size_t entry = offsetOf(rva);; entry += t.entrySize) {
            const auto name = Read<std::uint32_t>(file, entry + t.nameField);
            if (name == 0)
                break;
            dlls.push_back(nameAt(name));
        }
    }
    return dlls;
}

} // namespace

TEST(ShellOle, StartUpLeavesComAloneAndEachShellCallStartsItFirst)
{
    {
        // What start-up does before the first click: the application, a form
        // built from its layout, shown and painted.
        TApplication application;
        TQuietForm* form = nullptr;
        application.CreateForm(form);
        ASSERT_TRUE(form && form->Handle());
        ShowWindow(form->Handle(), SW_SHOWNORMAL);
        UpdateWindow(form->Handle());
        PumpMessages();
        EXPECT_FALSE(ComReady()) << "start-up initialised COM";
    }

    // A file that does not exist: the shell opens nothing.
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string missing = std::string(temp) + "zen-no-such-file.zen-none";
    const std::wstring missingW(missing.begin(), missing.end());
    const struct {
        const char* call;
        std::function<void()> open;
    } cases[] = {
        {"ShellOpenW", [&] { ShellOpenW(nullptr, L"open", missingW.c_str(), nullptr, nullptr, SW_SHOW); }},
        {"ShellOpenA",
         [&] { ShellOpenA(nullptr, "open", missing.c_str(), missing.c_str(), nullptr, SW_SHOWNORMAL); }},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(ComReady()) << c.call << ": before";
        c.open();
        EXPECT_TRUE(ComReady()) << c.call << ": COM is ready on the calling thread after the call";
        c.open();
        StopOle();
        EXPECT_FALSE(ComReady()) << c.call << ": one stop balances however many calls";
    }
}

TEST(ShellOle, TheProgramImportsNoOleOrShellLibrary)
{
    const std::vector<std::string> dlls = ImportedDlls(ReadWholeFile(WinePath(ZEN_PROGRAM)));
    ASSERT_NE(std::find(dlls.begin(), dlls.end(), "qz_log.dll"), dlls.end())
        << "the import table was read: the program binds its configuration library";
    for (const char* dll : {"ole32.dll", "oleaut32.dll", "shell32.dll"})
        EXPECT_EQ(std::find(dlls.begin(), dlls.end(), dll), dlls.end()) << dll << " is imported";
}
