#include <gtest/gtest.h>

#include <objidl.h>
#include <gdiplus.h>

#include <memory>
#include <string>
#include <vector>

#include "../../gui/graphics/PngFixture.h"
#include "platform/vcl/BitmapProbe.h"
#include "platform/vcl/Graphics.h"
#include "setup/window/ImageFiles.h"
#include "GdiplusSession.h"
#include "support/TestSupport.h"

namespace {

using probe::Bgra;

TEST(ImageResourceDirTest, IsTheFolderOfTheProgramFileWithImageResource) {
    EXPECT_EQ(testsupport::Widen(testsupport::ProgramFolder()) + L"ImageResource\\", GetImageResourceDir());
}

// GDI+ is started by the main window before any image is loaded.
class LoadPngTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gdiplus_.started()); }

    windowtest::GdiplusSession gdiplus_;
    testsupport::TempDir dir_;
    testsupport::RecordingSeams seams_;
};

// The colours come back premultiplied over opaque black, the alpha in the
// fourth byte, the image's top row first.
TEST_F(LoadPngTest, PngBecomesAThirtyTwoBitBitmapOfItsSize) {
    const std::string path = dir_ / "image.png";
    ASSERT_TRUE(testsupport::WriteFileBytes(
        path, pngfixture::EncodeRgba(2, 2, {{0, 100, 200, 128}, {255, 0, 0, 255}, {0, 0, 0, 0}, {10, 20, 30, 255}})));
    TBitmap bitmap;
    LoadPng(testsupport::Widen(path).c_str(), &bitmap);
    EXPECT_TRUE(seams_.boxes.empty());
    EXPECT_EQ(pf32bit, bitmap.PixelFormat());
    ASSERT_EQ(2, bitmap.Width());
    ASSERT_EQ(2, bitmap.Height());
    const Bgra half = probe::Get(bitmap, 0, 0);
    EXPECT_NEAR(100, half.b, 1);
    EXPECT_NEAR(50, half.g, 1);
    EXPECT_EQ(0, half.r);
    EXPECT_EQ(128, half.a);
    EXPECT_EQ((Bgra{0, 0, 255, 255}), probe::Get(bitmap, 1, 0));
    EXPECT_EQ((Bgra{0, 0, 0, 0}), probe::Get(bitmap, 0, 1));
    EXPECT_EQ((Bgra{30, 20, 10, 255}), probe::Get(bitmap, 1, 1));
}

// A file loaded again gives the very same pixels as its first load (the
// decoded picture is kept), a rewritten file gives its new picture, and a
// file that has gone gives the failure again.
TEST_F(LoadPngTest, LoadAgainGivesTheSamePixelsAndFollowsTheFile) {
    const std::string path = dir_ / "again.png";
    const std::wstring wide = testsupport::Widen(path);
    const std::vector<pngfixture::Rgba> first = {{0, 100, 200, 128}, {255, 0, 0, 255}, {0, 0, 0, 0}, {10, 20, 30, 255}};
    ASSERT_TRUE(testsupport::WriteFileBytes(path, pngfixture::EncodeRgba(2, 2, first)));
    TBitmap once;
    TBitmap twice;
    LoadPng(wide.c_str(), &once);
    LoadPng(wide.c_str(), &twice);
    ASSERT_EQ(pf32bit, twice.PixelFormat());
    ASSERT_EQ(2, twice.Width());
    ASSERT_EQ(2, twice.Height());
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) EXPECT_EQ(probe::Get(once, x, y), probe::Get(twice, x, y)) << x << "," << y;
    }

    ASSERT_TRUE(testsupport::WriteFileBytes(path, pngfixture::EncodeRgba(3, 1, {{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}})));
    TBitmap rewritten;
    LoadPng(wide.c_str(), &rewritten);
    ASSERT_EQ(3, rewritten.Width());
    EXPECT_EQ((Bgra{9, 8, 7, 255}), probe::Get(rewritten, 2, 0));

    ASSERT_TRUE(DeleteFileW(wide.c_str()));
    TBitmap gone;
    LoadPng(wide.c_str(), &gone);
    EXPECT_EQ(0, gone.Width());
    ASSERT_EQ(1u, seams_.boxes.size());
    EXPECT_EQ("LoadPng", seams_.boxes[0].caption);
}

// A rewrite that keeps the file's size and time shows only to a load that
// reads the file: a kept picture still gives the old pixels. Small pictures
// are kept, a large one (as the window's background) is not, and none is
// after ReleaseDecodedPictures.
TEST_F(LoadPngTest, SmallPicturesAreKeptUntilTheyAreLetGoLargeOnesNever) {
    struct Case {
        int width;
        int height;
        bool kept;
    };
    const Case cases[] = {{16, 16, true}, {120, 30, true}, {300, 300, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::string path = dir_ / ("kept" + std::to_string(c.width) + ".png");
        const std::wstring wide = testsupport::Widen(path);
        const size_t pixels = static_cast<size_t>(c.width) * static_cast<size_t>(c.height);
        ASSERT_TRUE(testsupport::WriteFileBytes(
            path, pngfixture::EncodeRgba(c.width, c.height, std::vector<pngfixture::Rgba>(pixels, {10, 20, 30, 255}))));
        TBitmap first;
        LoadPng(wide.c_str(), &first);
        ASSERT_EQ(c.width, first.Width());
        FILETIME written = {};
        {
            HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, file);
            GetFileTime(file, nullptr, nullptr, &written);
            CloseHandle(file);
        }
        // Stored (uncompressed) image data: the same size for other pixels.
        ASSERT_TRUE(testsupport::WriteFileBytes(
            path, pngfixture::EncodeRgba(c.width, c.height, std::vector<pngfixture::Rgba>(pixels, {200, 100, 50, 255}))));
        {
            HANDLE file = CreateFileW(wide.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                      nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, file);
            ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
            CloseHandle(file);
        }
        TBitmap again;
        LoadPng(wide.c_str(), &again);
        EXPECT_EQ(c.kept ? (Bgra{30, 20, 10, 255}) : (Bgra{50, 100, 200, 255}), probe::Get(again, 0, 0));
        ReleaseDecodedPictures();
        TBitmap released;
        LoadPng(wide.c_str(), &released);
        EXPECT_EQ((Bgra{50, 100, 200, 255}), probe::Get(released, 0, 0));
    }
    EXPECT_TRUE(seams_.boxes.empty());
}

// A file that gives no image empties the bitmap (whatever it held) and shows
// one box with the whole path, also a path longer than any fixed buffer.
TEST_F(LoadPngTest, FileWithoutAnImageEmptiesTheBitmapAndShowsTheWholePath) {
    const std::string garbage = dir_ / "garbage.png";
    ASSERT_TRUE(testsupport::WriteFileBytes(garbage, "not an image"));
    const std::string longPath = dir_ / (std::string(300, 'x') + "\\missing.png");
    const std::string cases[] = {dir_ / "missing.png", garbage, longPath};
    for (const std::string& path : cases) {
        SCOPED_TRACE(path.size());
        seams_.boxes.clear();
        auto bitmap = probe::MakeBitmap(3, 1, pf24bit, Bgra{1, 2, 3, 0});
        LoadPng(testsupport::Widen(path).c_str(), bitmap.get());
        EXPECT_EQ(0, bitmap->Width());
        EXPECT_EQ(0, bitmap->Height());
        ASSERT_EQ(1u, seams_.boxes.size());
        EXPECT_EQ("Can not load " + path, seams_.boxes[0].text);
        EXPECT_EQ("LoadPng", seams_.boxes[0].caption);
        EXPECT_EQ(static_cast<UINT>(MB_OK), seams_.boxes[0].type);
    }
}

}  // namespace
