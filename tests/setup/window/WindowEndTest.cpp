// How the window ends: closed from outside, and a run whose worker could
// not be started.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "gui/controls/VqButton.h"
#include "setup/window/Main.h"
#include "support/FreedObjectTrap.h"

namespace {

using windowtest::App;

// ---- a close by WM_CLOSE (Alt+F4, a close from outside, the close after
// the "still running" message): the list's replaced window procedure must
// not outlive the form, whose destruction then removes the list's window.
TEST(Probe, DISABLED_ClosedByWmClose) {
    testsupport::FreedObjectTrap trap("the list called into its destroyed window");
    {
        windowtest::MainWindow window;
        TMainForm* form = window.get();
        ASSERT_TRUE(form->IsUninstallMode());
        ASSERT_FALSE(form->IsSilent());
        ASSERT_NE(nullptr, form->AppListView);
        SendMessageW(form->Handle(), WM_CLOSE, 0, 0);
        EXPECT_FALSE(form->Visible());
        EXPECT_FALSE(form->IsBusy());
    }
    // Still here: nothing called into the freed form.
    SUCCEED();
}

TEST(WindowCloseTest, UninstallWindowClosedByWmCloseEndsCleanly) {
    windowtest::Suite suite({{"a", "Alpha", "1.0", "", "5"}});
    windowtest::RunProbe("DISABLED_ClosedByWmClose", "-u");
}

// ---- the click made the window busy, but no worker thread could be made:
// the failure is reported and the window closes, as every run ends; it
// does not stay busy with every control disabled.
TEST(RunStartTest, AWorkerThatCannotBeMadeIsReportedAndTheWindowCloses) {
    windowtest::Suite suite({{"a", "Alpha", "1.0", "", "1"}});
    windowtest::MainWindow window;
    TMainForm* form = window.get();
    form->BeginRun();
    ASSERT_TRUE(form->IsBusy());
    ASSERT_FALSE(form->InstallButton->Enabled());
    ASSERT_FALSE(form->CloseQuery());
    const size_t boxesBefore = window.seams().boxes.size();

    form->RunNotStarted(ERROR_NOT_ENOUGH_MEMORY);

    ASSERT_EQ(boxesBefore + 1, window.seams().boxes.size());
    const auto& box = window.seams().boxes.back();
    EXPECT_EQ("Error", box.caption);
    EXPECT_EQ("Can not start the run! Error code = 8", box.text);
    EXPECT_TRUE(form->CloseQuery());
    EXPECT_FALSE(form->Visible());
    // No worker to wait for at the end.
    form->WaitForRun();
}

}  // namespace
