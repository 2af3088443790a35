// Windows that need another command line or another program folder than
// this test program's: the test starts this program again (the probe) with
// the arguments, in the folder, and reads its results.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "gui/controls/VqButton.h"
#include "gui/controls/VqLabel.h"
#include "platform/vcl/BitmapProbe.h"
#include "setup/window/Entry.h"
#include "setup/window/Main.h"
#include "setup/window/PopupMsg.h"
#include "setup/window/ProgressBar.h"
#include "system/IniAccess.h"

namespace {

using windowtest::App;
using windowtest::RunProbe;

// ---- uninstall mode ("-u"): nothing checked, Uninstall captions, the
// package version hidden and the header refusing to resize any column.
TEST(Probe, DISABLED_UninstallMode) {
    windowtest::MainWindow window;
    TMainForm* form = window.get();
    ASSERT_TRUE(form->IsUninstallMode());
    ASSERT_FALSE(form->IsSilent());
    TListItems* items = form->AppListView->Items();
    ASSERT_EQ(2, items->Count());
    for (int i = 0; i < items->Count(); ++i) EXPECT_FALSE(items->Item(i)->Checked()) << i;
    EXPECT_EQ(GetLangText(L"Uninstall"), form->InstallButton->Caption());
    EXPECT_EQ(GetLangText(L"UninstallDescription"), form->DescriptionLabel->Caption());
    EXPECT_FALSE(form->InstallButton->Enabled());
    EXPECT_FALSE(form->BrowseButton->Enabled());
    EXPECT_EQ(0, form->AppListView->Columns()->Items(3)->Width());
    form->AppListView->Items()->Item(0)->SetChecked(true);
    EXPECT_TRUE(form->InstallButton->Enabled());
    EXPECT_FALSE(form->BrowseButton->Enabled());

    const struct {
        int code;
        LRESULT result;
    } notifications[] = {
        {static_cast<int>(HDN_BEGINTRACKA), 1},     {static_cast<int>(HDN_BEGINTRACKW), 1},
        {static_cast<int>(HDN_DIVIDERDBLCLICKA), 1}, {static_cast<int>(HDN_DIVIDERDBLCLICKW), 1},
    };
    for (const auto& n : notifications) {
        NMHEADERW header = {};
        header.hdr.code = static_cast<UINT>(n.code);
        TMessage message;
        message.Msg = WM_NOTIFY;
        message.LParam = reinterpret_cast<LPARAM>(&header);
        form->AppListView->WindowProc(message);
        EXPECT_EQ(n.result, message.Result) << n.code;
    }
    // Anything else reaches the list's own procedure.
    TMessage text;
    text.Msg = WM_GETTEXTLENGTH;
    form->AppListView->WindowProc(text);
    EXPECT_EQ(0, text.Result);
    EXPECT_EQ(0, form->AppListView->Columns()->Items(3)->Width());
}

TEST(UninstallModeTest, StartsUncheckedWithTheVersionColumnHidden) {
    windowtest::Suite suite({{"a", "Alpha", "1.0", "", "5"}, {"b", "Beta", "2.0", "1.0", "1"}});
    RunProbe("DISABLED_UninstallMode", "-u");
}

// ---- the whole program entry: the single-instance mutex outlives the run
// function, because the windows are destroyed only as the process ends.
DWORD WINAPI CloseShownMainWindow(void*) {
    const ULONGLONG start = GetTickCount64();
    while (GetTickCount64() - start < 20000) {
        HWND window = FindWindowW(nullptr, L"Korvane 3 Setup");
        DWORD pid = 0;
        if (window) GetWindowThreadProcessId(window, &pid);
        if (window && pid == GetCurrentProcessId() && IsWindowVisible(window)) {
            PostMessageW(window, WM_CLOSE, 0, 0);
            return 0;
        }
        Sleep(20);
    }
    return 1;
}

TEST(Probe, DISABLED_MutexHeldPastTheEntry) {
    testsupport::RecordingSeams seams;  // no box waits for a person
    windowtest::DriverResources drivers;
    HANDLE closer = CreateThread(nullptr, 0, CloseShownMainWindow, nullptr, 0, nullptr);
    ASSERT_NE(nullptr, closer);
    EXPECT_EQ(0, RunSetupProgram());
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(closer, 30000));
    DWORD closed = 1;
    GetExitCodeThread(closer, &closed);
    CloseHandle(closer);
    ASSERT_EQ(0u, closed) << "the main window was never shown";
    // The main window still exists (its destructor has not run yet).
    ASSERT_NE(nullptr, MainForm);
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, kSetupMutexName);
    EXPECT_NE(nullptr, mutex) << "error " << GetLastError();
    if (mutex) CloseHandle(mutex);
    // The end of the process would free the windows; the probe's own check
    // of drawing objects comes before that.
    delete MsgDlg;
    MsgDlg = nullptr;
    delete MainForm;
    MainForm = nullptr;
}

TEST(SingleInstanceTest, HeldUntilTheProcessEnds) {
    windowtest::Suite suite({{"a", "Alpha", "1.0", "", "5"}});
    RunProbe("DISABLED_MutexHeldPastTheEntry", "-i");
}

// ---- without its pictures: one box per image, and the window sized to
// hold every control, filled plainly.
TEST(Probe, DISABLED_WithoutPictures) {
    windowtest::MainWindow window;
    TMainForm* form = window.get();
    std::vector<std::string> loadBoxes;
    for (const auto& box : window.seams().boxes) {
        if (box.caption == "LoadPng") loadBoxes.push_back(box.text);
    }
    // Background, its bar, the progress bar's four, 4 + 4 + 5 x 4 buttons;
    // in the order of loading.
    ASSERT_EQ(2u + 4u + 28u, loadBoxes.size());
    EXPECT_EQ("Can not load " + testsupport::ProgramFolder() + "ImageResource\\setup_back.png", loadBoxes[0]);
    EXPECT_EQ("Can not load " + testsupport::ProgramFolder() + "ImageResource\\browse_button\\un.png", loadBoxes.back());
    for (int i = 0; i < form->ControlCount(); ++i) {
        TControl* control = form->Controls(i);
        if (control == form->BackgroundImage) continue;
        EXPECT_LE(control->Left() + control->Width(), form->ClientWidth()) << control->ClassName();
        EXPECT_LE(control->Top() + control->Height(), form->ClientHeight()) << control->ClassName();
    }
    EXPECT_GE(form->ClientWidth(), 729);  // the list's right edge
    TBitmap* picture = form->BackgroundImage->Picture()->Bitmap();
    EXPECT_EQ(form->ClientWidth(), picture->Width());
    EXPECT_EQ(form->ClientHeight(), picture->Height());
    const probe::Bgra corner = probe::Get(*picture, 1, 1);
    const probe::Bgra middle = probe::Get(*picture, picture->Width() / 2, picture->Height() - 2);
    EXPECT_EQ(corner.r, middle.r);
    EXPECT_EQ(corner.g, middle.g);
    EXPECT_EQ(corner.b, middle.b);

    // Every button keeps a face of its place in the layout, and answers.
    const struct {
        const char* name;
        VqButton* button;
        int width;
        int height;
    } places[] = {
        {"close", form->CloseButton, 32, 24},      {"minimize", form->MinimizeButton, 32, 24},
        {"clear all", form->ClearAllButton, 120, 30}, {"select all", form->SelectAllButton, 120, 30},
        {"install", form->InstallButton, 120, 30},  {"leave", form->LeaveButton, 120, 30},
        {"browse", form->BrowseButton, 70, 30},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.width, p.button->Width());
        EXPECT_EQ(p.height, p.button->Height());
    }
    VqButton* leave = form->LeaveButton;
    const LPARAM middleOfLeave = MAKELPARAM(leave->Width() / 2, leave->Height() / 2);
    SendMessageW(leave->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, middleOfLeave);
    SendMessageW(leave->Handle(), WM_LBUTTONUP, 0, middleOfLeave);
    EXPECT_EQ(nullptr, form->AppListView);
}

TEST(MissingPicturesTest, WindowHoldsItsControlsWithAPlainFill) {
    windowtest::Suite suite({{"a", "Alpha", "1.0", "", "5"}});
    testsupport::TempDir folder;
    RunProbe("DISABLED_WithoutPictures", "-i", folder.path());
}

}  // namespace
