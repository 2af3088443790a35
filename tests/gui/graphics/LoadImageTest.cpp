/*
 * Exercises LoadImageFile on PNG files written by the PNG fixture into a temporary folder, with
 * GDI+ started and shut down around each test. A readable PNG must yield a 32-bit bitmap of the
 * image's size, premultiplied and top row first; a missing or unreadable file must show one
 * message box, seen through RecordingSeams, and leave the bitmap as it was. TakeConvertedImage is
 * also driven directly with a failing status or a null handle.
 */
#include <gtest/gtest.h>

#include <objidl.h>
#include <gdiplus.h>

#include "PngFixture.h"
#include "gui/graphics/image.h"
#include "platform/vcl/BitmapProbe.h"
#include "support/TestSupport.h"

namespace {

using probe::Bgra;

// GDI+ is started by the program before any image is loaded.
class LoadImageFileTest : public ::testing::Test {
protected:
    // GDI+ version 1; the token written here is what TearDown hands back to GdiplusShutdown.
    void SetUp() override {
        Gdiplus::GdiplusStartupInput input{};
        input.GdiplusVersion = 1;
        ASSERT_EQ(Gdiplus::Ok, Gdiplus::GdiplusStartup(&token_, &input, nullptr));
    }
    void TearDown() override { Gdiplus::GdiplusShutdown(token_); }

    // Returns the path widened because LoadImageFile takes a wide string; a failed write fails the
    // test but still returns the path.
    std::wstring WritePng(const std::string& name, int width, int height,
                          const std::vector<pngfixture::Rgba>& pixels) {
        const std::string path = dir_ / name;
        EXPECT_TRUE(testsupport::WriteFileBytes(path, pngfixture::EncodeRgba(width, height, pixels)));
        return testsupport::Widen(path);
    }

    // A 2 x 1 bitmap that must survive a failed load unchanged.
    static std::unique_ptr<TBitmap> Sentinel() {
        return probe::MakeBitmap(2, 1, pf24bit, Bgra{1, 2, 3, 0});
    }
    // Checks size, format and pixel (1, 0), the fields a failed load would overwrite.
    static void ExpectSentinel(TBitmap& bitmap) {
        EXPECT_EQ(2, bitmap.Width());
        EXPECT_EQ(1, bitmap.Height());
        EXPECT_EQ(pf24bit, bitmap.PixelFormat());
        EXPECT_EQ((Bgra{1, 2, 3, 0}), probe::Get(bitmap, 1, 0));
    }

    // Protected so the tests can build paths of their own in the same folder.
    testsupport::TempDir dir_;

private:
    ULONG_PTR token_ = 0;
};

// Pixel (0, 0) is PNG red 0, green 100, blue 200, alpha 128; premultiplied that gives blue 200 *
// 128 / 255 ≈ 100 and green 100 * 128 / 255 ≈ 50, each within one.
TEST_F(LoadImageFileTest, PngBecomesAPremultipliedThirtyTwoBitBitmapOfItsSize) {
    const std::wstring path = WritePng("image.png", 3, 2,
                                       {{0, 100, 200, 128}, {255, 0, 0, 255}, {0, 0, 0, 0},
                                        {10, 20, 30, 255}, {255, 255, 255, 255}, {1, 2, 3, 255}});
    // Records message boxes shown while it lives; staying empty means the load raised no box.
    testsupport::RecordingSeams seams;
    auto bitmap = Sentinel();
    LoadImageFile(path.c_str(), bitmap.get());
    EXPECT_TRUE(seams.boxes.empty());
    EXPECT_EQ(pf32bit, bitmap->PixelFormat());
    ASSERT_EQ(3, bitmap->Width());
    ASSERT_EQ(2, bitmap->Height());
    const Bgra half = probe::Get(*bitmap, 0, 0);  // red 0, green 100, blue 200, alpha 128
    EXPECT_NEAR(100, half.b, 1);
    EXPECT_NEAR(50, half.g, 1);
    EXPECT_EQ(0, half.r);
    EXPECT_EQ(128, half.a);
    // PNG red 255 lands in the last colour byte, because the bitmap stores blue, green, red.
    EXPECT_EQ((Bgra{0, 0, 255, 255}), probe::Get(*bitmap, 1, 0));
    EXPECT_EQ((Bgra{0, 0, 0, 0}), probe::Get(*bitmap, 2, 0));
    EXPECT_EQ((Bgra{30, 20, 10, 255}), probe::Get(*bitmap, 0, 1));  // row 0 is the image's top
    EXPECT_EQ((Bgra{3, 2, 1, 255}), probe::Get(*bitmap, 2, 1));
}

TEST_F(LoadImageFileTest, FileThatCannotBeReadShowsTheBoxAndLeavesTheBitmap) {
    const std::string garbage = dir_ / "garbage.png";
    ASSERT_TRUE(testsupport::WriteFileBytes(garbage, "not an image at all"));
    const std::string missing = dir_ / "missing.png";
    // A path that does not exist and a file that exists but is not an image both take the same
    // failure path.
    for (const std::string& path : {missing, garbage}) {
        testsupport::RecordingSeams seams;
        auto bitmap = Sentinel();
        LoadImageFile(testsupport::Widen(path).c_str(), bitmap.get());
        ASSERT_EQ(1u, seams.boxes.size()) << path;
        EXPECT_EQ("Can not load image " + path, seams.boxes[0].text);
        EXPECT_EQ("LoadImage", seams.boxes[0].caption);
        EXPECT_EQ(static_cast<UINT>(MB_OK), seams.boxes[0].type);
        ExpectSentinel(*bitmap);
    }
}

TEST_F(LoadImageFileTest, FailedConversionLeavesTheBitmapAndFreesAnyHandle) {
    auto bitmap = Sentinel();
    // Success status with a null handle still fails.
    EXPECT_FALSE(TakeConvertedImage(Gdiplus::Ok, nullptr, bitmap.get()));
    ExpectSentinel(*bitmap);

    HBITMAP stray = CreateBitmap(1, 1, 1, 32, nullptr);
    EXPECT_FALSE(TakeConvertedImage(Gdiplus::OutOfMemory, stray, bitmap.get()));
    // Zero means the stray handle no longer names a GDI object, so the failing call deleted it.
    EXPECT_EQ(0u, GetObjectType(stray));
    ExpectSentinel(*bitmap);
}

}  // namespace
