#include <gtest/gtest.h>

#include <objidl.h>
#include <gdiplus.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

using namespace Gdiplus::DllExports;

// A picture as GDI+ reads it (the decoder the installer window loads its
// skin with): size, pixel format and straight ARGB pixels.
struct Picture {
    bool loaded = false;
    int width = 0;
    int height = 0;
    Gdiplus::PixelFormat format = 0;
    std::vector<Gdiplus::ARGB> pixels;

    int Alpha(int x, int y) const { return static_cast<int>(pixels[y * width + x] >> 24); }
};

Picture LoadPicture(const std::string& path) {
    Picture picture;
    Gdiplus::GpBitmap* bitmap = nullptr;
    if (GdipCreateBitmapFromFile(testsupport::Widen(path).c_str(), &bitmap) != Gdiplus::Ok) return picture;
    UINT width = 0, height = 0;
    GdipGetImageWidth(bitmap, &width);
    GdipGetImageHeight(bitmap, &height);
    GdipGetImagePixelFormat(bitmap, &picture.format);
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            GdipBitmapGetPixel(bitmap, x, y, &picture.pixels[y * picture.width + x]);
        }
    }
    GdipDisposeImage(bitmap);
    picture.loaded = true;
    return picture;
}

struct Rect {
    const char* what;
    int left, top, width, height;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
};

bool Inside(const Rect& r, const Picture& p) {
    return r.left >= 0 && r.top >= 0 && r.right() <= p.width && r.bottom() <= p.height;
}
bool Overlap(const Rect& a, const Rect& b) {
    return a.left < b.right() && b.left < a.right() && a.top < b.bottom() && b.top < a.bottom();
}

// Every picture the installer window loads, beside the built Setup.exe, read
// once for the whole suite.
class Artwork : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Gdiplus::GdiplusStartupInput input{};
        input.GdiplusVersion = 1;
        ASSERT_EQ(Gdiplus::Ok, Gdiplus::GdiplusStartup(&token_, &input, nullptr));
        for (const char* name : kFiles) pictures_[name] = LoadPicture(Dir() + name);
    }
    static void TearDownTestSuite() {
        pictures_.clear();
        Gdiplus::GdiplusShutdown(token_);
    }
    static std::string Dir() { return testsupport::ProgramFolder() + "ImageResource\\"; }
    static const Picture& Get(const std::string& name) { return pictures_.at(name); }

    // A button's rectangle: its place and the size of its normal image.
    static Rect Button(const char* what, int left, int top, const std::string& normal) {
        return Rect{what, left, top, Get(normal).width, Get(normal).height};
    }

    static const char* const kFiles[21];

private:
    static ULONG_PTR token_;
    static std::map<std::string, Picture> pictures_;
};

ULONG_PTR Artwork::token_ = 0;
std::map<std::string, Picture> Artwork::pictures_;

const char* const Artwork::kFiles[21] = {
    "setup_back.png",
    "progress_bar\\PG_bar02.png",
    "progress_bar\\progress_bg01.png",
    "progress_bar\\bar_left.png",
    "progress_bar\\bar_medium.png",
    "progress_bar\\bar_right.png",
    "x\\x_n.png",
    "x\\x_d.png",
    "x\\x_o.png",
    "x\\small_n.png",
    "x\\small_d.png",
    "x\\small_o.png",
    "button\\n.png",
    "button\\d.png",
    "button\\o.png",
    "button\\un.png",
    "browse_button\\n.png",
    "browse_button\\d.png",
    "browse_button\\o.png",
    "browse_button\\un.png",
    "popup\\popup_01.png",
};

// ------------------------------------------------------------ the files
// Each file lies in ImageResource\ beside Setup.exe and reads as a 32-bit
// picture with alpha (the skin is blended by its fourth byte).

TEST_F(Artwork, EveryFileLiesBesideSetupAndLoadsAsThirtyTwoBitsWithAlpha) {
    ASSERT_TRUE(testsupport::FileExists(testsupport::ProgramFolder() + "Setup.exe"));
    for (const char* name : kFiles) {
        SCOPED_TRACE(name);
        const Picture& p = Get(name);
        ASSERT_TRUE(testsupport::FileExists(Dir() + name));
        ASSERT_TRUE(p.loaded);
        EXPECT_EQ(PixelFormat32bppARGB, p.format);
        EXPECT_GT(p.width, 0);
        EXPECT_GT(p.height, 0);
    }
}

// ------------------------------------------------------------- buttons
// A button takes its size from its normal image and draws every state into
// that rectangle: the states have one size, and each looks different from
// the others (the close and minimise buttons reuse their normal image when
// disabled).

TEST_F(Artwork, ButtonStatesShareTheNormalSizeAndDiffer) {
    const std::vector<std::vector<std::string>> sets = {
        {"x\\x_n.png", "x\\x_d.png", "x\\x_o.png"},
        {"x\\small_n.png", "x\\small_d.png", "x\\small_o.png"},
        {"button\\n.png", "button\\d.png", "button\\o.png", "button\\un.png"},
        {"browse_button\\n.png", "browse_button\\d.png", "browse_button\\o.png", "browse_button\\un.png"},
    };
    for (const auto& set : sets) {
        const Picture& normal = Get(set[0]);
        for (size_t i = 0; i < set.size(); ++i) {
            SCOPED_TRACE(set[i]);
            EXPECT_EQ(normal.width, Get(set[i]).width);
            EXPECT_EQ(normal.height, Get(set[i]).height);
            for (size_t j = i + 1; j < set.size(); ++j) {
                EXPECT_NE(Get(set[i]).pixels, Get(set[j]).pixels) << "same picture as " << set[j];
            }
        }
    }
}

// ---------------------------------------------------------- main window
// The background gives the window its size: every control's rectangle lies
// inside it, and the buttons do not cover each other or the list.

TEST_F(Artwork, MainWindowControlsFitTheBackgroundWithoutOverlapping) {
    const Picture& back = Get("setup_back.png");
    const Picture& field = Get("progress_bar\\PG_bar02.png");
    const Rect browse = Button("Browse", 659, 414, "browse_button\\n.png");
    const std::vector<Rect> buttons = {
        Button("Close", 709, 4, "x\\x_n.png"),
        Button("Minimize", 677, 4, "x\\small_n.png"),
        Button("Clear All", 42, 402, "button\\n.png"),
        Button("Select All", 174, 402, "button\\n.png"),
        Button("Install", 473, 506, "button\\n.png"),
        Button("Leave", 605, 506, "button\\n.png"),
        browse,
    };
    const Rect list{"list", 22, 92, 707, 306};
    const Rect progress{"progress bar", 20, 509, 352, Get("progress_bar\\progress_bg01.png").height};
    const std::vector<Rect> others = {
        list,
        progress,
        {"destination field", 338, 419, field.width, field.height},
        {"description", 27, 61, 700, 80},
        {"status line", 42, 452, 270, 15},
        {"destination text", 346, 421, 659 - 346 - 7, 15},
    };
    for (const Rect& r : buttons) {
        SCOPED_TRACE(r.what);
        EXPECT_TRUE(Inside(r, back)) << r.right() << " x " << r.bottom();
        EXPECT_FALSE(Overlap(r, list));
        EXPECT_FALSE(Overlap(r, progress));
        for (const Rect& other : buttons) {
            if (&other != &r) {
                EXPECT_FALSE(Overlap(r, other)) << other.what;
            }
        }
    }
    for (const Rect& r : others) {
        SCOPED_TRACE(r.what);
        EXPECT_TRUE(Inside(r, back)) << r.right() << " x " << r.bottom();
    }
}

// The destination field lies under the destination text, which runs up to
// 7 pixels before the Browse button; the field ends before the button.
TEST_F(Artwork, DestinationFieldHoldsTheDestinationTextAndStopsBeforeBrowse) {
    const Picture& field = Get("progress_bar\\PG_bar02.png");
    const Rect fieldRect{"field", 338, 419, field.width, field.height};
    const Rect text{"destination text", 346, 421, 659 - 346 - 7, 15};
    EXPECT_LE(fieldRect.left, text.left);
    EXPECT_LE(fieldRect.top, text.top);
    EXPECT_GE(fieldRect.right(), text.right());
    EXPECT_GE(fieldRect.bottom(), text.bottom());
    EXPECT_LE(fieldRect.right(), 659);
}

// -------------------------------------------------------- progress bar
// The bar's control is 352 wide and paints the track's area only, so the
// track is that wide; the fill is drawn 1 pixel inside the track, its
// height that of the left piece, and the smallest fill shows both ends.

TEST_F(Artwork, ProgressPiecesFitInsideTheTrack) {
    const Picture& track = Get("progress_bar\\progress_bg01.png");
    const Picture& left = Get("progress_bar\\bar_left.png");
    const Picture& middle = Get("progress_bar\\bar_medium.png");
    const Picture& right = Get("progress_bar\\bar_right.png");
    EXPECT_EQ(352, track.width);
    EXPECT_EQ(track.height - 2, left.height);
    EXPECT_EQ(left.height, middle.height);
    EXPECT_EQ(left.height, right.height);
    EXPECT_GE(middle.width, 1);
    EXPECT_LE(left.width + right.width, track.width - 2);
}

// ---------------------------------------------------------- message box

TEST_F(Artwork, MessageBoxControlsFitItsBackground) {
    const Picture& box = Get("popup\\popup_01.png");
    const Rect ok = Button("OK", 113, 156, "button\\n.png");
    const Rect cancel = Button("Cancel", 245, 156, "button\\n.png");
    const Rect close = Button("Close", 351, 4, "x\\x_n.png");
    const std::vector<Rect> rects = {ok, cancel, close, {"message", 22, 45, 360, 120}, {"title", 13, 10, 200, 15}};
    for (const Rect& r : rects) {
        SCOPED_TRACE(r.what);
        EXPECT_TRUE(Inside(r, box)) << r.right() << " x " << r.bottom();
    }
    EXPECT_FALSE(Overlap(ok, cancel));
    EXPECT_FALSE(Overlap(close, ok));
    EXPECT_FALSE(Overlap(close, cancel));
}

// ---------------------------------------------------------- transparency
// The windows have rounded corners that fade out, and are opaque inside.
// The destination field is copied onto the background without blending, so
// any transparency in it would punch a hole into the window: it is opaque.

TEST_F(Artwork, WindowCornersFadeAndCopiedFieldIsOpaque) {
    // x and y count from the right or bottom edge when negative.
    struct Point {
        const char* name;
        int x, y;
        bool translucent;
    };
    const Point points[] = {
        {"setup_back.png", 0, 0, true},   {"setup_back.png", -1, 0, true},
        {"setup_back.png", 0, -1, true},  {"setup_back.png", -1, -1, true},
        {"setup_back.png", 372, 272, false},
        {"popup\\popup_01.png", 0, 0, true}, {"popup\\popup_01.png", -1, -1, true},
        {"popup\\popup_01.png", 200, 100, false},
        {"progress_bar\\progress_bg01.png", 0, 0, true}, {"progress_bar\\progress_bg01.png", -1, -1, true},
        {"progress_bar\\progress_bg01.png", 176, 10, false},
        {"progress_bar\\bar_left.png", 0, 0, true},   {"progress_bar\\bar_left.png", -1, 9, false},
        {"progress_bar\\bar_right.png", -1, -1, true}, {"progress_bar\\bar_right.png", 0, 9, false},
    };
    for (const Point& pt : points) {
        const Picture& p = Get(pt.name);
        const int x = pt.x < 0 ? p.width + pt.x : pt.x;
        const int y = pt.y < 0 ? p.height + pt.y : pt.y;
        SCOPED_TRACE(std::string(pt.name) + " at " + std::to_string(x) + ", " + std::to_string(y));
        if (pt.translucent) {
            EXPECT_LT(p.Alpha(x, y), 255);
        } else {
            EXPECT_EQ(255, p.Alpha(x, y));
        }
    }
    const Picture& field = Get("progress_bar\\PG_bar02.png");
    int transparent = 0;
    for (Gdiplus::ARGB pixel : field.pixels) transparent += (pixel >> 24) != 255;
    EXPECT_EQ(0, transparent);
}

// The icon the uninstall entry names in the cache folder ships beside
// Setup.exe, with the sizes the list of installed programs and the shell
// ask for; Setup.exe carries the same picture as its own icon.
TEST(SetupIconTest, ShipsBesideSetupAndInsideIt) {
    const std::wstring icon = testsupport::Widen(testsupport::ProgramFolder() + "Setup.ico");
    for (int size : {16, 32, 48}) {
        SCOPED_TRACE(size);
        HICON loaded = static_cast<HICON>(LoadImageW(nullptr, icon.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE));
        ASSERT_NE(nullptr, loaded);
        ICONINFO info = {};
        ASSERT_TRUE(GetIconInfo(loaded, &info));
        BITMAP colour = {};
        GetObjectW(info.hbmColor, sizeof(colour), &colour);
        EXPECT_EQ(size, colour.bmWidth);
        EXPECT_EQ(32, colour.bmBitsPixel);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(loaded);
    }
    const std::wstring setup = testsupport::Widen(testsupport::ProgramFolder() + "Setup.exe");
    HMODULE module = LoadLibraryExW(setup.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, module);
    EXPECT_NE(nullptr, FindResourceW(module, MAKEINTRESOURCEW(1), reinterpret_cast<LPCWSTR>(RT_GROUP_ICON)));
    // The same bytes: the resource's 48-pixel image is the file's first one.
    HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(1), reinterpret_cast<LPCWSTR>(RT_GROUP_ICON));
    if (group) {
        const auto* directory = static_cast<const BYTE*>(LockResource(LoadResource(module, group)));
        const int id = LookupIconIdFromDirectoryEx(const_cast<BYTE*>(directory), TRUE, 48, 48, LR_DEFAULTCOLOR);
        HRSRC image = FindResourceW(module, MAKEINTRESOURCEW(id), reinterpret_cast<LPCWSTR>(RT_ICON));
        ASSERT_NE(nullptr, image);
        const std::string file = testsupport::ReadFileBytes(testsupport::ProgramFolder() + "Setup.ico");
        const DWORD size = SizeofResource(module, image);
        const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, image)));
        ASSERT_GT(file.size(), 6u + 16u);
        DWORD offset = 0;
        std::memcpy(&offset, file.data() + 6 + 12, 4);
        ASSERT_LE(offset + size, file.size());
        EXPECT_EQ(file.substr(offset, size), std::string(bytes, size));
    }
    FreeLibrary(module);
}

}  // namespace
