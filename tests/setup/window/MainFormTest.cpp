/*
 * Tests the setup main window. Each test first builds a windowtest::Suite that describes the
 * catalogue, the installed folder and the sizes, then a windowtest::MainWindow, which is built
 * from that suite. The tests cover how arguments choose the mode, langid parsing, how the
 * application list is filled, leaving, dragging, where each control is placed, the size figures
 * and which controls are enabled, and the busy state after Install.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "gui/controls/VqButton.h"
#include "gui/controls/VqLabel.h"
#include "setup/engine/SetupManager.h"
#include "setup/window/ProgressBar.h"
#include "setup/window/Selection.h"
#include "system/Helper.h"
#include "setup/window/Main.h"
#include "support/TestSupport.h"
#include "system/IniAccess.h"

namespace {

using windowtest::App;

// ---- modes: each argument compared whole after lowering A to Z; "-s"
// anywhere means silent, "-u" uninstall, anything else install; no argument
// at all is the silent uninstall.
TEST(CommandLineTest, ArgumentsChooseTheMode) {
    // One window serves every case, so each ApplyArguments call must set all three flags afresh
    // rather than keep earlier ones. The cases show "-s" means a silent uninstall in any position,
    // only a dash counts, and " -u" or "-uninstall" are not "-u", as the whole argument is
    // compared.
    windowtest::Suite suite(std::vector<App>{});
    windowtest::MainWindow window;
    const struct {
        std::vector<UnicodeString> arguments;
        bool uninstall;
        bool silent;
        bool hasArgs;
    } cases[] = {
        {{}, true, true, false},
        {{L"-s"}, true, true, true},
        {{L"-S"}, true, true, true},
        {{L"-u"}, true, false, true},
        {{L"-U"}, true, false, true},
        {{L"-u", L"-s"}, true, true, true},
        {{L"-s", L"-u"}, true, true, true},
        {{L"x", L"-s"}, true, true, true},
        {{L"-i"}, false, false, true},
        {{L"/u"}, false, false, true},
        {{L"-uninstall"}, false, false, true},
        {{L"-x"}, false, false, true},
        {{L" -u"}, false, false, true},
    };
    for (const auto& c : cases) {
        std::wstring trace;
        for (const auto& argument : c.arguments) trace += L"[" + argument + L"]";
        SCOPED_TRACE(testsupport::Narrow(trace));
        // For the empty case data() may be null; the count of zero is what tells the window there
        // are no arguments.
        window->ApplyArguments(static_cast<int>(c.arguments.size()), c.arguments.data());
        EXPECT_EQ(c.uninstall, window->IsUninstallMode());
        EXPECT_EQ(c.silent, window->IsSilent());
        EXPECT_EQ(c.hasArgs, window->HasArgs());
    }
}

// The version file's langid is hexadecimal, read as far as digits go.
TEST(LangIdTest, HexadecimalLowSixteenBits) {
    // The cases show what the parse accepts. A leading blank or "0x" is skipped, and reading stops
    // at the first non-hex digit ("40Z9" gives 0x40). Only the low sixteen bits are kept: "10409"
    // is 0x10409 and gives 0x409. Text with no digits still selects, with id 0; only empty text
    // selects nothing.
    const struct {
        const wchar_t* text;
        bool selects;
        int id;
    } cases[] = {
        {L"409", true, 0x409}, {L"0409", true, 0x409}, {L"0x407", true, 0x407}, {L" 407", true, 0x407},
        {L"zz", true, 0},      {L"40Z9", true, 0x40},  {L"10409", true, 0x409}, {L"", false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testsupport::Narrow(c.text));
        // Starting at -1 shows that the empty case leaves the output untouched.
        int id = -1;
        EXPECT_EQ(c.selects, ParseLangId(c.text, &id));
        EXPECT_EQ(c.id, id);
    }
}

// ---- the list: one entry per catalogue record, in catalogue order.
class AppListTest : public ::testing::Test {
protected:
    // The caption fills the first column, so sub-item 0 is the State column.
    static std::wstring SubItem(TListItem* item, int index) { return item->SubItems()->Strings(index); }
};

// Versions compare as texts: 1.10 is below 1.9. An entry starts checked
// unless it is installed in the same or a "higher" version.
TEST_F(AppListTest, FillsStatesSizesVersionsAndCheckMarks) {
    // Each record reads as id, name, package version, installed version and size. As texts, "1.9"
    // is above "1.10", so Alpha (package 1.10, installed 1.9) starts unchecked and Beta (package
    // 1.9, installed 1.10) starts checked. Delta has no installed version, so it shows the "none"
    // state and is checked.
    windowtest::Suite suite({
        {"a", "Alpha", "1.10", "1.9", "35"},
        {"b", "Beta", "1.9", "1.10", "12.5"},
        {"c", "Gamma", "2.0", "2.0", "1"},
        {"d", "Delta", "1.0", "", "0.25"},
    });
    windowtest::MainWindow window;
    TListItems* items = window->AppListView->Items();
    ASSERT_EQ(4, items->Count());
    const struct {
        const wchar_t* caption;
        const wchar_t* stateKey;
        const wchar_t* size;
        const wchar_t* version;
        const wchar_t* installed;
        bool checked;
    } rows[] = {
        {L"Alpha", L"Installed", L"35", L"1.10", L"1.9", false},
        {L"Beta", L"Installed", L"12.5", L"1.9", L"1.10", true},
        {L"Gamma", L"Installed", L"1", L"2.0", L"2.0", false},
        {L"Delta", L"none", L"0.25", L"1.0", L"", true},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        TListItem* item = items->Item(i);
        EXPECT_EQ(rows[i].caption, item->Caption());
        ASSERT_EQ(4, item->SubItems()->Count());
        EXPECT_EQ(GetLangText(rows[i].stateKey), SubItem(item, 0));
        // The size column is FloatToStr of the catalogue size, so "35" shows no decimals and
        // "0.25" is not rounded.
        EXPECT_EQ(FloatToStr(window->SetupManager()->GetAppInfo(i).Size), SubItem(item, 1));
        EXPECT_EQ(rows[i].size, SubItem(item, 1));
        EXPECT_EQ(rows[i].version, SubItem(item, 2));
        EXPECT_EQ(rows[i].installed, SubItem(item, 3));
        EXPECT_EQ(rows[i].checked, item->Checked());
    }
    TListColumns* columns = window->AppListView->Columns();
    ASSERT_EQ(5, columns->Count());
    const int widths[] = {260, 80, 100, 100, 100};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(widths[i], columns->Items(i)->Width()) << i;
}

TEST_F(AppListTest, EmptyCatalogueGivesAnEmptyList) {
    windowtest::Suite suite(std::vector<App>{});
    windowtest::MainWindow window;
    EXPECT_EQ(0, window->AppListView->Items()->Count());
}

// ---- leaving: the list goes and is forgotten, so that a later change event
// finds none.
TEST(LeaveTest, FreesTheListAndLaterEventsFindNone) {
    windowtest::Suite suite({{"a", "Alpha", "1.0", "", "5"}});
    windowtest::MainWindow window;
    // After LeaveClick the list pointer is null. The calls that follow all reach for the list, and
    // the test passes as long as each copes with its absence.
    window->LeaveClick(nullptr);
    EXPECT_EQ(nullptr, window->AppListView);
    window->AppListViewChange(nullptr, nullptr, ctState);
    window->UpdateSelection();
    window->SelectAllClick(nullptr);
    window->ClearAllClick(nullptr);
}

// ---- dragging: the window follows the cursor between press and release.
TEST(DragTest, WindowFollowsTheCursorWhileAButtonIsDown) {
    windowtest::Suite suite(std::vector<App>{});
    windowtest::MainWindow window;
    window->SetLeft(100);
    window->SetTop(120);
    ASSERT_TRUE(SetCursorPos(300, 300));
    // The event coordinates are zeros, so the window must move by the screen cursor position. The
    // press at (300,300) and the move to (330,280) give a shift of (+30,-20), which takes the
    // window from (100,120) to (130,100).
    window->FormMouseDown(nullptr, mbRight, TShiftState(), 0, 0);
    ASSERT_TRUE(SetCursorPos(330, 280));
    window->FormMouseMove(nullptr, TShiftState(), 0, 0);
    EXPECT_EQ(130, window->Left());
    EXPECT_EQ(100, window->Top());
    // After the release a move no longer drags, so the window stays where it was.
    window->FormMouseUp(nullptr, mbRight, TShiftState(), 0, 0);
    ASSERT_TRUE(SetCursorPos(400, 400));
    window->FormMouseMove(nullptr, TShiftState(), 0, 0);
    EXPECT_EQ(130, window->Left());
    EXPECT_EQ(100, window->Top());
}

}  // namespace

namespace {

using windowtest::App;

// ---- construction: the controls in their places with their texts.
TEST(ConstructionTest, BuildsEveryControlWithItsPlaceAndText) {
    // One catalogue record is enough for the list to exist. The test checks each control's owner,
    // parent, place, size, texts and font against fixed figures.
    windowtest::Suite suite({{"a", "Alpha", "1.0", "", "5"}});
    windowtest::MainWindow window;
    // The art is in place next to the program: no image failed.
    for (const auto& box : window.seams().boxes) EXPECT_NE("LoadPng", box.caption) << box.text;
    TMainForm* form = window.get();
    ASSERT_NE(nullptr, form->BackgroundImage);
    EXPECT_EQ(form->BackgroundImage->Width(), form->Width());
    EXPECT_EQ(form->BackgroundImage->Height(), form->Height());
    EXPECT_EQ(bsNone, form->BorderStyle());
    EXPECT_EQ(L"Korvane 3 Setup", form->Caption());
    // The window is centred on the screen, with integer halving of the spare width and height.
    EXPECT_EQ((Screen->Width() - form->Width()) / 2, form->Left());
    EXPECT_EQ((Screen->Height() - form->Height()) / 2, form->Top());
    EXPECT_EQ(TRect(22, 92, 22 + 707, 92 + 306), form->AppListView->BoundsRect());

    const struct {
        const char* name;
        VqButton* button;
        int left;
        int top;
        UnicodeString caption;
        UnicodeString hint;
    } buttons[] = {
        {"close", form->CloseButton, 709, 4, L"", GetLangText(L"Close")},
        {"minimize", form->MinimizeButton, 677, 4, L"", GetLangText(L"Minimize")},
        {"clear all", form->ClearAllButton, 42, 402, GetLangText(L"Clear All"), GetLangText(L"Clear All")},
        {"select all", form->SelectAllButton, 174, 402, GetLangText(L"Select All"), GetLangText(L"Select All")},
        {"install", form->InstallButton, 473, 506, GetLangText(L"Install"), GetLangText(L"Install")},
        {"leave", form->LeaveButton, 605, 506, GetLangText(L"Leave"), GetLangText(L"Leave")},
        {"browse", form->BrowseButton, 659, 414, L"", GetLangText(L"DestFolder")},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.name);
        ASSERT_NE(nullptr, b.button);
        EXPECT_EQ(form, b.button->Owner());
        EXPECT_EQ(form, b.button->Parent());
        EXPECT_EQ(b.left, b.button->Left());
        EXPECT_EQ(b.top, b.button->Top());
        // Sized to its normal image.
        EXPECT_EQ(b.button->Appearance()->Raised()->Width(), b.button->Width());
        EXPECT_EQ(b.button->Appearance()->Raised()->Height(), b.button->Height());
        EXPECT_GT(b.button->Width(), 0);
        EXPECT_EQ(b.caption, b.button->Caption());
        EXPECT_EQ(b.hint, b.button->Hint());
        EXPECT_TRUE(b.button->ShowHint());
        EXPECT_EQ(L"Arial", b.button->Font()->Name());
        EXPECT_EQ(15, b.button->Font()->Height());
        // Every button is given the form's background bitmap as its input background.
        EXPECT_EQ(form->BackgroundImage->Picture()->Bitmap(), b.button->InputBkgnd());
        EXPECT_TRUE(b.button->OnClick.Assigned());
    }

    const struct {
        const char* name;
        VqLabel* label;
        UnicodeString text;
        int left;
        int top;
        TColor color;
    } labels[] = {
        {"select", form->SelectAppLabel, GetLangText(L"Select the application:"), 27, 41, 0xDEDEDE},
        {"description", form->DescriptionLabel, GetLangText(L"InstallDescription"), 27, 61, 0xDEDEDE},
        {"destination", form->DestFolderLabel, GetLangText(L"Destination folder:"), 339, 403, 0xDEDEDE},
        {"required", form->RequiredSpaceLabel, GetLangText(L"Requirement space:"), 339, 449, 0xDEDEDE},
        {"available", form->AvailableSpaceLabel, GetLangText(L"Available space:"), 339, 470, 0xDEDEDE},
        {"path", form->DestPathLabel, vq::AnsiToWide(form->SetupManager()->GetRootPath()), 346, 421, 0xDCFF3B},
        {"version", form->VersionLabel, L"Ver. " + ReadVersionIni(L"common", L"version"), 100, 20, 0xDEDEDE},
    };
    for (const auto& l : labels) {
        SCOPED_TRACE(l.name);
        ASSERT_NE(nullptr, l.label);
        EXPECT_EQ(l.text, l.label->Caption());
        EXPECT_EQ(l.left, l.label->Left());
        EXPECT_EQ(l.top, l.label->Top());
        EXPECT_EQ(l.color, l.label->Font()->Color());
        EXPECT_EQ(L"Arial", l.label->Font()->Name());
    }
    // The version file of the test setup holds 3.0.0; the row above only checks that the label
    // matches whatever the file says.
    EXPECT_EQ(L"Ver. 3.0.0", form->VersionLabel->Caption());
    EXPECT_TRUE(form->DescriptionLabel->WordWrap());
    EXPECT_EQ(700, form->DescriptionLabel->Width());
    EXPECT_EQ(80, form->DescriptionLabel->Height());
    // The path label runs from its left of 346 to 7 pixels short of the browse button, so with the
    // button at 659 it is 306 wide.
    EXPECT_EQ(form->BrowseButton->Left() - 346 - 7, form->DestPathLabel->Width());
    // The size values follow the translated caption's width.
    EXPECT_EQ(339 + form->RequiredSpaceLabel->Width() + 100, form->RequiredSizeLabel->Left());
    EXPECT_EQ(form->RequiredSizeLabel->Left(), form->AvailableSizeLabel->Left());
    EXPECT_EQ(470, form->AvailableSizeLabel->Top());
    ASSERT_NE(nullptr, form->StatusLabel);
    EXPECT_EQ(TPoint(42, 452), TPoint(form->StatusLabel->Left(), form->StatusLabel->Top()));
    EXPECT_EQ(270, form->StatusLabel->Width());
    ASSERT_NE(nullptr, form->SetupProgressBar);
    EXPECT_EQ(TPoint(20, 509), TPoint(form->SetupProgressBar->Left(), form->SetupProgressBar->Top()));
    EXPECT_EQ(352, form->SetupProgressBar->Width());
    EXPECT_EQ(100, form->SetupProgressBar->Max());
    EXPECT_EQ(0, form->SetupProgressBar->Position());
    EXPECT_EQ(TPoint(382, 513), TPoint(form->PercentLabel->Left(), form->PercentLabel->Top()));

    const wchar_t* const columns[] = {L"Application", L"State", L"Size", L"Package Version", L"Installed Version"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(GetLangText(columns[i]), form->AppListView->Columns()->Items(i)->Caption()) << i;
    }
}

// ---- the selection update: figures and the enabling of the controls.
TEST(SelectionTest, RequiredSpaceIsTheCoreAndTheCheckedEntries) {
    // The third argument is the core size. The required space is the core plus every checked
    // entry: 100 + 35 + 12.5 = 147.5 MB. Clearing all leaves 100.0, and checking Beta alone gives
    // 112.5.
    windowtest::Suite suite({{"a", "Alpha", "1.0", "", "35"}, {"b", "Beta", "1.0", "", "12.5"}}, "", "100");
    windowtest::MainWindow window;
    TMainForm* form = window.get();
    EXPECT_EQ(L"147.5 MB", form->RequiredSizeLabel->Caption());
    EXPECT_TRUE(form->AllChecked());
    EXPECT_TRUE(form->InstallButton->Enabled());
    EXPECT_TRUE(form->BrowseButton->Enabled());  // the suite is not installed yet
    form->ClearAllClick(nullptr);
    EXPECT_EQ(L"100.0 MB", form->RequiredSizeLabel->Caption());
    EXPECT_FALSE(form->AllChecked());
    EXPECT_FALSE(form->InstallButton->Enabled());
    // The size is updated only by the change event that SetChecked fires; no explicit update call
    // is made.
    form->AppListView->Items()->Item(1)->SetChecked(true);  // the change event updates
    EXPECT_EQ(L"112.5 MB", form->RequiredSizeLabel->Caption());
    EXPECT_TRUE(form->InstallButton->Enabled());
    EXPECT_FALSE(form->AllChecked());
    // The drive is the machine's: other programs (other tests) change its
    // free space at any time, also back and forth between two readings. The
    // label must match a reading that held still around the update; an
    // update that the drive's changes may have reached is tried again.
    const std::string root = form->SetupManager()->GetRootPath();
    bool matched = false;
    std::wstring lastReading;
    std::wstring lastLabel;
    // A try in which the free space changed between the two readings is skipped without counting
    // as a mismatch. Up to 50 tries are made until a steady reading equals the label.
    for (int attempt = 0; attempt < 50 && !matched; ++attempt) {
        const std::wstring before = AvailableSpaceText(FreeBytesOnRootOf(root));
        form->SelectAllClick(nullptr);
        const std::wstring label = form->AvailableSizeLabel->Caption();
        const std::wstring after = AvailableSpaceText(FreeBytesOnRootOf(root));
        if (before != after) continue;
        lastReading = before;
        lastLabel = label;
        matched = label == before;
    }
    EXPECT_TRUE(matched) << "in 50 updates the label never showed a free space that held still around it; last "
                         << testsupport::Narrow(lastLabel) << " against " << testsupport::Narrow(lastReading);
    EXPECT_TRUE(form->AllChecked());
}

TEST(SelectionTest, InstalledSuiteKeepsItsFolder) {
    // The second argument is the folder the suite is installed in. An installed suite shows that
    // folder and disables browsing.
    windowtest::Suite suite({{"a", "Alpha", "1.0", "", "1"}}, "D:\\Suite\\");
    windowtest::MainWindow window;
    EXPECT_EQ(L"D:\\Suite\\", window->DestPathLabel->Caption());
    EXPECT_FALSE(window->BrowseButton->Enabled());
    // A missing drive reads as no free space, written "0 MB" without a decimal, unlike the
    // required figures.
    EXPECT_EQ(L"0 MB", window->AvailableSizeLabel->Caption());  // no drive D here
}

// ---- the click makes the window busy for good and starts the worker; here
// the suite's shortcut program runs, so the worker reports that and the
// window, which refuses to close while busy, closes on that report.
TEST(InstallClickTest, MakesTheWindowBusyAndTheRunsReportClosesIt) {
    windowtest::Suite suite({{"a", "Alpha", "1.0", "", "1"}});
    testsupport::TempDir dir;
    // The shortcut program lives long enough (20000 ms) to be running during the install.
    windowtest::SuiteProgram shortcut(testsupport::DoublesFolder() + "EcorShortcut.exe", "--life-ms=20000",
                                      dir / "shortcut.record");
    ASSERT_TRUE(shortcut.ready());
    {
        windowtest::MainWindow window;
        TMainForm* form = window.get();
        // Message boxes shown while the window was built are counted here, so the final check sees
        // only those the run adds.
        const size_t boxesBefore = window.seams().boxes.size();  // the start's own, without driver installers
        form->InstallClick(form->InstallButton);
        EXPECT_TRUE(form->IsBusy());
        for (VqButton* button : {form->CloseButton, form->MinimizeButton, form->ClearAllButton,
                                 form->SelectAllButton, form->InstallButton, form->LeaveButton, form->BrowseButton}) {
            EXPECT_FALSE(button->Enabled());
        }
        EXPECT_FALSE(form->AppListView->Enabled());
        // A selection change while busy must not enable Install again.
        form->SelectAllClick(nullptr);
        EXPECT_FALSE(form->InstallButton->Enabled());
        // While busy the window refuses to close.
        EXPECT_FALSE(form->CloseQuery());
        // WaitForRun returns after the worker's report has been handled, which closes and hides
        // the window.
        form->WaitForRun();
        // The report closed the window; the run touched nothing else.
        EXPECT_TRUE(form->CloseQuery());
        EXPECT_FALSE(form->Visible());
        EXPECT_EQ(boxesBefore, window.seams().boxes.size());
    }
}

}  // namespace
