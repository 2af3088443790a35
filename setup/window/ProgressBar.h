// The installer window's progress bar.
//   MyProgressBar        a track image with a fill bar over it (left end,
//                        stretched middle, right end) that grows from the
//                        left, composited over the parent's background
//   GetProgressImageDir  the folder of its images
#pragma once

#include <memory>

#include "gui/controls/VqScrollBar.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/VclString.h"

// GetImageResourceDir() followed by "progress_bar\".
UnicodeString GetProgressImageDir();

class MyProgressBar : public VqCustomProgressBar_Temp {
public:
    // Loads the images (a missing one is reported and stays empty), then
    // takes the track image's height.
    explicit MyProgressBar(TComponent* owner);
    ~MyProgressBar() override;
    const char* ClassName() const override { return "MyProgressBar"; }

    // The track's width less its one-pixel rim on either side.
    int GetTrackLength() override;
    // Where the fill bar begins inside the track.
    int GetTrackOffset() override { return 1; }

protected:
    // The height follows the track image (10 without one); the width stays
    // what the caller set, at least 10.
    bool CanAutoSize(int& newWidth, int& newHeight) override;
    // Track over the background, then the bar; only the track's area.
    void Paint() override;

    // The four images from dir; the constructor passes GetProgressImageDir().
    void LoadImages(const UnicodeString& dir);

private:
    void LoadImages();
    // Makes work (a copy of the track) the track composited over the
    // parent's background: opaque, pf24bit. Without a background it stays.
    void DrawParentBackground(TBitmap* work);
    // Blends the bar of fill pixels (at least both ends) onto work.
    void DrawBar(TBitmap* work, int fill);

    std::unique_ptr<TBitmap> track_;
    std::unique_ptr<TBitmap> left_;
    std::unique_ptr<TBitmap> middle_;
    std::unique_ptr<TBitmap> right_;
    // Paint's work bitmaps: the track, the background under it, the bar.
    TBitmap work_;
    TBitmap background_;
    TBitmap bar_;
};
