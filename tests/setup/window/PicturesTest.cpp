// The main window's pictures: where they land, which state shows which, the
// status line on the window, and pictures that do not fit the controls.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "gui/controls/VqButton.h"
#include "gui/controls/VqButtonAppearance.h"
#include "gui/controls/VqLabel.h"
#include "../../gui/graphics/PngFixture.h"
#include "platform/vcl/BitmapProbe.h"
#include "setup/engine/SetupHelper.h"
#include "setup/window/ImageFiles.h"
#include "setup/window/Main.h"
#include "setup/window/ProgressBar.h"
#include "setup/window/Runs.h"
#include "system/IniAccess.h"

namespace {

using probe::Bgra;
using windowtest::App;

std::unique_ptr<TBitmap> Load(const std::wstring& name) {
    auto bitmap = std::make_unique<TBitmap>();
    LoadPng((GetImageResourceDir() + name).c_str(), bitmap.get());
    return bitmap;
}

bool SameColour(const Bgra& a, const Bgra& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// The whole window rendered off-screen.
std::unique_ptr<TBitmap> Render(TMainForm* form) {
    auto surface = probe::MakeBitmap(form->Width(), form->Height(), pf32bit);
    form->PaintTo(surface->Canvas()->Handle(), 0, 0);
    GdiFlush();
    return surface;
}

// ---- the progress track's piece is copied onto the background at
// (338, 419), pixel for pixel; around it the background is the picture's.
TEST(BackgroundTest, TheTrackPieceLiesAtItsPlaceAsAPlainCopy) {
    windowtest::Suite suite({{"a", "Alpha", "1.0", "", "5"}});
    windowtest::MainWindow window;
    TBitmap* background = window->BackgroundImage->Picture()->Bitmap();
    auto picture = Load(L"setup_back.png");
    auto piece = Load(L"progress_bar\\PG_bar02.png");
    ASSERT_GT(piece->Width(), 0);
    ASSERT_EQ(picture->Width(), background->Width());
    const int left = 338;
    const int top = 419;
    ASSERT_LE(left + piece->Width() + 1, background->Width());
    ASSERT_LE(top + piece->Height() + 1, background->Height());
    // The piece differs from the picture along its edges, so a piece one
    // pixel off shows.
    int edgesDiffering = 0;
    for (int y = 0; y < piece->Height(); ++y) {
        for (int x = 0; x < piece->Width(); ++x) {
            const Bgra want = probe::Get(*piece, x, y);
            ASSERT_TRUE(SameColour(want, probe::Get(*background, left + x, top + y))) << x << "," << y;
            const bool edge = x == 0 || y == 0 || x == piece->Width() - 1 || y == piece->Height() - 1;
            if (edge && !SameColour(want, probe::Get(*picture, left + x, top + y))) ++edgesDiffering;
        }
    }
    EXPECT_GT(edgesDiffering, 0);
    for (int y = top - 1; y <= top + piece->Height(); ++y) {
        for (const int x : {left - 1, left + piece->Width()}) {
            EXPECT_TRUE(SameColour(probe::Get(*picture, x, y), probe::Get(*background, x, y))) << x << "," << y;
        }
    }
    for (int x = left; x < left + piece->Width(); ++x) {
        for (const int y : {top - 1, top + piece->Height()}) {
            EXPECT_TRUE(SameColour(probe::Get(*picture, x, y), probe::Get(*background, x, y))) << x << "," << y;
        }
    }
}

// ---- each button holds its four pictures in their own states: normal,
// pressed, hovered, disabled (the x buttons' disabled one is the normal).
TEST(ButtonPicturesTest, EachStateHoldsItsOwnPicture) {
    windowtest::Suite suite({{"a", "Alpha", "1.0", "", "5"}});
    windowtest::MainWindow window;
    TMainForm* form = window.get();
    const struct {
        const char* name;
        VqButton* button;
        const wchar_t* files[4];
    } buttons[] = {
        {"close", form->CloseButton, {L"x\\x_n.png", L"x\\x_d.png", L"x\\x_o.png", L"x\\x_n.png"}},
        {"minimize", form->MinimizeButton, {L"x\\small_n.png", L"x\\small_d.png", L"x\\small_o.png", L"x\\small_n.png"}},
        {"clear all", form->ClearAllButton, {L"button\\n.png", L"button\\d.png", L"button\\o.png", L"button\\un.png"}},
        {"select all", form->SelectAllButton, {L"button\\n.png", L"button\\d.png", L"button\\o.png", L"button\\un.png"}},
        {"install", form->InstallButton, {L"button\\n.png", L"button\\d.png", L"button\\o.png", L"button\\un.png"}},
        {"leave", form->LeaveButton, {L"button\\n.png", L"button\\d.png", L"button\\o.png", L"button\\un.png"}},
        {"browse", form->BrowseButton,
         {L"browse_button\\n.png", L"browse_button\\d.png", L"browse_button\\o.png", L"browse_button\\un.png"}},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.name);
        VqButtonAppearance* appearance = b.button->Appearance();
        TBitmap* const states[4] = {appearance->Raised(), appearance->Sunken(), appearance->Hovered(),
                                    appearance->Disabled()};
        std::vector<BYTE> files[4];
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            auto expected = Load(b.files[i]);
            ASSERT_GT(expected->Width(), 0);
            EXPECT_EQ(expected->Width(), states[i]->Width());
            EXPECT_EQ(expected->Height(), states[i]->Height());
            files[i] = probe::Bytes(*expected);
            EXPECT_TRUE(files[i] == probe::Bytes(*states[i]));
        }
        // The pictures of the states differ, so a picture in another
        // state's place shows.
        EXPECT_FALSE(files[0] == files[1]);
        EXPECT_FALSE(files[1] == files[2]);
        EXPECT_FALSE(files[0] == files[2]);
    }
}

// ---- the status line: a run's status text reaches the window's pixels.
TEST(StatusLineTest, ARunsStatusTextChangesTheWindowsPixels) {
    windowtest::Suite suite({{"a", "Alpha", "1.0", "", "5"}});
    windowtest::MainWindow window;
    TMainForm* form = window.get();
    TLabel* status = form->StatusLabel;
    ASSERT_NE(nullptr, status);
    EXPECT_GT(status->Height(), 0);
    EXPECT_EQ(270, status->Width());
    auto before = Render(form);

    HelperFinishing finishing(*form->SetupHelper());
    ControlsRunView view(&form->AppListView, form->StatusLabel, form->PercentLabel, form->SetupProgressBar, nullptr,
                         nullptr);
    SetupRun run(view, *form->SetupManager(), finishing, RunMode{false, false, true});
    run.ShowPreparing();
    ASSERT_EQ(GetLangText(L"Preparing..."), status->Caption());
    auto after = Render(form);

    int changed = 0;
    for (int y = 0; y < form->Height(); ++y) {
        for (int x = 0; x < form->Width(); ++x) {
            if (probe::Get(*before, x, y) == probe::Get(*after, x, y)) continue;
            // Only the status line and the percent figure change.
            const bool inStatus = x >= status->Left() && x < status->Left() + status->Width() && y >= status->Top() &&
                                  y < status->Top() + status->Height();
            if (inStatus) ++changed;
        }
    }
    // More than a stray pixel: a line of text.
    EXPECT_GT(changed, 20);
}

// ---- pictures that load but do not fit the controls: the window is never
// smaller than its controls need (with a margin, the picture kept at the
// top left) and never placed off the screen.
const int kMargin = 10;

TEST(Probe, DISABLED_PictureThatDoesNotFit) {
    windowtest::MainWindow window;
    TMainForm* form = window.get();
    auto picture = Load(L"setup_back.png");
    ASSERT_GT(picture->Width(), 0);
    int right = 0;
    int bottom = 0;
    for (int i = 0; i < form->ControlCount(); ++i) {
        TControl* control = form->Controls(i);
        if (control == form->BackgroundImage || !control->Visible()) continue;
        EXPECT_GE(control->Left(), 0) << control->ClassName();
        EXPECT_GE(control->Top(), 0) << control->ClassName();
        right = std::max(right, control->Left() + control->Width());
        bottom = std::max(bottom, control->Top() + control->Height());
    }
    const bool fits = picture->Width() >= right && picture->Height() >= bottom;
    if (fits) {
        EXPECT_EQ(picture->Width(), form->ClientWidth());
        EXPECT_EQ(picture->Height(), form->ClientHeight());
    } else {
        EXPECT_GE(form->ClientWidth(), std::max(picture->Width(), right + kMargin));
        EXPECT_GE(form->ClientHeight(), std::max(picture->Height(), bottom + kMargin));
    }
    // The background covers the window, the picture at its top left.
    TBitmap* background = form->BackgroundImage->Picture()->Bitmap();
    EXPECT_EQ(form->ClientWidth(), background->Width());
    EXPECT_EQ(form->ClientHeight(), background->Height());
    EXPECT_TRUE(SameColour(probe::Get(*picture, 0, 0), probe::Get(*background, 0, 0)));
    // On the screen: centred when it fits, else at its edge.
    EXPECT_EQ(std::max(0, (Screen->Width() - form->Width()) / 2), form->Left());
    EXPECT_EQ(std::max(0, (Screen->Height() - form->Height()) / 2), form->Top());
    for (VqButton* button : {form->CloseButton, form->LeaveButton, form->InstallButton}) {
        EXPECT_GT(button->Width(), 0);
        EXPECT_LE(button->Left() + button->Width(), std::min(form->ClientWidth(), Screen->Width()));
        EXPECT_LE(button->Top() + button->Height(), std::min(form->ClientHeight(), Screen->Height()));
    }
}

// The shipped pictures next to this program, copied into folder, with some
// replaced by generated ones.
void StagePictures(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& replaced) {
    const char* const files[] = {
        "setup_back.png",          "popup\\popup_01.png",         "progress_bar\\PG_bar02.png",
        "progress_bar\\progress_bg01.png", "progress_bar\\bar_left.png", "progress_bar\\bar_medium.png",
        "progress_bar\\bar_right.png", "x\\x_n.png",             "x\\x_d.png",
        "x\\x_o.png",              "x\\small_n.png",              "x\\small_d.png",
        "x\\small_o.png",          "button\\n.png",               "button\\d.png",
        "button\\o.png",           "button\\un.png",              "browse_button\\n.png",
        "browse_button\\d.png",    "browse_button\\o.png",        "browse_button\\un.png",
    };
    const std::string from = testsupport::ProgramFolder() + "ImageResource\\";
    const std::string to = folder + "ImageResource\\";
    CreateDirectoryA(to.c_str(), nullptr);
    for (const char* sub : {"popup", "progress_bar", "x", "button", "browse_button"}) {
        CreateDirectoryA((to + sub).c_str(), nullptr);
    }
    for (const char* file : files) ASSERT_TRUE(testsupport::CopyFileTo(from + file, to + file)) << file;
    for (const auto& file : replaced) ASSERT_TRUE(testsupport::WriteFileBytes(to + file.first, file.second));
}

std::string PlainPng(int width, int height) {
    const pngfixture::Rgba colour{200, 40, 90, 255};
    return pngfixture::EncodeRgba(width, height,
                                  std::vector<pngfixture::Rgba>(static_cast<size_t>(width) * height, colour));
}

TEST(PictureFitTest, TheWindowHoldsItsControlsOnTheScreen) {
    windowtest::Suite suite({{"a", "Alpha", "1.0", "", "5"}});
    const struct {
        const char* name;
        int width;
        int height;
    } cases[] = {
        {"1 x 1", 1, 1},
        {"larger than the screen", Screen->Width() + 120, Screen->Height() + 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir folder;
        StagePictures(folder.path(), {{"setup_back.png", PlainPng(c.width, c.height)}});
        windowtest::RunProbe("DISABLED_PictureThatDoesNotFit", "-i", folder.path());
    }
}

}  // namespace
