// The skinned progress bar of the main window.
//   MyProgressBar         a track image with a three-slice fill bar over it
//   GetProgressImageDir   the folder of its images
//
// First cut: the images are loaded, the size follows the track and the track
// is drawn; the fill bar's compositing comes with the bar's own change.
#pragma once

#include <memory>

#include "gui/controls/VqScrollBar.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/VclString.h"

// GetImageResourceDir() followed by "progress_bar\".
UnicodeString GetProgressImageDir();

class MyProgressBar : public VqCustomProgressBar_Temp {
public:
    // Loads its images, then takes its height from the track (AutoSize).
    explicit MyProgressBar(TComponent* owner);
    ~MyProgressBar() override;
    const char* ClassName() const override { return "MyProgressBar"; }

    // The track's width minus 2.
    int GetTrackLength() override;
    int GetTrackOffset() override { return 1; }

protected:
    // Height of the track (10 without one); width at least 10.
    bool CanAutoSize(int& newWidth, int& newHeight) override;
    void Paint() override;

private:
    void LoadImages();

    std::unique_ptr<TBitmap> track_;
    std::unique_ptr<TBitmap> leftSlice_;
    std::unique_ptr<TBitmap> middleSlice_;
    std::unique_ptr<TBitmap> rightSlice_;
};
