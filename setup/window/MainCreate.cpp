// Building the skinned window: background, list columns, progress bar,
// buttons and labels.
#include <cwchar>
#include <string>

#include "gui/controls/VqButton.h"
#include "gui/controls/VqLabel.h"
#include "setup/engine/SetupManager.h"
#include "setup/engine/Suite.h"
#include "setup/window/ControlFactories.h"
#include "setup/window/ImageFiles.h"
#include "setup/window/Main.h"
#include "setup/window/PictureFit.h"
#include "setup/window/ProgressBar.h"
#include "system/Helper.h"
#include "system/IniAccess.h"

namespace {

// Builds the skinned main window in a fixed order: the background picture first, because the
// progress bar and every button take their background from its bitmap; then the list captions, the
// progress bar, the buttons from the kMainButtons table, and the labels, several of which are
// placed relative to a button or the bar made before them. Once every control has its bounds, the
// background is grown to cover them when it is missing or too small. The first UpdateSelection
// call then fills in the figures and button states.
const TColor kValueColor = static_cast<TColor>(0xDCFF3B);
const TColor kTextColor = static_cast<TColor>(0xDEDEDE);
// The fill of a window whose picture could not be loaded: dark, as the
// picture is, so that the light texts stay readable.
const COLORREF kPlainFill = 0x3A3430;
// The form's own size, the least a window without its picture gets.
const SIZE kResourceSize = {556, 538};

}  // namespace

// Each row names the form field it fills, its left and top, the image folder and its four image
// files, the size of its plain face, the caption key, the hint key, the key that replaces both in
// uninstall mode, and the click handler; a null caption key gives an empty caption.
const MainButton kMainButtons[7] = {
    {&TMainForm::CloseButton, 709, 4, L"x\\", {L"x_n.png", L"x_d.png", L"x_o.png", L"x_n.png"}, {32, 24}, nullptr,
     L"Close", nullptr, &TMainForm::CloseClick},
    {&TMainForm::MinimizeButton, 677, 4, L"x\\", {L"small_n.png", L"small_d.png", L"small_o.png", L"small_n.png"},
     {32, 24}, nullptr, L"Minimize", nullptr, &TMainForm::MinimizeClick},
    {&TMainForm::ClearAllButton, 42, 402, L"button\\", {L"n.png", L"d.png", L"o.png", L"un.png"}, {120, 30},
     L"Clear All", L"Clear All", nullptr, &TMainForm::ClearAllClick},
    {&TMainForm::SelectAllButton, 174, 402, L"button\\", {L"n.png", L"d.png", L"o.png", L"un.png"}, {120, 30},
     L"Select All", L"Select All", nullptr, &TMainForm::SelectAllClick},
    {&TMainForm::InstallButton, 473, 506, L"button\\", {L"n.png", L"d.png", L"o.png", L"un.png"}, {120, 30},
     L"Install", L"Install", L"Uninstall", &TMainForm::InstallClick},
    {&TMainForm::LeaveButton, 605, 506, L"button\\", {L"n.png", L"d.png", L"o.png", L"un.png"}, {120, 30}, L"Leave",
     L"Leave", nullptr, &TMainForm::LeaveClick},
    {&TMainForm::BrowseButton, 659, 414, L"browse_button\\", {L"n.png", L"d.png", L"o.png", L"un.png"}, {70, 30},
     nullptr, L"DestFolder", nullptr, &TMainForm::BrowseClick},
};

TBitmap* TMainForm::BackgroundBitmap() {
    return BackgroundImage != nullptr ? BackgroundImage->Picture()->Bitmap() : nullptr;
}

// The list gets its bounds before FitBackgroundToControls so that its extent counts;
// UpdateSelection returns early until DestPathLabel exists, so it must come after InitLabels.
void TMainForm::FormCreate(TObject*) {
    InitBackground();
    InitListColumns();
    InitProgressBar();
    InitButtons();
    InitLabels();
    if (AppListView != nullptr) AppListView->SetBounds(22, 92, 707, 306);
    FitBackgroundToControls();
    UpdateSelection();
    BringToFront();
}

void TMainForm::InitBackground() {
    const UnicodeString dir = GetImageResourceDir();
    TBitmap picture;
    picture.SetPixelFormat(pf32bit);
    LoadPng((dir + L"setup_back.png").c_str(), &picture);
    // A picture without pixels marks the background as not loaded; FitBackgroundToControls then
    // paints a plain fill instead.
    m_bBackgroundLoaded = picture.Width() > 0 && picture.Height() > 0;

    BackgroundImage = new TImage(this);
    BackgroundImage->SetParent(this);
    BackgroundImage->SetAutoSize(true);
    // The loaded picture is not used again: its pixels are taken, not copied.
    BackgroundImage->Picture()->Bitmap()->TakeImage(&picture);

    TBitmap bar;
    bar.SetPixelFormat(pf32bit);
    LoadPng((dir + L"progress_bar\\PG_bar02.png").c_str(), &bar);
    // A plain copy: it becomes part of the picture under the destination text.
    if (bar.Width() > 0 && bar.Height() > 0) BackgroundImage->Canvas()->Draw(338, 419, &bar);

    // The picture lies over the form's client area at 0,0, so the form's mouse handlers are
    // attached to it as well.
    BackgroundImage->OnMouseDown = TMouseEvent(this, &TMainForm::FormMouseDown);
    BackgroundImage->OnMouseMove = TMouseMoveEvent(this, &TMainForm::FormMouseMove);
    BackgroundImage->OnMouseUp = TMouseEvent(this, &TMainForm::FormMouseUp);
    BackgroundImage->SetTop(0);
    BackgroundImage->SetLeft(0);
    // Without a picture the form keeps its own size until FitBackgroundToControls grows it.
    if (m_bBackgroundLoaded) {
        SetWidth(BackgroundImage->Width());
        SetHeight(BackgroundImage->Height());
    }
    CentreOnScreen(this);
}

void TMainForm::InitListColumns() {
    if (AppListView == nullptr) return;
    TListColumns* columns = AppListView->Columns();
    // Bounded by both counts, so a list with fewer columns than suite::kListColumnCount is never
    // indexed past its end.
    for (int i = 0; i < suite::kListColumnCount && i < columns->Count(); ++i) {
        columns->Items(i)->SetCaption(GetLangText(suite::kListColumnCaptionKeys[i]));
    }
}

void TMainForm::InitProgressBar() {
    SetupProgressBar = CreateProgressBar(this, 20, 509, 352);
    // The bar draws over the background bitmap, which therefore must exist already.
    SetupProgressBar->SetInputBkgnd(BackgroundBitmap());
    SetupProgressBar->SetMax(100);
    SetupProgressBar->SetMin(0);
    SetupProgressBar->SetPosition(0);
    SetupProgressBar->SetVisible(true);
    SetupProgressBar->BringToFront();
}

void TMainForm::InitButtons() {
    const UnicodeString dir = GetImageResourceDir();
    for (const MainButton& row : kMainButtons) {
        // Only rows with an uninstall key change in uninstall mode: the Install row then takes
        // "Uninstall" as both caption and hint.
        const bool swapped = m_bUninstall && row.uninstallKey != nullptr;
        const wchar_t* const captionKey = swapped ? row.uninstallKey : row.captionKey;
        const wchar_t* const hintKey = swapped ? row.uninstallKey : row.hintKey;
        // A Close row has no caption key, so its caption is empty and its hint comes from "Close"
        // alone; the wcscmp is skipped because the first test fails.
        const UnicodeString caption = captionKey != nullptr ? GetLangText(captionKey) : UnicodeString();
        // Most buttons' hint is their caption's text: read once.
        const UnicodeString hint =
            captionKey != nullptr && std::wcscmp(captionKey, hintKey) == 0 ? caption : GetLangText(hintKey);
        std::wstring images[4];
        for (int k = 0; k < 4; ++k) images[k] = dir + row.folder + row.images[k];
        // A reference to the form's own field, so CreateImageButton stores the new button straight
        // into it.
        VqButton*& button = this->*row.member;
        CreateImageButton(this, BackgroundBitmap(), &button, row.left, row.top, images, caption.c_str(),
                          hint.c_str());
        // Gives the button a filled face of the row's size only when no face image was loaded, so
        // it stays visible and clickable.
        GivePlainFace(button, row.place.cx, row.place.cy);
        button->OnClick = TNotifyEvent(this, row.click);
    }
}

void TMainForm::InitLabels() {
    SelectAppLabel = CreateLabel(this, GetLangText(L"Select the application:"));
    SelectAppLabel->SetLeft(27);
    SelectAppLabel->SetTop(41);

    DescriptionLabel =
        CreateLabel(this, GetLangText(m_bUninstall ? L"UninstallDescription" : L"InstallDescription"));
    // Placed 20 pixels below the first label, wrapped within 700 by 80 pixels.
    DescriptionLabel->SetLeft(SelectAppLabel->Left());
    DescriptionLabel->SetTop(SelectAppLabel->Top() + 20);
    DescriptionLabel->SetWordWrap(true);
    DescriptionLabel->SetWidth(700);
    DescriptionLabel->SetHeight(80);

    DestFolderLabel = CreateLabel(this, GetLangText(L"Destination folder:"));
    DestFolderLabel->SetLeft(339);
    DestFolderLabel->SetTop(403);

    RequiredSpaceLabel = CreateLabel(this, GetLangText(L"Requirement space:"));
    RequiredSpaceLabel->SetLeft(339);
    RequiredSpaceLabel->SetTop(449);

    AvailableSpaceLabel = CreateLabel(this, GetLangText(L"Available space:"));
    AvailableSpaceLabel->SetLeft(339);
    AvailableSpaceLabel->SetTop(470);

    // The destination path text starts 7 pixels right of its heading, at 346.
    DestPathLabel = CreateLabel(this, vq::AnsiToWide(m_SetupManager->GetRootPath()));
    DestPathLabel->SetLeft(DestFolderLabel->Left() + 7);
    DestPathLabel->SetTop(421);
    DestPathLabel->Font()->SetColor(kValueColor);
    // Stretches up to 7 pixels before the browse button: 659 - 346 - 7 = 306 wide; UpdateSelection
    // sets the same width again after each new path.
    DestPathLabel->SetWidth(BrowseButton->Left() - DestPathLabel->Left() - 7);

    RequiredSizeLabel = CreateLabel(this, L"0MB");
    // The value column starts 100 pixels past the end of the heading's text, so its place depends
    // on the translated heading's width; the available figure below is aligned with it.
    RequiredSizeLabel->SetLeft(RequiredSpaceLabel->Left() + RequiredSpaceLabel->Width() + 100);
    RequiredSizeLabel->SetTop(RequiredSpaceLabel->Top());
    RequiredSizeLabel->Font()->SetColor(kValueColor);

    AvailableSizeLabel = CreateLabel(this, L"123MB");
    AvailableSizeLabel->SetLeft(RequiredSizeLabel->Left());
    AvailableSizeLabel->SetTop(AvailableSpaceLabel->Top());
    AvailableSizeLabel->Font()->SetColor(kValueColor);

    VersionLabel = CreateLabel(this, L"Ver. " + ReadVersionIni(L"common", L"version"));
    VersionLabel->SetLeft(100);
    VersionLabel->SetTop(20);

    // Made directly rather than through CreateLabel so that it gets its own font and an end
    // ellipsis: long status texts are cut at 270 pixels. It sits 50 pixels below Clear All, at
    // 42,452.
    StatusLabel = new TLabel(this);
    StatusLabel->SetParent(this);
    StatusLabel->SetLeft(ClearAllButton->Left());
    StatusLabel->SetTop(ClearAllButton->Top() + 50);
    StatusLabel->Font()->SetColor(kTextColor);
    StatusLabel->Font()->SetHeight(15);
    StatusLabel->Font()->SetName(L"Arial");
    StatusLabel->SetTransparent(true);
    StatusLabel->SetEllipsisPosition(epEndEllipsis);
    StatusLabel->SetWidth(270);

    PercentLabel = CreateLabel(this, L"");
    // Placed 10 pixels right of the bar's end and 4 pixels below its top.
    PercentLabel->SetLeft(SetupProgressBar->Left() + SetupProgressBar->Width() + 10);
    PercentLabel->SetTop(SetupProgressBar->Top() + 4);
    PercentLabel->Font()->SetColor(kValueColor);
}

void TMainForm::FitBackgroundToControls() {
    // False when a loaded picture already reaches past every visible control other than itself;
    // otherwise the same bitmap is grown, at least to the form's size and to the controls' extent
    // plus a margin. The list alone reaches 22 + 707 = 729 across and 92 + 306 = 398 down.
    if (!GrowPictureToControls(this, BackgroundImage, BackgroundImage->Picture()->Bitmap(), m_bBackgroundLoaded,
                               kResourceSize, kPlainFill)) {
        return;
    }
    // The client area follows the grown picture, and the window is centred again for its new size.
    SetClientWidth(BackgroundImage->Width());
    SetClientHeight(BackgroundImage->Height());
    CentreOnScreen(this);
}
