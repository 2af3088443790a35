#include "setup/window/ProgressBar.h"

#include <algorithm>

#include "gui/graphics/image.h"
#include "setup/window/ImageFiles.h"

namespace {

// LoadPng hands back colours premultiplied by their alpha, but the bar's
// pieces go through the software blend, which takes straight colours:
// blended as loaded, a half-transparent pixel would be darkened twice.
// Turns the colours back into straight ones (rounded; fully transparent
// pixels stay black).
void StraightenAlpha(TBitmap* bitmap) {
    if (bitmap->PixelFormat() != pf32bit) {
        return;
    }
    for (int y = 0; y < bitmap->Height(); ++y) {
        BYTE* pixel = static_cast<BYTE*>(bitmap->ScanLine(y));
        for (int x = 0; x < bitmap->Width(); ++x, pixel += 4) {
            const int alpha = pixel[3];
            if (alpha == 0 || alpha == 255) {
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                pixel[c] = static_cast<BYTE>(std::min(255, (pixel[c] * 255 + alpha / 2) / alpha));
            }
        }
    }
}

std::unique_ptr<TBitmap> LoadPiece(const UnicodeString& path) {
    auto bitmap = std::make_unique<TBitmap>();
    LoadPng(path.c_str(), bitmap.get());
    StraightenAlpha(bitmap.get());
    return bitmap;
}

}  // namespace

UnicodeString GetProgressImageDir() { return GetImageResourceDir() + L"progress_bar\\"; }

MyProgressBar::MyProgressBar(TComponent* owner) : VqCustomProgressBar_Temp(owner) {
    TControlStyle style = ControlStyle();
    style << csOpaque;
    SetControlStyle(style);
    LoadImages();
    SetAutoSize(true);
}

MyProgressBar::~MyProgressBar() = default;

void MyProgressBar::LoadImages() { LoadImages(GetProgressImageDir()); }

void MyProgressBar::LoadImages(const UnicodeString& dir) {
    track_ = LoadPiece(dir + L"progress_bg01.png");
    left_ = LoadPiece(dir + L"bar_left.png");
    middle_ = LoadPiece(dir + L"bar_medium.png");
    right_ = LoadPiece(dir + L"bar_right.png");
    // With AutoSize the height follows the new track.
    SetBounds(Left(), Top(), Width(), Height());
}

bool MyProgressBar::CanAutoSize(int& newWidth, int& newHeight) {
    newHeight = track_ ? track_->Height() : 10;
    if (newWidth < 10) {
        newWidth = 10;
    }
    return true;
}

int MyProgressBar::GetTrackLength() { return track_ ? track_->Width() - 2 : 0; }

void MyProgressBar::Paint() {
    if (Width() == 0 || Height() == 0 || !track_) {
        return;
    }
    // The work bitmaps are kept between paints (made anew they cost a DC and
    // its objects each time); each starts as a new one would.
    work_.Assign(track_.get());
    DrawParentBackground(&work_);
    DrawBar(&work_, GetPixelPosition());
    Canvas()->Draw(0, 0, &work_);
}

void MyProgressBar::DrawParentBackground(TBitmap* work) {
    TBitmap* background = InputBkgnd();
    if (work->PixelFormat() != pf32bit || background == nullptr) {
        return;
    }
    TBitmap& bg = background_;
    PrepareKeptBitmap(&bg, pfDevice, work->Width(), work->Height());
    const TRect area(0, 0, work->Width(), work->Height());
    const TPoint from(Left(), Top());
    CopyBitmapToBitmap(&bg, &area, background, &from);
    BlendBitmap(&bg, work, 255);
    work->Assign(&bg);
}

void MyProgressBar::DrawBar(TBitmap* work, int fill) {
    if (fill <= 0) {
        return;
    }
    const int leftWidth = left_->Width();
    const int rightWidth = right_->Width();
    const int height = left_->Height();
    // The smallest bar shows both ends whole.
    fill = std::max(fill, leftWidth + rightWidth);
    if (height == 0) {
        return;
    }
    TBitmap& bar = bar_;
    PrepareKeptBitmap(&bar, pf32bit, fill, height);
    const TPoint origin(0, 0);
    const TRect leftArea(0, 0, leftWidth, height);
    CopyBitmapToBitmap(&bar, &leftArea, left_.get(), &origin);
    bar.Canvas()->StretchDraw(TRect(leftWidth, 0, fill - rightWidth, height), middle_.get());
    const TRect rightArea(fill - rightWidth, 0, fill, height);
    CopyBitmapToBitmap(&bar, &rightArea, right_.get(), &origin);
    const int x = GetTrackOffset();
    const TRect target(x, 1, x + fill, 1 + height);
    BlendBitmapClipped(work, &target, &bar, &origin, 255);
}
