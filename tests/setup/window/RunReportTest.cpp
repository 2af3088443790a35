// The three messages through which a run reports back to the window.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "setup/window/Main.h"
#include "setup/window/PopupMsg.h"
#include "setup/window/Runs.h"
#include "system/IniAccess.h"

namespace {

using enginetest::RemoveSuiteDataFolder;
using windowtest::App;

struct Asked {
    std::string title;
    std::string message;
    int mode;
    bool operator==(const Asked& other) const {
        return title == other.title && message == other.message && mode == other.mode;
    }
};

std::ostream& operator<<(std::ostream& out, const Asked& asked) {
    return out << "(" << asked.title << " | " << asked.message << " | " << asked.mode << ")";
}

// The one message box for the test's life, answered by a helper thread that
// reaches it on the window's thread while it is modal.
class AnsweredMessageBox {
public:
    explicit AnsweredMessageBox(std::vector<TModalResult> answers) : answers_(std::move(answers)) {
        MsgDlg = new TMsgDlg(nullptr);
        thread_ = CreateThread(nullptr, 0, Answer, this, 0, nullptr);
    }
    ~AnsweredMessageBox() {
        Join();
        delete MsgDlg;
        MsgDlg = nullptr;
    }
    AnsweredMessageBox(const AnsweredMessageBox&) = delete;
    AnsweredMessageBox& operator=(const AnsweredMessageBox&) = delete;

    // Waits (handling messages) until every answer was given or 20 s passed.
    void Join() {
        if (thread_ == nullptr) return;
        Application->WaitFor(thread_, 30000);
        CloseHandle(thread_);
        thread_ = nullptr;
    }
    const std::vector<Asked>& asked() const { return asked_; }

private:
    static DWORD WINAPI Answer(void* parameter) {
        auto* self = static_cast<AnsweredMessageBox*>(parameter);
        const ULONGLONG start = GetTickCount64();
        while (self->given_ < self->answers_.size() && GetTickCount64() - start < 20000) {
            TThread::Synchronize([self] {
                if (MsgDlg->Modal() && self->given_ < self->answers_.size()) {
                    self->asked_.push_back({MsgDlg->Title(), MsgDlg->Message(), MsgDlg->Mode()});
                    MsgDlg->SetModalResult(self->answers_[self->given_++]);
                }
            });
            Sleep(20);
        }
        return 0;
    }

    std::vector<TModalResult> answers_;
    size_t given_ = 0;
    std::vector<Asked> asked_;
    HANDLE thread_ = nullptr;
};

std::string Ansi(const wchar_t* key) { return testsupport::Narrow(GetLangText(key)); }

// After every interactive run: the completion message, the restart question
// (its answer kept: the run restarts once the package setup program has run,
// which the runs' own tests show), then the window frees its list and closes.
TEST(RunReportTest, CompletionAsksForTheRestartAndCloses) {
    const struct {
        const char* name;
        TModalResult answer;
        int restarts;
    } cases[] = {{"yes", 1, 1}, {"no", 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        windowtest::Suite suite({{"a", "Alpha", "1.0", "", "5"}});
        windowtest::MainWindow window;
        AnsweredMessageBox box({mrOk, c.answer});
        bool closed = false;
        window->OnClose = [&closed](TObject*, TCloseAction&) { closed = true; };
        window->Perform(WM_SETUP_COMPELETE, 0, 0);
        box.Join();
        const std::vector<Asked> expected = {
            {Ansi(L"MissionComplete"), Ansi(L"InstallFinish"), 0},
            {Ansi(L"RebootTitle"), Ansi(L"RebootTips1") + "\n" + Ansi(L"RebootTips2"), 1},
        };
        EXPECT_EQ(expected, box.asked());
        EXPECT_EQ(c.restarts == 1, window->RestartAsked());
        EXPECT_EQ(0, window.seams().shutdownRequests);
        EXPECT_TRUE(closed);
        EXPECT_EQ(nullptr, window->AppListView);
    }
}

// Programs of the suite still running (here the shortcut program): the
// run's worker reports it, the error is shown, then the window closes, even
// though the run made it busy.
TEST(RunReportTest, RunningSuiteShowsTheErrorAndCloses) {
    windowtest::Suite suite({{"a", "Alpha", "1.0", "", "5"}});
    testsupport::TempDir dir;
    windowtest::SuiteProgram shortcut(testsupport::DoublesFolder() + "EcorShortcut.exe", "--life-ms=20000",
                                      dir / "shortcut.record");
    ASSERT_TRUE(shortcut.ready());
    windowtest::MainWindow window;
    AnsweredMessageBox box({mrOk});
    bool closed = false;
    window->OnClose = [&closed](TObject*, TCloseAction&) { closed = true; };
    window->InstallClick(nullptr);
    box.Join();
    window->WaitForRun();
    EXPECT_EQ((std::vector<Asked>{{Ansi(L"Error"), Ansi(L"TryAgainMessage"), 0}}), box.asked());
    EXPECT_TRUE(closed);
}

// An uninstall run through the window in which the application's uninstall
// fails (it has no uninstall program): its box, then a completion message
// that says the removal could not be finished, the restart question, the
// window closed.
TEST(RunReportTest, FailedUninstallSaysItCouldNotFinish) {
    windowtest::Suite suite({{"a", "Alpha", "1.0", "", "5"}});
    windowtest::MainWindow window;
    const UnicodeString uninstall[] = {L"-u"};
    window->ApplyArguments(1, uninstall);
    window->AppListView->Items()->Item(0)->SetChecked(true);
    AnsweredMessageBox box({mrOk, mrCancel});
    bool closed = false;
    window->OnClose = [&closed](TObject*, TCloseAction&) { closed = true; };
    window->InstallClick(nullptr);
    box.Join();
    window->WaitForRun();
    RemoveSuiteDataFolder();

    // Beside the driver installers' boxes (the test has no installers): the
    // application's failure.
    std::vector<std::string> failures;
    for (const auto& shown : window.seams().boxes) {
        if (shown.text.rfind("Uninstall ", 0) == 0) failures.push_back(shown.text.substr(0, 22));
    }
    EXPECT_EQ(std::vector<std::string>{"Uninstall a.name fail!"}, failures);
    const std::vector<Asked> expected = {
        {Ansi(L"MissionComplete"), Ansi(L"UninstallIncomplete"), 0},
        {Ansi(L"RebootTitle"), Ansi(L"RebootTips1") + "\n" + Ansi(L"RebootTips2"), 1},
    };
    EXPECT_EQ(expected, box.asked());
    EXPECT_TRUE(closed);
}

// The silent run reports its end to the window like every run; the handler
// writes its diagnostic and shows nothing.
TEST(RunReportTest, SilentRunWritesTheCompletionDiagnostic) {
    windowtest::Suite suite(std::vector<App>{});
    windowtest::MainWindow window;
    const UnicodeString silent[] = {L"-s"};
    window->ApplyArguments(1, silent);
    EXPECT_THROW(window->RunSilent(true), testsupport::ProcessEnded);
    RemoveSuiteDataFolder();
    const auto& texts = window.seams().debugTexts;
    EXPECT_EQ(1, std::count(texts.begin(), texts.end(), "m_bSilent"));
}

// A silent run shows no box of the window.
TEST(RunReportTest, SilentRunShowsNothing) {
    windowtest::Suite suite({{"a", "Alpha", "1.0", "", "5"}});
    windowtest::MainWindow window;
    MsgDlg = new TMsgDlg(nullptr);
    const UnicodeString silent[] = {L"-s"};
    window->ApplyArguments(1, silent);
    bool closed = false;
    window->OnClose = [&closed](TObject*, TCloseAction&) { closed = true; };
    window->Perform(WM_SETUP_COMPELETE, 0, 0);
    EXPECT_FALSE(closed);
    window->Perform(WM_SETUP_APP_RUNNING, 1, 0);
    EXPECT_TRUE(closed);
    EXPECT_EQ("Message", MsgDlg->Message());  // never set
    EXPECT_EQ(0, window.seams().shutdownRequests);
    EXPECT_NE(window.seams().debugTexts.end(),
              std::find(window.seams().debugTexts.begin(), window.seams().debugTexts.end(), "m_bSilent"));
    delete MsgDlg;
    MsgDlg = nullptr;
}

}  // namespace
