#include <gtest/gtest.h>

#include "platform/vcl/ExtCtrls.h"

namespace {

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
    picture.Bitmap()->Canvas()->FillRect(TRect(0, 0, 2, 2));
    EXPECT_GE(changes, 1);
}

TEST(TPicture, NullEmptiesAndAnotherKindOfSourceIsTheAssignmentError) {
    TPicture picture;
    MakeBitmap(*picture.Bitmap(), 4, 4, 0x42);
    TFont font;
    EXPECT_THROW(picture.Assign(&font), EAssignError);
    EXPECT_EQ(4, picture.Width());
    picture.Assign(nullptr);
    EXPECT_EQ(0, picture.Width());
    EXPECT_EQ(0, picture.Height());
}

}  // namespace
