/*
 * Checks the picture and image classes of the VCL layer through their public behaviour. A picture
 * copies a source picture's bitmap into the bitmap object it already owns, and it reports changes
 * through OnChange, including drawing done on that bitmap's canvas. A null source empties the
 * picture, while a font source throws EAssignError and leaves the picture as it was. An image with
 * AutoSize takes its picture's size, and its canvas draws straight into the picture's bitmap.
 * Painting a hidden host shows that bitmap at the image's position, with the host's white color
 * around it.
 */
#include <gtest/gtest.h>

#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"

namespace {

// The pixel format is set before the size so that ScanLine(0) addresses 32-bit rows. Byte 0 of row
// 0 is the blue channel of pixel (0,0), and it serves as a marker byte that a copy can be compared
// against.
void MakeBitmap(TBitmap& bitmap, int width, int height, BYTE blue) {
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(width, height);
    static_cast<BYTE*>(bitmap.ScanLine(0))[0] = blue;
}

TEST(TPicture, AssignCopiesIntoThePicturesOwnBitmapAndNotifies) {
    TBitmap source;
    MakeBitmap(source, 3, 2, 0x42);
    TPicture original;
    original.Assign(&source);

    TPicture picture;
    // The pointer is kept so the test can show that Assign fills this existing bitmap rather than
    // swapping in another object.
    TBitmap* own = picture.Bitmap();
    int changes = 0;
    picture.OnChange = [&](TObject* sender) {
        EXPECT_EQ(&picture, sender);
        ++changes;
    };
    picture.Assign(&original);
    EXPECT_EQ(own, picture.Bitmap());
    EXPECT_EQ(3, picture.Width());
    EXPECT_EQ(2, picture.Height());
    EXPECT_EQ(pf32bit, picture.Bitmap()->PixelFormat());
    EXPECT_EQ(0x42, static_cast<BYTE*>(picture.Bitmap()->ScanLine(0))[0]);
    // Only "at least one" is checked, because the number of notifications one Assign raises is not
    // fixed by the test.
    EXPECT_GE(changes, 1);

    // A copy, not a share.
    static_cast<BYTE*>(original.Bitmap()->ScanLine(0))[0] = 0x17;
    EXPECT_EQ(0x42, static_cast<BYTE*>(picture.Bitmap()->ScanLine(0))[0]);
}

TEST(TPicture, DrawingOnTheBitmapNotifiesThePicture) {
    TPicture picture;
    MakeBitmap(*picture.Bitmap(), 4, 4, 0);
    int changes = 0;
    picture.OnChange = [&](TObject*) { ++changes; };
    // Only the bitmap's canvas is touched here, yet the count must rise. The picture therefore
    // hears about changes made through its bitmap.
    picture.Bitmap()->Canvas()->FillRect(TRect(0, 0, 2, 2));
    EXPECT_GE(changes, 1);
}

TEST(TPicture, NullEmptiesAndAnotherKindOfSourceIsTheAssignmentError) {
    TPicture picture;
    MakeBitmap(*picture.Bitmap(), 4, 4, 0x42);
    TFont font;
    EXPECT_THROW(picture.Assign(&font), EAssignError);
    // The refused Assign left the 4 by 4 bitmap untouched.
    EXPECT_EQ(4, picture.Width());
    // A null source is no error: it empties the picture to 0 by 0.
    picture.Assign(nullptr);
    EXPECT_EQ(0, picture.Width());
    EXPECT_EQ(0, picture.Height());
}

}  // namespace

namespace {

// ---- TImage: the picture at its own size; its canvas draws into the picture

// A hidden host for painting off-screen.
class ImageHost : public TCustomControl {
public:
    ImageHost() : TCustomControl(nullptr) {
        SetVisible(false);
        SetBounds(0, 0, 30, 20);
        SetColor(clWhite);
    }
};

// A 32-bit row stores each pixel as blue, green, red and one more byte at offset 4*x. The bytes
// are reordered into a COLORREF so they compare directly with clRed, clBlue and clWhite.
COLORREF PixelOf(TBitmap& bitmap, int x, int y) {
    const BYTE* p = static_cast<const BYTE*>(bitmap.ScanLine(y)) + 4 * x;
    return RGB(p[2], p[1], p[0]);
}

TEST(TImage, AutoSizeTakesThePicturesSizeAndTheCanvasDrawsIntoThePicture) {
    ImageHost host;
    auto* image = new TImage(&host);
    image->SetParent(&host);
    // 105 is the width the image starts with. Turning AutoSize on with an empty picture must keep
    // it.
    EXPECT_EQ(105, image->Width());
    image->SetAutoSize(true);
    EXPECT_EQ(105, image->Width());  // no picture yet: the size stays
    TBitmap loaded;
    MakeBitmap(loaded, 12, 8, 0);
    loaded.Canvas()->Brush()->SetColor(clRed);
    loaded.Canvas()->FillRect(TRect(0, 0, 12, 8));
    image->Picture()->Bitmap()->Assign(&loaded);
    // With AutoSize on, assigning into the picture's bitmap resizes the image at once. The 12 by 8
    // bitmap gives bounds (0,0)-(12,8).
    EXPECT_EQ((TRect(0, 0, 12, 8)), image->BoundsRect());

    // Drawn through the image's canvas: the picture itself changes.
    TBitmap patch;
    MakeBitmap(patch, 2, 2, 0);
    patch.Canvas()->Brush()->SetColor(clBlue);
    patch.Canvas()->FillRect(TRect(0, 0, 2, 2));
    // The 2 by 2 patch at (4,3) covers picture pixels x 4..5, y 3..4. So (4,3) turns blue, while
    // (6,3), just right of it, keeps the red fill.
    image->Canvas()->Draw(4, 3, &patch);
    EXPECT_EQ(static_cast<COLORREF>(clBlue), PixelOf(*image->Picture()->Bitmap(), 4, 3));
    EXPECT_EQ(static_cast<COLORREF>(clRed), PixelOf(*image->Picture()->Bitmap(), 6, 3));

    // After the move, picture pixel (x,y) lands on host pixel (x+5,y), and the image spans x 5..16
    // and y 0..7. Thus (4,0), (17,7) and (5,8) lie outside and show the host's white. (9,3) is the
    // blue patch from picture (4,3), and (16,7) is the last red pixel.
    image->SetLeft(5);
    TBitmap surface;
    MakeBitmap(surface, 30, 20, 0);
    host.PaintTo(surface.Canvas()->Handle(), 0, 0);
    EXPECT_EQ(static_cast<COLORREF>(clWhite), PixelOf(surface, 4, 0));
    EXPECT_EQ(static_cast<COLORREF>(clRed), PixelOf(surface, 5, 0));
    EXPECT_EQ(static_cast<COLORREF>(clBlue), PixelOf(surface, 9, 3));
    EXPECT_EQ(static_cast<COLORREF>(clRed), PixelOf(surface, 16, 7));
    EXPECT_EQ(static_cast<COLORREF>(clWhite), PixelOf(surface, 17, 7));
    EXPECT_EQ(static_cast<COLORREF>(clWhite), PixelOf(surface, 5, 8));
}

}  // namespace
