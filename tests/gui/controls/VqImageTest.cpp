/*
 * Checks how VqImage draws its Picture onto a black 40 x 30 hidden host, and how its alpha
 * settings trigger repaints. SetPicture builds a 2 x 2 bitmap in the given pixel format and
 * assigns it to the control's picture. Render repaints the whole host into screen_ with PaintTo,
 * so each test reads the pixels as shown on screen. CountingImage counts Invalidate calls to show
 * which setters request a repaint. Together the tests show when the picture is stretched over the
 * control and when it is blended at its own size, and they cover constant alpha, AutoSize, empty
 * input, PaintTo and PaintOnParent.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gui/controls/VqImage.h"
#include "KitTestSupport.h"

namespace {

using kittest::Pixel;
using kittest::PixelAt;

// Colour bytes of a pixel as 0xRRGGBB.
Pixel Rgb(Pixel pixel) { return pixel & 0xFFFFFF; }

// Within one per channel: the system's AlphaBlend may round differently.
bool Near(Pixel actual, Pixel expected) {
    // Compares only the three colour bytes, at shifts 0, 8 and 16, and ignores the top byte. For
    // example, 0x474849 is near 0x484848, while 0x464848 is not.
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(static_cast<int>((actual >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)) > 1) {
            return false;
        }
    }
    return true;
}

// Counts each Invalidate and then calls the base, so invalidation still happens. Tests reset
// repaints just before the call they want to measure.
class CountingImage : public VqImage {
public:
    explicit CountingImage(TComponent* owner) : VqImage(owner) {}
    void Invalidate() override {
        ++repaints;
        VqImage::Invalidate();
    }
    int repaints = 0;
};

class VqImageTest : public testing::Test {
protected:
    // The host is black, so any host pixel the image does not draw reads 0x000000 after Render.
    VqImageTest() : host_(40, 30) {
        host_.SetColor(clBlack);
        image_ = new CountingImage(&host_);
        image_->SetParent(&host_);
        // The control covers x 4 to 11 and y 3 to 8 on the host.
        image_->SetBounds(4, 3, 8, 6);
    }

    // A picture of 2 x 2 pixels: top-left, top-right, bottom-left, bottom-right.
    void SetPicture(TPixelFormat format, Pixel tl, Pixel tr, Pixel bl, Pixel br) {
        TBitmap bitmap;
        // The bitmap starts filled with 0. The format decides whether the top byte given to
        // SetPixelAt survives: a 32-bit bitmap keeps it as alpha, a 24-bit one has no room for it.
        kittest::Prepare(bitmap, format, 2, 2, 0);
        kittest::SetPixelAt(bitmap, 0, 0, tl);
        kittest::SetPixelAt(bitmap, 1, 0, tr);
        kittest::SetPixelAt(bitmap, 0, 1, bl);
        kittest::SetPixelAt(bitmap, 1, 1, br);
        image_->Picture()->Assign(&bitmap);
    }

    // The host with its image, rendered as on the screen.
    TBitmap& Render() {
        // screen_ is refilled on every call, so pixels from a previous case cannot survive. The
        // returned reference points at the fixture's member and is overwritten by the next Render.
        kittest::Prepare(screen_, pf32bit, 40, 30, 0);
        host_.PaintTo(screen_.Canvas()->Handle(), 0, 0);
        return screen_;
    }

    kittest::HiddenHost host_;
    CountingImage* image_;
    TBitmap screen_;
};

TEST_F(VqImageTest, APictureWithoutAlphaIsStretchedWhateverTheAlphaSettings) {
    struct Case {
        TPixelFormat format;
        bool alphaChannel, alphaBlend;
        VqAlphaFormat alphaFormat;
    };
    // Three cases use 24-bit pictures with varied alpha settings. The fourth is a 32-bit picture
    // with AlphaChannel off. All four must be stretched the same way.
    const Case cases[] = {
        {pf24bit, true, true, vafPremultiplied}, {pf24bit, true, false, vafDefined},
        {pf24bit, false, true, vafIgnored},      {pf32bit, false, true, vafPremultiplied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + " " + std::to_string(c.alphaChannel) + " " +
                     std::to_string(c.alphaBlend) + " " + std::to_string(c.alphaFormat));
        SetPicture(c.format, 0x00102030, 0x00405060, 0x00708090, 0x00A0B0C0);
        image_->SetAlphaChannel(c.alphaChannel);
        image_->SetAlphaBlend(c.alphaBlend);
        image_->SetAlphaFormat(c.alphaFormat);
        TBitmap& screen = Render();
        // Each picture pixel covers 4 x 3 pixels of the 8 x 6 control at (4, 3).
        EXPECT_EQ(0x102030u, Rgb(PixelAt(screen, 4, 3)));
        EXPECT_EQ(0x102030u, Rgb(PixelAt(screen, 7, 5)));
        EXPECT_EQ(0x405060u, Rgb(PixelAt(screen, 11, 3)));
        EXPECT_EQ(0x708090u, Rgb(PixelAt(screen, 4, 8)));
        EXPECT_EQ(0xA0B0C0u, Rgb(PixelAt(screen, 11, 8)));
        EXPECT_EQ(0x000000u, Rgb(PixelAt(screen, 12, 8)));
    }
}

// A 32-bit picture with alpha is not stretched. It covers only (4, 3) to (5, 4), and the control's
// other pixels show the black host. The software blend must match exactly; the system blend is
// allowed Near.
TEST_F(VqImageTest, APictureWithAlphaIsDrawnOnceAtItsSizeFromTheTopLeft) {
    struct Case {
        const char* name;
        bool alphaBlend;
        VqAlphaFormat alphaFormat;
        bool exact;  // our own software blend
    };
    // In this table, AlphaBlend with vafPremultiplied goes to the system blend, vafDefined goes to
    // the software blend, and AlphaBlend off goes to the software blend whatever the format.
    const Case cases[] = {
        {"system blend", true, vafPremultiplied, false},
        {"software blend", true, vafDefined, true},
        {"software blend without constant alpha", false, vafPremultiplied, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opaque pixels: straight and premultiplied colours are the same.
        SetPicture(pf32bit, 0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0);
        image_->SetAlphaBlend(c.alphaBlend);
        image_->SetAlphaFormat(c.alphaFormat);
        TBitmap& screen = Render();
        const struct {
            int x, y;
            Pixel rgb;
        } expects[] = {{4, 3, 0x102030}, {5, 3, 0x405060}, {4, 4, 0x708090}, {5, 4, 0xA0B0C0},
                       {6, 3, 0x000000}, {4, 5, 0x000000}, {11, 8, 0x000000}};
        for (const auto& e : expects) {
            SCOPED_TRACE(std::to_string(e.x) + "," + std::to_string(e.y));
            if (c.exact) {
                EXPECT_EQ(e.rgb, Rgb(PixelAt(screen, e.x, e.y)));
            } else {
                EXPECT_TRUE(Near(Rgb(PixelAt(screen, e.x, e.y)), e.rgb)) << std::hex << PixelAt(screen, e.x, e.y);
            }
        }
    }
}

TEST_F(VqImageTest, TheConstantAlphaWeighsThePictureOverTheBackground) {
    // Straight colours (200, 100, 50) fully opaque, over black, constant alpha 128.
    const Pixel straight = 0xFF3264C8;
    struct Case {
        const char* name;
        VqAlphaFormat alphaFormat;
        Pixel expected;
        bool exact;
    };
    const Case cases[] = {
        {"software: truncated", vafDefined, 0x193264, true},
        {"system", vafPremultiplied, 0x193264, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPicture(pf32bit, straight, straight, straight, straight);
        image_->SetAlphaFormat(c.alphaFormat);
        image_->SetAlphaValue(128);
        // (5, 4) lies inside the 2 x 2 picture drawn from (4, 3).
        const Pixel actual = Rgb(PixelAt(Render(), 5, 4));
        if (c.exact) {
            EXPECT_EQ(c.expected, actual);  // 200 -> 100, 100 -> 50, 50 -> 25
        } else {
            EXPECT_TRUE(Near(actual, c.expected)) << std::hex << actual;
        }
    }
}

// The constant alpha is stored at once but takes effect, and causes a repaint, only while
// AlphaBlend is set. Turning AlphaBlend on afterwards repaints once and applies the stored 128.
TEST_F(VqImageTest, AlphaValueRepaintsOnlyWhileAlphaBlendIsSet) {
    const Pixel straight = 0xFF3264C8;
    SetPicture(pf32bit, straight, straight, straight, straight);
    image_->SetAlphaFormat(vafDefined);
    image_->SetAlphaBlend(false);
    // Resets the counter after the setup calls, so only the SetAlphaValue call below is counted.
    image_->repaints = 0;

    image_->SetAlphaValue(128);
    EXPECT_EQ(0, image_->repaints);
    EXPECT_EQ(128, image_->AlphaValue());
    // Render paints through PaintTo directly, so it shows the current state whether or not an
    // invalidation was requested.
    EXPECT_EQ(0x3264C8u, Rgb(PixelAt(Render(), 5, 4)));  // still drawn at 255

    image_->SetAlphaBlend(true);
    EXPECT_EQ(1, image_->repaints);
    EXPECT_EQ(0x193264u, Rgb(PixelAt(Render(), 5, 4)));

    struct Step {
        const char* name;
        void (*change)(VqImage&);
        int repaints;
    };
    // The steps run in order on the state left by the step before. "same alpha value" relies on
    // the 128 set above, and "same AlphaChannel" relies on AlphaChannel being on at this point.
    // Changing AlphaFormat requests no repaint.
    const Step steps[] = {
        {"same alpha value", [](VqImage& i) { i.SetAlphaValue(128); }, 0},
        {"new alpha value", [](VqImage& i) { i.SetAlphaValue(7); }, 1},
        {"same AlphaChannel", [](VqImage& i) { i.SetAlphaChannel(true); }, 0},
        {"new AlphaChannel", [](VqImage& i) { i.SetAlphaChannel(false); }, 1},
        {"same AlphaBlend", [](VqImage& i) { i.SetAlphaBlend(true); }, 0},
        {"AlphaFormat", [](VqImage& i) { i.SetAlphaFormat(vafIgnored); }, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        image_->repaints = 0;
        step.change(*image_);
        EXPECT_EQ(step.repaints, image_->repaints);
    }
}

// With AutoSize on, assigning a picture resizes the control to the picture's size. Assigning an
// empty picture empties the control's picture but keeps the last size.
TEST_F(VqImageTest, WithAutoSizeAPictureSizesTheControlAndAnEmptyOneKeepsTheSize) {
    image_->SetAutoSize(true);
    TPicture picture;
    kittest::Prepare(*picture.Bitmap(), pf32bit, 5, 7, 0);
    image_->SetPicture(&picture);
    // TRect takes left, top, right, bottom: 4 + 5 = 9 and 3 + 7 = 10.
    EXPECT_EQ((TRect(4, 3, 9, 10)), image_->BoundsRect());
    // The control's picture holds its own bitmap rather than the caller's.
    EXPECT_NE(picture.Bitmap(), image_->Picture()->Bitmap());  // a copy in its own picture

    TPicture empty;
    image_->SetPicture(&empty);
    EXPECT_EQ(0, image_->Picture()->Width());
    EXPECT_EQ((TRect(4, 3, 9, 10)), image_->BoundsRect());
}

// Each case must leave every host pixel black. One case is a white picture on a control 0 pixels
// wide; the other is an 8-wide control with an empty picture.
TEST_F(VqImageTest, AnEmptyControlOrPicturePaintsNothing) {
    for (bool emptyControl : {true, false}) {
        SCOPED_TRACE(emptyControl ? "control 0 wide" : "empty picture");
        if (emptyControl) {
            SetPicture(pf24bit, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF);
            image_->SetWidth(0);
        } else {
            // Assign(nullptr) empties the picture. The width goes back to 8 so that only the empty
            // picture can be why nothing is drawn.
            image_->Picture()->Assign(nullptr);
            image_->SetWidth(8);
        }
        TBitmap& screen = Render();
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                ASSERT_EQ(0u, Rgb(PixelAt(screen, x, y))) << x << "," << y;
            }
        }
    }
}

// PaintTo copies from the picture's top-left a region of the control's size, here 1 x 2, without
// stretching or blending, even though the alpha byte is 0x80. Target pixels outside that region
// keep all four bytes, and the target keeps its size.
TEST_F(VqImageTest, PaintToCopiesThePicturesRegionOfTheControlsSize) {
    SetPicture(pf32bit, 0x80102030, 0x80405060, 0x80708090, 0x80A0B0C0);
    image_->SetBounds(4, 3, 1, 2);  // the left column
    TBitmap target;
    kittest::Prepare(target, pf32bit, 3, 3, 0x11111111);
    image_->PaintTo(&target);
    EXPECT_EQ(3, target.Width());  // not resized
    EXPECT_EQ(0x102030u, Rgb(PixelAt(target, 0, 0)));
    EXPECT_EQ(0x708090u, Rgb(PixelAt(target, 0, 1)));
    EXPECT_EQ(0x11111111u, PixelAt(target, 1, 0));
    EXPECT_EQ(0x11111111u, PixelAt(target, 0, 2));
}

// PaintOnParent places the picture at the bounds (4, 3) shifted by the viewport origin (1, 1), so
// at (5, 4). It blends with constant alpha 255, ignoring AlphaValue 10, AlphaFormat and
// AlphaChannel. (7, 5) and (4, 3) lie just outside the 2 x 2 result.
TEST_F(VqImageTest, PaintOnParentBlendsAtItsPlaceWithFullConstantAlphaWhateverTheSettings) {
    // Premultiplied, half transparent: 0x40 over 0x10 gives 0x40 + 0x10 / 2.
    SetPicture(pf32bit, 0x80404040, 0x80404040, 0x80404040, 0x80404040);
    image_->SetAlphaValue(10);
    image_->SetAlphaFormat(vafIgnored);
    image_->SetAlphaChannel(false);
    TBitmap target;
    kittest::Prepare(target, pf32bit, 10, 10, 0xFF101010);
    SetViewportOrgEx(target.Canvas()->Handle(), 1, 1, nullptr);  // the caller's parent origin
    image_->PaintOnParent(&target, false);
    EXPECT_TRUE(Near(Rgb(PixelAt(target, 5, 4)), 0x484848)) << std::hex << PixelAt(target, 5, 4);
    EXPECT_TRUE(Near(Rgb(PixelAt(target, 6, 5)), 0x484848));
    EXPECT_EQ(0x101010u, Rgb(PixelAt(target, 7, 5)));  // the picture is only 2 x 2
    EXPECT_EQ(0x101010u, Rgb(PixelAt(target, 4, 3)));
}

}  // namespace
