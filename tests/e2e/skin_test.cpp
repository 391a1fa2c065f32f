// The skin: outline, background and button faces, driven like a person, and
// starts with a broken skin. What the screen shows is compared pixel for
// pixel with the skin's own files, composed the way the window draws them.
#include "Driver.h"

#include "PngImage.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>

using namespace e2e;

namespace {

constexpr int kWidth = 708, kHeight = 438;
constexpr COLORREF kKey = RGB(255, 0, 255);
constexpr COLORREF kOlive = RGB(128, 128, 0); // left out of a face

// Pixels top-down, as COLORREF.
struct Picture {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
    Picture() = default;
    Picture(int w, int h, COLORREF fill) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill)
    {
    }
    COLORREF& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    COLORREF At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

std::wstring SourcePath(const std::wstring& relative)
{
    const char* dir = std::getenv("ZEN_SOURCE_DIR");
    return HostPath(dir ? dir : ".") + L"\\" + relative;
}

// Uncompressed 24-bit bitmaps with a 40-byte header: what the skin's and the
// form's faces are. Anything else leaves the picture empty.
Picture ReadBmp(const std::wstring& path)
{
    std::string d = ReadFileBytes(path);
    auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | static_cast<unsigned char>(d[at + i]);
        return v;
    };
    if (d.size() < 54 || d[0] != 'B' || d[1] != 'M' || u32(14) != 40 || (u32(28) & 0xFFFF) != 24 ||
        u32(30) != 0)
        return {};
    int w = static_cast<int>(u32(18)), h = static_cast<int>(u32(22));
    std::size_t offset = u32(10), row = (static_cast<std::size_t>(w) * 3 + 3) / 4 * 4;
    if (w <= 0 || h <= 0 || offset + row * h > d.size())
        return {};
    Picture p(w, h, 0);
    for (int y = 0; y < h; ++y) {
        const char* r = d.data() + offset + row * (h - 1 - y);
        for (int x = 0; x < w; ++x)
            p.At(x, y) = RGB(static_cast<unsigned char>(r[3 * x + 2]),
                             static_cast<unsigned char>(r[3 * x + 1]), static_cast<unsigned char>(r[3 * x]));
    }
    return p;
}

Picture ReadPng(const std::wstring& path)
{
    std::string d = ReadFileBytes(path);
    TPNGObject png;
    png.LoadFromMemory(reinterpret_cast<const std::uint8_t*>(d.data()), d.size());
    Picture p(png.Width(), png.Height(), 0);
    for (int y = 0; y < p.height; ++y) {
        const std::uint8_t* r = png.Pixels() + png.BytesPerLine() * (p.height - 1 - y);
        for (int x = 0; x < p.width; ++x)
            p.At(x, y) = RGB(r[3 * x + 2], r[3 * x + 1], r[3 * x]);
    }
    return p;
}

// Skin files by name, read once from the source tree.
const Picture& SkinFace(const std::wstring& name)
{
    static std::map<std::wstring, Picture> cache;
    auto it = cache.find(name);
    if (it == cache.end())
        it = cache.emplace(name, ReadBmp(SourcePath(L"skin\\Skin\\Buttons\\" + name))).first;
    return it->second;
}

const Picture& DesignFace(const std::wstring& name)
{
    static std::map<std::wstring, Picture> cache;
    auto it = cache.find(name);
    if (it == cache.end())
        it = cache.emplace(name, ReadBmp(SourcePath(L"src\\launcher\\res\\" + name))).first;
    return it->second;
}

const Picture& Background()
{
    static Picture p = ReadPng(SourcePath(L"skin\\Skin\\MainBack.PNG"));
    return p;
}

// The eight buttons, bottom of the z-order first.
struct Button {
    const char* name;
    int left, top;
    const wchar_t* stem;   // of the skin's face files
    const wchar_t* design; // the face stored in the form
};
enum { kClose, kRipper, kVideo, kCreater, kAudio, kPurchase, kHomepage, kMin, kButtonCount };
const Button kButtons[kButtonCount] = {
    {"btnClose", 674, 4, L"Close", L"btnClose.bmp"},
    {"btnDVDRipper", 352, 108, L"DVDRipper", L"btnDVDRipper.bmp"},
    {"btnVideoConverter", 352, 178, L"VideoConverter", L"btnVideoConverter.bmp"},
    {"btnDVDCreater", 352, 248, L"dvdcreator", L"btnDVDCreater.bmp"},
    {"btnAudioConverter", 352, 319, L"audioconverter", L"btnAudioConverter.bmp"},
    {"btnPurchase", 479, 46, L"purchase", L"btnPurchase.bmp"},
    {"btnHomepage", 575, 46, L"homepage", L"btnHomepage.bmp"},
    {"btnMin", 646, 4, L"Min", L"btnMin.bmp"},
};

const Picture& Plain(int b)
{
    return SkinFace(std::wstring(kButtons[b].stem) + L".bmp");
}
const Picture& Hot(int b)
{
    return SkinFace(std::wstring(kButtons[b].stem) + L"_on.bmp");
}
const Picture& Pressed(int b)
{
    return SkinFace(std::wstring(kButtons[b].stem) + L"_Down.bmp");
}

// What the window shows with these faces: each button is its face, with the
// window's own painting (background, or the window colour when there is
// none) where the face has the transparent colour.
struct Look {
    const Picture* background = nullptr;
    const Picture* faces[kButtonCount] = {};
};

Look StartLook(const Picture* background)
{
    Look look{background, {}};
    for (int b = 0; b < kButtonCount; ++b)
        look.faces[b] = &Plain(b);
    look.faces[kRipper] = &Hot(kRipper);
    return look;
}

Picture Compose(const Look& look)
{
    Picture out(kWidth, kHeight, GetSysColor(COLOR_BTNFACE));
    if (look.background)
        for (int y = 0; y < std::min(kHeight, look.background->height); ++y)
            for (int x = 0; x < std::min(kWidth, look.background->width); ++x)
                out.At(x, y) = look.background->At(x, y);
    Picture base = out;
    for (int b = 0; b < kButtonCount; ++b) {
        const Picture& f = *look.faces[b];
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                int wx = kButtons[b].left + x, wy = kButtons[b].top + y;
                if (wx < kWidth && wy < kHeight)
                    out.At(wx, wy) = f.At(x, y) == kOlive ? base.At(wx, wy) : f.At(x, y);
            }
    }
    return out;
}

Picture Grab(RECT r)
{
    int w = r.right - r.left, h = r.bottom - r.top;
    Picture p(w, h, 0);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    const auto* px = static_cast<const std::uint32_t*>(bits);
    for (std::size_t i = 0; i < p.pixels.size(); ++i)
        p.pixels[i] = RGB(px[i] >> 16 & 0xFF, px[i] >> 8 & 0xFF, px[i] & 0xFF);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return p;
}

std::string Hex(COLORREF c)
{
    char buf[16];
    snprintf(buf, sizeof buf, "%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return buf;
}

// Where the screen differs from `expected` inside `area` (client
// coordinates) and inside the window's outline; the features picture area is
// not looked at. Empty when nothing differs.
std::string Differences(HWND form, const Picture& expected, RECT area)
{
    const RECT picture{50, 151, 350, 336};
    HRGN outline = CreateRectRgn(0, 0, 0, 0);
    bool shaped = GetWindowRgn(form, outline) != ERROR;
    POINT origin = ClientToScreenPt(form, 0, 0);
    Picture shown =
        Grab(RECT{origin.x + area.left, origin.y + area.top, origin.x + area.right, origin.y + area.bottom});
    int count = 0;
    std::ostringstream first;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            POINT p{x, y};
            if (PtInRect(&picture, p) || (shaped && !PtInRegion(outline, x, y)))
                continue;
            COLORREF s = shown.At(x - area.left, y - area.top);
            if (s != expected.At(x, y) && count++ < 3)
                first << " (" << x << "," << y << ") shows " << Hex(s) << " for " << Hex(expected.At(x, y))
                      << ";";
        }
    DeleteObject(outline);
    if (!count)
        return {};
    return std::to_string(count) + " pixels differ:" + first.str();
}

RECT Area(int b)
{
    const Picture& up = DesignFace(kButtons[b].design);
    return RECT{kButtons[b].left, kButtons[b].top, kButtons[b].left + up.width, kButtons[b].top + up.height};
}
const RECT kWhole{0, 0, kWidth, kHeight};

// Painting takes a moment after the pointer or a box moved.
::testing::AssertionResult Shows(HWND form, const Look& look, RECT area)
{
    Picture expected = Compose(look);
    std::string diff;
    WaitFor([&] { return (diff = Differences(form, expected, area)).empty(); }, 3s);
    if (diff.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << diff;
}

bool HasOutline(HWND form)
{
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    bool has = GetWindowRgn(form, rgn) != ERROR;
    DeleteObject(rgn);
    return has;
}

// Places the pointer goes, in client coordinates; kOutside is off the window.
const POINT kSurface{200, 120};
const POINT kPictureArea{200, 250};
const POINT kOnVideo{500, 200};
const POINT kOnRipper{520, 140};
const POINT kMargin{100, 10}; // cut away: above the body, left of the title tab
const POINT kOutside{-1, -1};

class Skin : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(Background().width, kWidth) << "MainBack.PNG not read";
        for (int b = 0; b < kButtonCount; ++b) {
            ASSERT_FALSE(Plain(b).pixels.empty() || Hot(b).pixels.empty() || Pressed(b).pixels.empty())
                << kButtons[b].name << ": a skin face was not read";
            ASSERT_FALSE(DesignFace(kButtons[b].design).pixels.empty()) << kButtons[b].name;
        }
        // The video converter's button must start nothing: no tool has this key.
        stage.WriteSysDat(
            Stage::SysDat(L"Zentrevo Skin Suite", L"ZenSkin", L"VideoID=ZenSkinSuiteNoSuchTool\n"));
        Go(kOutside);
    }
    void Go(POINT client)
    {
        MoveTo(client.x == kOutside.x && client.y == kOutside.y ? POINT{1, 1}
                                                                : ClientToScreenPt(form, client.x, client.y));
        Settle(100ms);
    }
    void Press(bool down)
    {
        down ? LeftDown() : LeftUp();
        Settle(100ms);
    }
    HWND Start()
    {
        app = std::make_unique<Launcher>(stage);
        return form = app->WaitMainWindowShown();
    }
    // Starts with a broken skin: the one error box, then the window.
    std::wstring StartWithBox()
    {
        app = std::make_unique<Launcher>(stage);
        HWND box = app->WaitErrorBox();
        if (!box)
            return L"(no box)";
        std::wstring text = BoxText(box);
        PressOk(box);
        form = app->WaitMainWindowShown();
        return text;
    }
    Stage stage;
    std::unique_ptr<Launcher> app;
    HWND form = nullptr;
};

std::string Narrow(const std::wstring& w)
{
    return std::string(w.begin(), w.end());
}

// The start of the open error's text for a file of the stage, and its end.
void ExpectOpenError(const std::wstring& text, const std::wstring& path)
{
    std::wstring start = L"Cannot open file \"" + path + L"\". ";
    EXPECT_EQ(text.substr(0, start.size()), start) << Narrow(text);
    EXPECT_GT(text.size(), start.size() + 1) << "the system's text follows";
    EXPECT_EQ(text.back(), L'.') << Narrow(text);
}

} // namespace

TEST_F(Skin, TheWindowHasTheBackgroundsOutlineAndPicture)
{
    ASSERT_TRUE(Start());
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    ASSERT_EQ(GetWindowRgn(form, rgn), COMPLEXREGION);
    // The default skin has one run per row: the outline is exactly where the
    // picture is not key-coloured.
    const Picture& back = Background();
    int wrong = 0;
    std::ostringstream where;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (bool(PtInRegion(rgn, x, y)) != (back.At(x, y) != kKey) && wrong++ < 3)
                where << " (" << x << "," << y << ")";
    DeleteObject(rgn);
    EXPECT_EQ(wrong, 0) << "outline differs from the key colour at" << where.str();

    // The cut-away parts are not the window's: what lies beneath shows there
    // and takes the pointer.
    struct Spot {
        const char* name;
        POINT client;
        bool window;
    } spots[] = {
        {"left of the title tab", kMargin, false},
        {"top-left corner", {0, 0}, false},
        {"bottom-right corner", {kWidth - 1, kHeight - 1}, false},
        {"the surface", kSurface, true},
        {"the title tab", {450, 20}, true},
        {"the body's left edge", {0, 200}, true},
    };
    for (const Spot& s : spots) {
        ASSERT_EQ(back.At(s.client.x, s.client.y) == kKey, !s.window) << s.name << ": the skin changed";
        POINT p = ClientToScreenPt(form, s.client.x, s.client.y);
        EXPECT_EQ(WindowFromPoint(p) == form, s.window) << s.name;
        if (!s.window) {
            EXPECT_NE(ScreenPixel(p), kKey) << s.name << ": the key colour is painted";
        }
    }
    EXPECT_TRUE(Shows(form, StartLook(&back), kWhole));
}

TEST_F(Skin, TheRipperButtonLosesItsStartFaceOnlyWhenThePointerLeavesTheSurface)
{
    struct Case {
        const char* name;
        std::vector<POINT> path; // then out of the window
        bool plain;
    } cases[] = {
        {"surface, then a button", {kSurface, kOnVideo}, true},
        {"surface, then the picture area", {kSurface, kPictureArea}, true},
        {"surface, then out across the outline", {kSurface, kMargin}, true},
        {"straight onto the ripper button and out", {kOnRipper}, false},
        {"from one button straight onto another", {kOnVideo, kOnRipper}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Start());
        Look look = StartLook(&Background());
        EXPECT_TRUE(Shows(form, look, Area(kRipper))) << "start face";
        for (POINT p : c.path)
            Go(p);
        Go(kOutside);
        if (c.plain)
            look.faces[kRipper] = &Plain(kRipper);
        EXPECT_TRUE(Shows(form, look, Area(kRipper))) << "face at rest";
        app.reset();
    }
}

TEST_F(Skin, ThePlainRipperFaceStaysAndThePointerOnItShowsTheHotFace)
{
    ASSERT_TRUE(Start());
    Look look = StartLook(&Background());
    Go(kSurface);
    Go(kOnVideo);
    look.faces[kVideo] = &Hot(kVideo);
    look.faces[kRipper] = &Plain(kRipper);
    EXPECT_TRUE(Shows(form, look, Area(kRipper))) << "after leaving the surface";

    struct Step {
        const char* name;
        POINT to;
        bool hot;
    } steps[] = {
        {"onto the ripper button", kOnRipper, true},    {"back to the surface", kSurface, false},
        {"out of the window", kOutside, false},         {"onto the ripper from outside", kOnRipper, true},
        {"out again from the button", kOutside, false}, {"onto the picture area", kPictureArea, false},
    };
    look.faces[kVideo] = &Plain(kVideo);
    for (const Step& s : steps) {
        Go(s.to);
        look.faces[kRipper] = s.hot ? &Hot(kRipper) : &Plain(kRipper);
        EXPECT_TRUE(Shows(form, look, Area(kRipper))) << s.name;
    }
}

TEST_F(Skin, AButtonShowsItsHotAndPressedFaces)
{
    ASSERT_TRUE(Start());
    Look look = StartLook(&Background());
    struct Step {
        const char* name;
        std::function<void()> act;
        const Picture* face;
    } steps[] = {
        {"pointer on it", [&] { Go(kOnVideo); }, &Hot(kVideo)},
        {"left button held", [&] { Press(true); }, &Pressed(kVideo)},
        {"held, dragged off", [&] { Go(kSurface); }, &Plain(kVideo)},
        {"held, back on", [&] { Go(kOnVideo); }, &Pressed(kVideo)},
        {"released", [&] { Press(false); }, &Hot(kVideo)},
        {"pointer gone", [&] { Go(kOutside); }, &Plain(kVideo)},
    };
    for (const Step& s : steps) {
        s.act();
        look.faces[kVideo] = s.face;
        EXPECT_TRUE(Shows(form, look, Area(kVideo))) << s.name;
    }
    EXPECT_FALSE(app->ErrorBox()) << "the click shows nothing";
}

TEST_F(Skin, AMissingHotFaceStopsTheSkinThere)
{
    stage.Remove(L"Skin\\Buttons\\Min_on.bmp");
    std::wstring text = StartWithBox();
    ExpectOpenError(text, stage.Path(L"Skin\\Buttons\\Min_on.bmp"));
    ASSERT_TRUE(form) << "the window is shown all the same";
    EXPECT_FALSE(HasOutline(form)) << "no background, no outline";
    // The buttons before it have their skin; the minimise button its normal
    // face only; the close button keeps the face stored in the form.
    Look look = StartLook(nullptr);
    look.faces[kClose] = &DesignFace(kButtons[kClose].design);
    EXPECT_TRUE(Shows(form, look, kWhole));
    // No hot face: with the pointer on it the minimise button looks the same.
    Go(POINT{kButtons[kMin].left + 10, kButtons[kMin].top + 7});
    EXPECT_TRUE(Shows(form, look, Area(kMin)));
}

TEST_F(Skin, AMissingPlainRipperFaceFailsAtStartAndAtEveryLeave)
{
    stage.Remove(L"Skin\\Buttons\\DVDRipper.bmp");
    std::wstring text = StartWithBox();
    ExpectOpenError(text, stage.Path(L"Skin\\Buttons\\DVDRipper.bmp"));
    ASSERT_TRUE(form);
    EXPECT_FALSE(HasOutline(form));
    Look look = StartLook(nullptr);
    for (int b = 0; b < kButtonCount; ++b)
        if (b != kRipper)
            look.faces[b] = &DesignFace(kButtons[b].design);
    EXPECT_TRUE(Shows(form, look, kWhole)) << "the ripper's start face, the others as stored";

    for (const char* round : {"first leave", "second leave"}) {
        Go(kSurface);
        Go(kOnVideo);
        HWND box = app->WaitErrorBox(5s);
        ASSERT_TRUE(box) << round << ": no box";
        EXPECT_EQ(BoxText(box), text) << round;
        PressOk(box);
        ASSERT_TRUE(WaitFor([&] { return !app->ErrorBox(); }, 5s)) << round;
        EXPECT_TRUE(Shows(form, look, Area(kRipper))) << round << ": the ripper keeps its start face";
    }
    Go(kOutside);
}

TEST_F(Skin, ABackgroundThatIsNotAPngShowsTheReadersMessage)
{
    stage.WriteFile(L"Skin\\MainBack.PNG", "not a picture\r\n");
    std::wstring text = StartWithBox();
    // clang-format off
    EXPECT_EQ(text, L"The file being readed is not a valid \"Portable Network Graphics\" image because it contains an invalid header. This file may be corruped, try obtaining it again.");
    // clang-format on
    ASSERT_TRUE(form);
    EXPECT_FALSE(HasOutline(form));
    EXPECT_TRUE(Shows(form, StartLook(nullptr), kWhole)) << "every face loaded, no background";
}

namespace {

void PutBE32(std::string& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>(v >> shift);
}

void PutLE(std::string& out, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(v >> (8 * i));
}

// A PNG whose header announces width x height 8-bit RGB and whose data is a
// token: the size alone decides its fate.
std::string PngHeaderOnly(std::uint32_t width, std::uint32_t height)
{
    auto chunk = [](const char* type, const std::string& body) {
        std::string c;
        PutBE32(c, static_cast<std::uint32_t>(body.size()));
        std::string typed = type + body;
        c += typed;
        PutBE32(c, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                    static_cast<uInt>(typed.size()))));
        return c;
    };
    std::string ihdr;
    PutBE32(ihdr, width);
    PutBE32(ihdr, height);
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", std::string(4, '\0')) +
           chunk("IEND", "");
}

// The headers of a BMP file with a black and white palette, and the few
// pixel bytes given: enough for a reader to judge the size.
std::string BmpHeaderOnly(std::int32_t width, std::int32_t height, int bitCount, int compression,
                          const std::string& pixels)
{
    std::string info;
    PutLE(info, 40, 4);
    PutLE(info, static_cast<std::uint32_t>(width), 4);
    PutLE(info, static_cast<std::uint32_t>(height), 4);
    PutLE(info, 1, 2);
    PutLE(info, static_cast<std::uint32_t>(bitCount), 2);
    PutLE(info, static_cast<std::uint32_t>(compression), 4);
    info += std::string(20, '\0');
    info += std::string("\0\0\0\0\xFF\xFF\xFF\0", 8);
    std::string file = "BM";
    PutLE(file, static_cast<std::uint32_t>(14 + info.size() + pixels.size()), 4);
    PutLE(file, 0, 4);
    PutLE(file, static_cast<std::uint32_t>(14 + info.size()), 4);
    return file + info + pixels;
}

} // namespace

TEST_F(Skin, PicturesTooLargeForMemoryAreRefusedWithTheOutOfMemoryBox)
{
    // Small files that would decode to gigabytes: each is refused before
    // anything is allocated for it, with the usual box, and the launcher goes
    // on. The 1-bit face's 24-bit rows would not even fit a signed 32-bit size.
    struct Case {
        const char* name;
        const wchar_t* file;
        std::string bytes;
    } cases[] = {
        {"20000 x 20000 background", L"Skin\\MainBack.PNG", PngHeaderOnly(20000, 20000)},
        {"1-bit 90000000 x 2 hot face", L"Skin\\Buttons\\Close_on.bmp", BmpHeaderOnly(90000000, 2, 1, 0, "")},
        {"RLE8 20000 x 20000 hot face", L"Skin\\Buttons\\Close_on.bmp",
         BmpHeaderOnly(20000, 20000, 8, 1, std::string("\x02\x01\x00\x01", 4))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage broken;
        broken.WriteSysDat(Stage::SysDat(L"Zentrevo Skin Suite", L"ZenSkin"));
        broken.WriteFile(c.file, c.bytes);
        app = std::make_unique<Launcher>(broken);
        HWND box = app->WaitErrorBox();
        ASSERT_TRUE(box) << "no error box";
        EXPECT_EQ(BoxText(box), L"Out of memory.");
        PressOk(box);
        form = app->WaitMainWindowShown();
        ASSERT_TRUE(form) << "the window is shown all the same";
        EXPECT_FALSE(HasOutline(form));
        // The pointer on the close button, whose hot face was refused.
        Go(POINT{kButtons[kClose].left + 10, kButtons[kClose].top + 7});
        Go(kOutside);
        EXPECT_TRUE(app->Running());
        EXPECT_FALSE(app->ErrorBox());
        PostMessageW(form, WM_CLOSE, 0, 0);
        DWORD code = 1;
        EXPECT_TRUE(app->WaitExit(code));
        EXPECT_EQ(code, 0u);
    }
}
