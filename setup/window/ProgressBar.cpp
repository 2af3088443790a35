#include "setup/window/ProgressBar.h"

#include "setup/window/Common.h"

UnicodeString GetProgressImageDir() { return GetImageResourceDir() + L"progress_bar\\"; }

MyProgressBar::MyProgressBar(TComponent* owner) : VqCustomProgressBar_Temp(owner) {
    TControlStyle style = ControlStyle();
    style << csOpaque;
    SetControlStyle(style);
    LoadImages();
    SetAutoSize(true);
}

MyProgressBar::~MyProgressBar() = default;

void MyProgressBar::LoadImages() {
    const UnicodeString dir = GetProgressImageDir();
    const struct {
        std::unique_ptr<TBitmap>* slot;
        const wchar_t* file;
    } images[] = {{&track_, L"progress_bg01.png"},
                  {&leftSlice_, L"bar_left.png"},
                  {&middleSlice_, L"bar_medium.png"},
                  {&rightSlice_, L"bar_right.png"}};
    for (const auto& image : images) {
        auto bitmap = std::make_unique<TBitmap>();
        LoadPng((dir + image.file).c_str(), bitmap.get());
        *image.slot = std::move(bitmap);
    }
}

int MyProgressBar::GetTrackLength() { return (track_ ? track_->Width() : 0) - 2; }

bool MyProgressBar::CanAutoSize(int& newWidth, int& newHeight) {
    newHeight = track_ ? track_->Height() : 10;
    if (newWidth < 10) newWidth = 10;
    return true;
}

void MyProgressBar::Paint() {
    if (Width() == 0 || Height() == 0 || !track_) return;
    Canvas()->Draw(0, 0, track_.get());
}
