#include <gtest/gtest.h>


#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../gui/graphics/PngFixture.h"
#include "GdiplusSession.h"
#include "platform/vcl/BitmapProbe.h"
#include "platform/vcl/Graphics.h"
#include "setup/window/ImageFiles.h"
#include "setup/window/ProgressBar.h"
#include "support/TestSupport.h"

namespace {

using pngfixture::Rgba;
using probe::Bgra;

// A bar whose images come from a test's folder; hidden, so that it paints
// off-screen.
class FixtureBar : public MyProgressBar {
public:
    explicit FixtureBar(const std::wstring& dir) : MyProgressBar(nullptr) {
        SetVisible(false);
        LoadImages(dir);
    }
};

// The pieces, small enough to reason about pixel by pixel, with opaque,
// half-transparent and fully transparent pixels. The bar's rows are the
// track's rows 1 to 3, so the track's half-transparent pixels in rows 0 and
// 4 and at its ends lie over the background only.
constexpr int kTrackWidth = 12;
constexpr int kTrackHeight = 5;
constexpr int kSliceHeight = 3;
constexpr int kEndWidth = 2;

std::vector<Rgba> TrackPixels() {
    std::vector<Rgba> pixels;
    for (int y = 0; y < kTrackHeight; ++y) {
        for (int x = 0; x < kTrackWidth; ++x) {
            const bool end = x == 0 || x == kTrackWidth - 1;
            if (y == 0 || y == kTrackHeight - 1) {
                pixels.push_back(end ? Rgba{0, 0, 0, 0} : Rgba{200, 100, 50, 128});
            } else {
                pixels.push_back(end ? Rgba{10, 250, 90, 128} : Rgba{40, 80, 120, 255});
            }
        }
    }
    return pixels;
}

// Rows top to bottom; each slice has one half-transparent or transparent pixel.
const std::vector<Rgba> kLeft = {{255, 0, 0, 255}, {255, 0, 0, 255},
                                 {255, 255, 0, 128}, {255, 0, 0, 255},
                                 {255, 0, 0, 255}, {255, 0, 0, 255}};
const std::vector<Rgba> kMiddle = {{0, 255, 0, 255}, {0, 255, 0, 255}, {0, 0, 0, 128}};
const std::vector<Rgba> kRight = {{0, 0, 255, 255}, {0, 0, 0, 0},
                                  {0, 0, 255, 255}, {0, 0, 255, 255},
                                  {0, 0, 255, 255}, {0, 0, 255, 255}};

// A colour that tells every background pixel from its neighbours.
Bgra BackgroundAt(int x, int y) { return Bgra{10 + 5 * x, 200 - 7 * y, 3 * x + 4 * y, 255}; }

// What a pixel should show, and whether the rules make it exact: opaque and
// transparent layers are copied or left exactly; a half-transparent one may
// be off by the rounding of the alpha conventions and the blend's truncation.
struct Expected {
    double b, g, r;
    bool exact;
};

// The loaded (premultiplied) pixel p over what lies under it.
Expected Over(const Bgra& p, const Expected& under) {
    const double rest = (255 - p.a) / 255.0;
    return Expected{p.b + under.b * rest, p.g + under.g * rest, p.r + under.r * rest,
                    under.exact && (p.a == 0 || p.a == 255)};
}

class ProgressBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gdiplus_.started());
        folder_ = testsupport::Widen(dir_.path());
        background_ = probe::MakeBitmap(24, 10, pf24bit);
        for (int y = 0; y < background_->Height(); ++y) {
            for (int x = 0; x < background_->Width(); ++x) {
                probe::Set(*background_, x, y, BackgroundAt(x, y));
            }
        }
    }

    void WritePieces(bool track, bool slices) {
        if (track) {
            Write("progress_bg01.png", kTrackWidth, kTrackHeight, TrackPixels());
        }
        if (slices) {
            Write("bar_left.png", kEndWidth, kSliceHeight, kLeft);
            Write("bar_medium.png", 1, kSliceHeight, kMiddle);
            Write("bar_right.png", kEndWidth, kSliceHeight, kRight);
        }
    }
    void Write(const std::string& name, int width, int height, const std::vector<Rgba>& pixels) {
        ASSERT_TRUE(testsupport::WriteFileBytes(dir_ / name, pngfixture::EncodeRgba(width, height, pixels)));
        pieces_[name] = std::make_unique<TBitmap>();
        LoadPng((folder_ + testsupport::Widen(name)).c_str(), pieces_[name].get());
    }
    Bgra Piece(const std::string& name, int x, int y) { return probe::Get(*pieces_[name], x, y); }

    // The bar placed at (7, 3) of the background, painted into a surface
    // that starts as a marker colour.
    std::unique_ptr<TBitmap> Paint(MyProgressBar& bar) {
        auto surface = probe::MakeBitmap(16, 8, pf32bit, kMarker);
        bar.PaintTo(surface->Canvas()->Handle(), 0, 0);
        GdiFlush();
        return surface;
    }

    // The rules: the track over the background (or the track's own colours
    // without one), then the bar of `fill` pixels (both ends at least) over
    // that, from x 1 and y 1.
    Expected Model(int x, int y, int fill, bool withBackground) {
        const Bgra track = Piece("progress_bg01.png", x, y);
        Expected under{0, 0, 0, true};
        if (withBackground) {
            const Bgra bg = BackgroundAt(kLeftPos + x, kTopPos + y);
            under = Over(track, Expected{double(bg.b), double(bg.g), double(bg.r), true});
        } else if (track.a != 0) {
            // No background: the track's straight colours, its alpha unused.
            const double scale = 255.0 / track.a;
            under = Expected{track.b * scale, track.g * scale, track.r * scale, track.a == 255};
        }
        if (fill == 0) {
            return under;
        }
        fill = std::max(fill, 2 * kEndWidth);
        const int i = x - 1;
        if (i < 0 || i >= fill || y < 1 || y > kSliceHeight) {
            return under;
        }
        const int row = y - 1;
        if (i < kEndWidth) {
            return Over(Piece("bar_left.png", i, row), under);
        }
        if (i >= fill - kEndWidth) {
            return Over(Piece("bar_right.png", i - (fill - kEndWidth), row), under);
        }
        return Over(Piece("bar_medium.png", 0, row), under);
    }

    void ExpectPainted(TBitmap& surface, int fill, bool withBackground) {
        for (int y = 0; y < kTrackHeight; ++y) {
            for (int x = 0; x < kTrackWidth; ++x) {
                const Expected want = Model(x, y, fill, withBackground);
                const Bgra got = probe::Get(surface, x, y);
                // Truncation takes up to one, the straightening of the
                // colours half a step either way.
                const double slack = want.exact ? 0.0 : 1.5;
                EXPECT_NEAR(want.b, got.b, slack) << "blue at " << x << ", " << y;
                EXPECT_NEAR(want.g, got.g, slack) << "green at " << x << ", " << y;
                EXPECT_NEAR(want.r, got.r, slack) << "red at " << x << ", " << y;
            }
        }
    }

    static constexpr int kLeftPos = 7;
    static constexpr int kTopPos = 3;
    const Bgra kMarker{1, 2, 3, 4};

    testsupport::TempDir dir_;
    testsupport::RecordingSeams seams_;
    std::wstring folder_;
    std::unique_ptr<TBitmap> background_;
    std::map<std::string, std::unique_ptr<TBitmap>> pieces_;

private:
    windowtest::GdiplusSession gdiplus_;
};

// The shipped images load without a message; the bar takes the track's
// height and keeps its width.
TEST_F(ProgressBarTest, ShippedImagesGiveTheTracksHeightAndLength) {
    MyProgressBar bar(nullptr);
    bar.SetVisible(false);
    bar.SetBounds(20, 509, 352, 3);
    EXPECT_TRUE(seams_.boxes.empty());
    TBitmap track;
    LoadPng((GetProgressImageDir() + L"progress_bg01.png").c_str(), &track);
    ASSERT_GT(track.Width(), 2);
    EXPECT_EQ(track.Height(), bar.Height());
    EXPECT_EQ(352, bar.Width());
    EXPECT_EQ(track.Width() - 2, bar.GetTrackLength());
    EXPECT_EQ(1, bar.GetTrackOffset());
    EXPECT_TRUE(bar.AutoSize());
    EXPECT_TRUE(bar.ControlStyle().Contains(csOpaque));
    EXPECT_EQ(GetImageResourceDir() + L"progress_bar\\", GetProgressImageDir());
}

// The height always follows the track; a width under 10 becomes 10.
TEST_F(ProgressBarTest, HeightFollowsTheTrackAndWidthIsAtLeastTen) {
    WritePieces(true, true);
    FixtureBar bar(folder_);
    struct Row {
        int width, height, wantWidth;
    };
    for (const Row row : {Row{30, 40, 30}, Row{5, 1, 10}, Row{0, 0, 10}, Row{10, 5, 10}}) {
        bar.SetBounds(0, 0, row.width, row.height);
        EXPECT_EQ(row.wantWidth, bar.Width()) << row.width;
        EXPECT_EQ(kTrackHeight, bar.Height()) << row.height;
    }
    EXPECT_EQ(kTrackWidth - 2, bar.GetTrackLength());
}

// Each position against the rules: the track composited over the window's
// background, the bar's left end, stretched middle and right end blended
// over it from (1, 1). A short bar shows both ends whole and no middle; at
// Max the bar ends one pixel before the track's right edge. Half-transparent
// pixels come out as the loaded (premultiplied) images mean them, not
// darkened twice.
TEST_F(ProgressBarTest, PaintsTrackAndBarByTheBlendingRules) {
    WritePieces(true, true);
    FixtureBar bar(folder_);
    bar.SetBounds(kLeftPos, kTopPos, kTrackWidth, 1);
    bar.SetInputBkgnd(background_.get());
    bar.SetMax(10);
    bar.SetMin(0);
    struct Row {
        int position, fill;
    };
    for (const Row row : {Row{0, 0}, Row{1, 1}, Row{3, 3}, Row{4, 4}, Row{7, 7}, Row{10, 10}}) {
        SCOPED_TRACE(row.position);
        bar.SetPosition(row.position == 0 ? 1 : 0);
        bar.SetPosition(row.position);
        ASSERT_EQ(row.fill, bar.GetPixelPosition());
        auto surface = Paint(bar);
        ExpectPainted(*surface, row.fill, true);
    }
    EXPECT_TRUE(seams_.boxes.empty());

    // The fault a straight blend of premultiplied pixels makes: the track's
    // half-transparent (200, 100, 50) pixel over the background shows about
    // half its colour, not a quarter.
    auto surface = Paint(bar);
    const Bgra bg = BackgroundAt(kLeftPos + 5, kTopPos);
    const Bgra got = probe::Get(*surface, 5, 0);
    EXPECT_NEAR(200 * 128 / 255.0 + bg.r * 127 / 255.0, got.r, 1.5);
    // At Max the right end's last column is x 10 (opaque blue in its second
    // row); x 11 is the track's end.
    const Bgra last = probe::Get(*surface, 10, 2);
    EXPECT_EQ((Bgra{255, 0, 0, last.a}), last);
}

// Without a background the track's own colours show and the bar is blended
// onto them; disabled, the bar draws as enabled.
TEST_F(ProgressBarTest, WithoutBackgroundAndWhenDisabled) {
    WritePieces(true, true);
    FixtureBar bar(folder_);
    bar.SetBounds(kLeftPos, kTopPos, kTrackWidth, 1);
    bar.SetMax(10);
    bar.SetPosition(7);
    auto surface = Paint(bar);
    ExpectPainted(*surface, 7, false);

    bar.SetInputBkgnd(background_.get());
    auto enabled = Paint(bar);
    bar.SetEnabled(false);
    auto disabled = Paint(bar);
    for (int y = 0; y < kTrackHeight; ++y) {
        for (int x = 0; x < kTrackWidth; ++x) {
            ASSERT_EQ(probe::Get(*enabled, x, y), probe::Get(*disabled, x, y)) << x << ", " << y;
        }
    }
}

// Only the track's area is painted: a wider control leaves the rest alone.
TEST_F(ProgressBarTest, WiderControlPaintsOnlyTheTrack) {
    WritePieces(true, true);
    FixtureBar bar(folder_);
    bar.SetBounds(kLeftPos, kTopPos, kTrackWidth + 3, 1);
    bar.SetInputBkgnd(background_.get());
    bar.SetMax(10);
    bar.SetPosition(0);
    bar.SetPosition(10);
    auto surface = Paint(bar);
    ExpectPainted(*surface, 10, true);
    for (int y = 0; y < kTrackHeight; ++y) {
        for (int x = kTrackWidth; x < kTrackWidth + 3; ++x) {
            EXPECT_EQ(kMarker, probe::Get(*surface, x, y)) << x << ", " << y;
        }
    }
}

// Missing images are reported one by one in the order of loading; without
// a track the bar has no height and paints nothing, without slices the
// track alone shows at any position.
TEST_F(ProgressBarTest, MissingImagesAreReportedAndDrawNothing) {
    {
        FixtureBar bar(folder_);
        ASSERT_EQ(4u, seams_.boxes.size());
        const char* names[] = {"progress_bg01.png", "bar_left.png", "bar_medium.png", "bar_right.png"};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ("Can not load " + dir_.path() + names[i], seams_.boxes[i].text);
            EXPECT_EQ("LoadPng", seams_.boxes[i].caption);
        }
        bar.SetBounds(kLeftPos, kTopPos, kTrackWidth, 5);
        EXPECT_EQ(0, bar.Height());
        bar.SetInputBkgnd(background_.get());
        auto surface = Paint(bar);
        EXPECT_EQ(kMarker, probe::Get(*surface, 0, 0));
        EXPECT_EQ(kMarker, probe::Get(*surface, 5, 2));
    }
    seams_.boxes.clear();
    WritePieces(true, false);
    FixtureBar bar(folder_);
    EXPECT_EQ(3u, seams_.boxes.size());
    bar.SetBounds(kLeftPos, kTopPos, kTrackWidth, 1);
    bar.SetInputBkgnd(background_.get());
    bar.SetMax(10);
    bar.SetPosition(0);
    bar.SetPosition(10);
    ASSERT_EQ(10, bar.GetPixelPosition());
    auto surface = Paint(bar);
    ExpectPainted(*surface, 0, true);
}

}  // namespace
