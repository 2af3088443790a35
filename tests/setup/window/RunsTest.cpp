#include <gtest/gtest.h>
#include <windows.h>
#include <shlwapi.h>
#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../engine/ManagerTestSupport.h"
#include "WindowTestSupport.h"
#include "gui/controls/VqScrollBar.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "setup/engine/RegUnInstall.h"
#include "setup/engine/CacheFolder.h"
#include "setup/engine/SetupHelper.h"
#include "setup/engine/SetupManager.h"
#include "setup/window/Runs.h"
#include "support/TestSupport.h"
#include "system/IniAccess.h"
#include "tests/doubles/common/DoubleRecord.h"

namespace {

using testsupport::DoublesFolder;
using testsupport::Narrow;
using testsupport::Widen;
using enginetest::RemoveSuiteDataFolder;

std::string Lang(const wchar_t* key) { return Narrow(GetLangText(key)); }

// The window as a run sees it: entries with check marks and texts, and a log
// of everything the run did to it, in order.
class RecordingView : public RunView {
public:
    struct Entry {
        bool checked;
        std::wstring texts[4];
    };
    std::vector<Entry> entries;
    std::vector<std::string> log;
    int position = 0;
    int max = 0;
    bool restartAnswer = false;

    int EntryCount() override { return static_cast<int>(entries.size()); }
    bool EntryChecked(int index) override { return entries.at(static_cast<size_t>(index)).checked; }
    UnicodeString EntryText(int index, int column) override {
        return entries.at(static_cast<size_t>(index)).texts[column];
    }
    void SetEntryText(int index, int column, const UnicodeString& text) override {
        entries.at(static_cast<size_t>(index)).texts[column] = text;
        log.push_back("entry " + std::to_string(index) + "." + std::to_string(column) + " " + Narrow(text));
    }
    void SetStatusText(const UnicodeString& text) override { log.push_back("status " + Narrow(text)); }
    void SetPercentText(const UnicodeString& text) override { log.push_back("percent " + Narrow(text)); }
    void SetProgressRange(int minimum, int maximum) override {
        position = 0;
        max = maximum;
        log.push_back("range " + std::to_string(minimum) + " " + std::to_string(maximum));
    }
    void StepProgress(int& newPosition, int& maximum) override {
        newPosition = ++position;
        maximum = max;
    }
    void ReportSuiteRunning(bool fromUninstall) override {
        log.push_back(fromUninstall ? "running uninstall" : "running install");
    }
    bool ReportComplete(bool succeeded) override {
        log.push_back(succeeded ? "complete ok" : "complete failed");
        return restartAnswer;
    }
};

class RecordingFinishing : public RunFinishing {
public:
    std::vector<std::string> calls;
    bool result = true;  // what the install and uninstall finishes report
    bool InstallComplete(const std::string& root, const std::string& cache) override {
        calls.push_back("install " + root + " | " + cache);
        return result;
    }
    bool UninstallComplete(const std::string& cache) override {
        calls.push_back("uninstall " + cache);
        return result;
    }
    void RemoveCacheFolder(const std::string& cache) override { calls.push_back("remove cache " + cache); }
};

// A wait without a limit gets one, so that a double that does not end fails
// the test instead of hanging it; timed waits (the engine's, the closing
// step's) ask the object once.
DWORD CappedWait(HANDLE object, DWORD ms) { return ::WaitForSingleObject(object, ms == INFINITE ? 30000 : 0); }

std::string SuiteText(const char* name) {
    char buffer[1024] = {};
    DWORD size = sizeof(buffer);
    if (RegGetValueA(HKEY_LOCAL_MACHINE, enginetest::kSuiteKey, name, RRF_RT_REG_SZ, nullptr, buffer, &size) !=
        ERROR_SUCCESS) {
        return "<missing>";
    }
    return buffer;
}

bool SuiteSubKeyExists(const std::string& subKey) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(enginetest::kSuiteKey) + "\\" + subKey).c_str(), 0, KEY_READ,
                      &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

// A package folder in the program's folder, as the catalogue looks for it.
class PackageFolder {
public:
    PackageFolder(const std::string& behaviour) : folder_(testsupport::ProgramFolder() + "RunsTestAPP\\") {
        testsupport::RemoveTree(folder_);
        CreateDirectoryA(folder_.c_str(), nullptr);
        testsupport::CopyFileTo(DoublesFolder() + "ZentraSetup.exe", folder_ + "ZentraSetup.exe");
        testsupport::WriteFileBytes(folder_ + "ZentraSetup.ini", "[Behaviour]\r\n" + behaviour);
    }
    ~PackageFolder() { testsupport::RemoveTree(folder_); }
    PackageFolder(const PackageFolder&) = delete;
    PackageFolder& operator=(const PackageFolder&) = delete;
    std::string record() const { return folder_ + "ZentraSetup.record"; }
    std::string program() const { return folder_ + "ZentraSetup.exe"; }

private:
    std::string folder_;
};

// One application of the suite: its sub key is its Name, its folder holds
// the uninstall double with the given behaviour.
struct AppSpec {
    std::string name;
    std::string displayName;
    std::string behaviour;  // "[Behaviour]" lines of the uninstall double
    bool downgradeNotify = false;
    bool withProgram = true;
};

// The suite's key with applications (and optionally the core application),
// and the view's entries for them, in catalogue order.
class RunTest : public ::testing::Test {
protected:
    // The runs schedule the lock file's deletion at restart.
    testsupport::ScopedPendingRenames pendingRenames;
    enginetest::SuiteKeyGuard guard;
    std::unique_ptr<testsupport::TempDir> dirOwner = std::make_unique<testsupport::TempDir>();
    testsupport::RecordingSeams seams;
    RecordingView view;
    RecordingFinishing finishing;
    std::unique_ptr<CSetupManager> manager;

    void SetUp() override { seams.waitHandler = CappedWait; }
    void TearDown() override { RemoveSuiteDataFolder(); }

    const testsupport::TempDir& dir() const { return *dirOwner; }
    std::string AppFolder(const std::string& name) const { return dir() / (name + "\\"); }

    // A fresh machine and window for the next case of a table.
    void Reset() {
        manager.reset();
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, enginetest::kSuiteKey);
        dirOwner = std::make_unique<testsupport::TempDir>();
        view = RecordingView();
        finishing.calls.clear();
        seams.boxes.clear();
    }

    void Register(const std::vector<AppSpec>& apps, bool withCore) {
        enginetest::CreateSuiteKey();
        std::vector<AppSpec> all = apps;
        if (withCore) all.push_back(AppSpec{"Tarsel", "Korvane III", "ResponseFile=delete\r\n"});
        for (const AppSpec& app : all) {
            enginetest::RegisterApp(dir(), app.name,
                                    "Name=" + app.name + "\r\nDisplayName=" + app.displayName +
                                        "\r\nVersion=2.0\r\nSize=10MB\r\nDowngradeNotify=" +
                                        (app.downgradeNotify ? "1" : "0") + "\r\n");
            if (app.withProgram) enginetest::InstallUninstallDouble(AppFolder(app.name), app.behaviour);
        }
        manager = std::make_unique<CSetupManager>();
        for (unsigned i = 0; i < manager->GetAppCount(); ++i) {
            const _KORVANE_APP_INFOW record = manager->GetAppInfo(static_cast<int>(i));
            view.entries.push_back({true, {L"Installed", L"10", record.Version, L"1.0"}});
        }
    }

    bool Uninstalled(const std::string& name) const {
        return !enginetest::ReadUninstallRecord(AppFolder(name)).empty();
    }

    int IndexOf(const std::string& name) const {
        for (unsigned i = 0; i < manager->GetAppCount(); ++i) {
            if (Narrow(manager->GetAppInfo(static_cast<int>(i)).Name) == name) return static_cast<int>(i);
        }
        return -1;
    }

    SetupRun MakeRun(RunMode mode) { return SetupRun(view, *manager, finishing, mode); }
};

const RunMode kUninstall{true, false, true};
const RunMode kSilent{true, true, false};
const RunMode kInstall{false, false, true};

// ---- uninstall runs ---------------------------------------------------------

// Every entry checked: one step per application in list order, then the core
// application, each reported on the status line and in the percent figure;
// then the finishing step of a complete uninstall.
TEST_F(RunTest, UninstallOfEveryEntryRemovesTheCoreLastAndFinishes) {
    Register({{"Skylet", "Skylet", "ResponseFile=delete\r\n"}, {"Farlet", "Farlet", "ResponseFile=delete\r\n", true}},
             true);
    ASSERT_EQ(2u, manager->GetAppCount());
    const int skylet = IndexOf("Skylet");
    const int farlet = IndexOf("Farlet");
    ASSERT_EQ(0, farlet) << "the catalogue lists its sub keys sorted";

    SetupRun run = MakeRun(kUninstall);
    EXPECT_EQ(0, run.UninstallSelected(true));

    const std::string removing = Lang(L"Uninstalling");
    const std::string removed = Lang(L"Uninstalled");
    const std::string status = Lang(L"Uninstalling...");
    const std::vector<std::string> expected = {
        "range 0 3",
        "status " + Lang(L"Preparing..."),
        "percent 0 %",
        "entry " + std::to_string(farlet) + ".0 " + removing,
        "status " + status + "Farlet ",
        "percent 33 %",
        "entry " + std::to_string(farlet) + ".0 " + removed,
        "entry " + std::to_string(skylet) + ".0 " + removing,
        "status " + status + "Skylet ",
        "percent 66 %",
        "entry " + std::to_string(skylet) + ".0 " + removed,
        "status " + status + "Tarsel ",
        "percent 100 %",
        "status " + Lang(L"Complete"),
        "percent 100 %",
        "complete ok",
    };
    EXPECT_EQ(expected, view.log);
    for (const char* name : {"Skylet", "Farlet", "Tarsel"}) EXPECT_TRUE(Uninstalled(name)) << name;
    EXPECT_TRUE(seams.boxes.empty());
    // Farlet asks for a downgrade notice.
    EXPECT_NE(std::string::npos, enginetest::ReadUninstallRecord(AppFolder("Farlet"))["Arguments"].find("-removeall"));
    EXPECT_EQ(std::string::npos, enginetest::ReadUninstallRecord(AppFolder("Skylet"))["Arguments"].find("-removeall"));
    // The cache folder goes last, after the report and the package setup.
    EXPECT_EQ((std::vector<std::string>{"uninstall " + GetSuiteDataFolder(), "remove cache " + GetSuiteDataFolder()}),
              finishing.calls);
    EXPECT_TRUE(LockFileExists());
}

// The finishing step needs the window's "every entry checked" as well as a
// run over every entry; the core step needs every entry checked.
TEST_F(RunTest, PartialAndSilentUninstallsSkipTheFinishingStep) {
    struct Case {
        const char* what;
        RunMode mode;
        bool checkBoth;
        bool allChecked;
        bool coreRemoved;
    };
    const Case cases[] = {
        {"one of two checked", kUninstall, false, false, false},
        {"silent, every entry checked", kSilent, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        Register({{"Skylet", "Skylet", "ResponseFile=delete\r\n"}, {"Farlet", "Farlet", "ResponseFile=delete\r\n"}},
                 true);
        view.entries[static_cast<size_t>(IndexOf("Farlet"))].checked = c.checkBoth;
        SetupRun run = MakeRun(c.mode);
        run.UninstallSelected(c.allChecked);
        EXPECT_TRUE(Uninstalled("Skylet"));
        EXPECT_EQ(c.checkBoth, Uninstalled("Farlet"));
        EXPECT_EQ(c.coreRemoved, Uninstalled("Tarsel"));
        EXPECT_TRUE(finishing.calls.empty());
        EXPECT_EQ("complete ok", view.log.back());
        if (c.mode.silent) {
            // No controls: only the entries' states and the end are reported.
            for (const std::string& line : view.log) {
                EXPECT_TRUE(line.rfind("entry ", 0) == 0 || line == "complete ok") << line;
            }
        } else {
            EXPECT_EQ("range 0 1", view.log.front());
        }
    }
}

// Each result of the engine: only 1 is success. A failed application keeps
// its state and its registration, the core stays, nothing is finished, the
// box names the application's key with the code and the last error.
TEST_F(RunTest, EachEngineResultAndWhatAFailureKeeps) {
    struct Case {
        const char* what;
        std::string behaviour;
        bool withProgram;
        bool emptyUninstallValue;
        bool responseFile;
        int code;
    };
    const Case cases[] = {
        {"done", "ResponseFile=delete\r\n", true, false, true, 1},
        {"response file stays", "ResponseFile=keep\r\n", true, false, true, 3},
        {"no uninstall program registered", "", true, true, false, 4},
        {"uninstall program missing", "", false, false, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        Register({{"Foo", "Foo App", c.behaviour, false, c.withProgram}}, true);
        if (c.responseFile) testsupport::WriteFileBytes(AppFolder("Foo") + "setup.iss", "[x]\r\n");
        if (c.emptyUninstallValue) enginetest::SetSuiteValue("Foo", "Uninstall", "");
        view.entries[0].texts[0] = L"before";

        SetupRun run = MakeRun(kUninstall);
        run.UninstallSelected(true);

        const bool done = c.code == 1;
        EXPECT_EQ(done ? Lang(L"Uninstalled") : "before", Narrow(view.entries[0].texts[0]));
        EXPECT_EQ(done, Uninstalled("Tarsel"));
        EXPECT_EQ(done ? 2u : 0u, finishing.calls.size());
        // The bar reaches its end with the run, also when the core step is left out.
        EXPECT_EQ(view.max, view.position);
        EXPECT_EQ(done ? "complete ok" : "complete failed", view.log.back());
        EXPECT_TRUE(SuiteSubKeyExists("Foo"));
        if (done) {
            EXPECT_TRUE(seams.boxes.empty());
        } else {
            ASSERT_EQ(1u, seams.boxes.size());
            const std::string prefix = "Uninstall Foo fail! Error code = (" + std::to_string(c.code) + ", ";
            EXPECT_EQ(prefix, seams.boxes[0].text.substr(0, prefix.size())) << seams.boxes[0].text;
            EXPECT_EQ(')', seams.boxes[0].text.back());
            EXPECT_EQ("Error", seams.boxes[0].caption);
            EXPECT_EQ(static_cast<UINT>(MB_OK), seams.boxes[0].type);
            // The progress still moves for the failed entry; the core step is left out.
            EXPECT_NE(view.log.end(), std::find(view.log.begin(), view.log.end(), "percent 50 %"));
        }
    }
}

// Without a registered core application every entry is still a complete
// uninstall, but no "Tarsel" step runs (and fails).
TEST_F(RunTest, NoCoreRecordNoCoreStep) {
    Register({{"Skylet", "Skylet", "ResponseFile=delete\r\n"}}, false);
    SetupRun run = MakeRun(kUninstall);
    run.UninstallSelected(true);
    EXPECT_EQ("range 0 1", view.log.front());
    EXPECT_TRUE(seams.boxes.empty());
    for (const std::string& line : view.log) EXPECT_EQ(std::string::npos, line.find("Tarsel")) << line;
    EXPECT_EQ(2u, finishing.calls.size());
}

// A finishing step that fails makes the run report failure, so that the
// completion message does not claim success: the install's copy or entry,
// the uninstall's registration. The cache folder goes only when the
// registration went: the entry that stays names the cache's Setup.exe.
TEST_F(RunTest, FailedFinishingIsReportedAsFailure) {
    struct Case {
        const char* what;
        RunMode mode;
        bool finishes;
        const char* report;
    };
    const Case cases[] = {
        {"install finished", kInstall, true, "complete ok"},
        {"install finish failed", kInstall, false, "complete failed"},
        {"uninstall finished", kUninstall, true, "complete ok"},
        {"uninstall finish failed", kUninstall, false, "complete failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        Register({{"Skylet", "Skylet", "ResponseFile=delete\r\n"}}, false);
        finishing.result = c.finishes;
        SetupRun run = MakeRun(c.mode);
        if (c.mode.uninstall) {
            run.UninstallSelected(true);
            EXPECT_EQ((c.finishes ? "remove cache " : "uninstall ") + GetSuiteDataFolder(), finishing.calls.back());
        } else {
            run.InstallSelected();
        }
        EXPECT_EQ(c.report, view.log.back());
    }
}

// The cache folder is the program's own folder on the usual uninstall
// route: it goes only once the completion report (whose texts come from its
// language files) and the package setup program in it have run.
TEST_F(RunTest, CacheFolderGoesAfterTheReportAndThePackageSetup) {
    Register({{"Skylet", "Skylet", "ResponseFile=delete\r\n"}}, false);
    PackageFolder package("");
    ASSERT_EQ(Widen(package.program()), manager->FindPackageSetupExe());
    struct OrderView : RecordingView {
        RecordingFinishing* finishing = nullptr;
        size_t callsAtReport = 99;
        bool ReportComplete(bool succeeded) override {
            callsAtReport = finishing->calls.size();
            return RecordingView::ReportComplete(succeeded);
        }
    } order;
    order.entries = view.entries;
    struct PackageCheck : RecordingFinishing {
        std::string record;
        bool packageRanBefore = false;
        void RemoveCacheFolder(const std::string& cache) override {
            packageRanBefore = doubles::ReadRecordMap(record).count("Ended") == 1;
            RecordingFinishing::RemoveCacheFolder(cache);
        }
    } check;
    check.record = package.record();
    order.finishing = &check;
    SetupRun run(order, *manager, check, kUninstall);
    run.UninstallSelected(true);
    EXPECT_EQ(1u, order.callsAtReport) << "only the registration was removed before the report";
    ASSERT_EQ(2u, check.calls.size());
    EXPECT_EQ("remove cache " + GetSuiteDataFolder(), check.calls[1]);
    EXPECT_TRUE(check.packageRanBefore);
}

// The engine's uninstall finish and the window's, which splits it around the
// completion report, take the same steps on the real machine: the
// registration first, then the cache folder, and the cache only when the
// registration went, so that an entry that stays still names a Setup.exe.
TEST_F(RunTest, BothUninstallFinishesKeepTheCacheWhileTheEntryStays) {
    const std::string entryKey = testsupport::kUninstallEntryKey;
    struct Case {
        const char* what;
        bool window;       // the window's run, else CSetupHelper::UninstallComplete
        bool entryStays;  // somebody gave the entry a sub key of its own
    };
    const Case cases[] = {
        {"engine, entry goes", false, false},
        {"engine, entry stays", false, true},
        {"window, entry goes", true, false},
        {"window, entry stays", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        Register({{"Skylet", "Skylet", "ResponseFile=delete\r\n"}}, false);
        const std::string cache = PrepareCacheFolder();
        ASSERT_EQ(GetSuiteDataFolder(), cache);
        ASSERT_TRUE(testsupport::WriteFileBytes(cache + "Setup.exe", "cached"));
        CSetupHelper helper;
        ASSERT_TRUE(CRegUnInstall().Register());
        HKEY sub = nullptr;
        if (c.entryStays) {
            ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, (entryKey + "\\Sub").c_str(), 0, nullptr, 0,
                                                     KEY_ALL_ACCESS, nullptr, &sub, nullptr));
            RegCloseKey(sub);
        }

        if (c.window) {
            HelperFinishing real(helper);
            SetupRun run(view, *manager, real, kUninstall);
            run.UninstallSelected(true);
            EXPECT_EQ(c.entryStays ? "complete failed" : "complete ok", view.log.back());
        } else {
            EXPECT_EQ(!c.entryStays, helper.UninstallComplete(cache));
        }

        HKEY entry = nullptr;
        const bool entryThere = RegOpenKeyExA(HKEY_LOCAL_MACHINE, entryKey.c_str(), 0, KEY_READ, &entry) == ERROR_SUCCESS;
        if (entry) RegCloseKey(entry);
        EXPECT_EQ(c.entryStays, entryThere);
        EXPECT_EQ(c.entryStays, testsupport::FileExists(cache + "Setup.exe"));
        EXPECT_FALSE(SuiteSubKeyExists("Skylet"));
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, entryKey.c_str());
        DeleteFileA((cache + "Setup.exe").c_str());
        RemoveSuiteDataFolder();
        ASSERT_FALSE(testsupport::DirectoryExists(cache));
    }
}

// The window's check of the progress step, in the window's words.
TEST_F(RunTest, ProgressStepWithoutMaximumFailsTheWindowsCheck) {
    Register({}, false);
    struct NoMaximumView : RecordingView {
        void StepProgress(int& newPosition, int& maximum) override {
            newPosition = 1;
            maximum = 0;
        }
    } broken;
    SetupRun run(broken, *manager, finishing, kInstall);
    EXPECT_THROW(run.InstallApp(L"", L"Alpha"), testsupport::ProcessEnded);
    ASSERT_FALSE(seams.debugTexts.empty());
    const std::string prefix = "Assertion failed: SetupProgressBar->Max != 0, file Main, line ";
    EXPECT_EQ(prefix, seams.debugTexts.back().substr(0, prefix.size())) << seams.debugTexts.back();
}

// A progress bar of the kit with a track of its own.
class TestProgressBar : public VqCustomProgressBar_Temp {
public:
    TestProgressBar() : VqCustomProgressBar_Temp(nullptr) {}
    int GetTrackLength() override { return 100; }
    int GetTrackOffset() override { return 0; }
};

// The worker's reads and writes of the controls all happen on the window's
// thread, which handles messages while it waits for the worker; the list
// may be gone once the window has closed.
TEST_F(RunTest, ControlsAreTouchedOnTheWindowThreadOnly) {
    Register({{"Skylet", "Skylet", "ResponseFile=delete\r\n"}, {"Farlet", "Farlet", "ResponseFile=delete\r\n"}},
             true);
    TThread::PrepareSynchronize();
    auto list = std::make_unique<TListView>(nullptr);
    TListView* listMember = list.get();
    for (const auto& entry : view.entries) {
        TListItem* item = list->Items()->Add();
        item->SetChecked(true);
        for (const std::wstring& text : entry.texts) item->SubItems()->Add(text);
    }
    TLabel status(nullptr);
    TLabel percent(nullptr);
    TestProgressBar progress;
    std::vector<DWORD> reportThreads;
    ControlsRunView controls(
        &listMember, &status, &percent, &progress, [&](bool) { reportThreads.push_back(GetCurrentThreadId()); },
        [&](bool succeeded) {
            reportThreads.push_back(GetCurrentThreadId());
            EXPECT_TRUE(succeeded);
            EXPECT_EQ(Lang(L"Uninstalled"), Narrow(listMember->Items()->Item(0)->SubItems()->Strings(0)));
            EXPECT_EQ(Lang(L"Uninstalled"), Narrow(listMember->Items()->Item(1)->SubItems()->Strings(0)));
            // The window frees its list as it closes.
            list.reset();
            listMember = nullptr;
            return false;
        });
    SetupRun run(controls, *manager, finishing, kUninstall);
    RunOnWorker([&] { run.UninstallSelected(true); });

    EXPECT_EQ(std::vector<DWORD>{GetCurrentThreadId()}, reportThreads);
    EXPECT_EQ(Lang(L"Complete"), Narrow(status.Caption()));
    EXPECT_EQ("100 %", Narrow(percent.Caption()));
    EXPECT_EQ(3, progress.Position());
    EXPECT_EQ(3, progress.Max());
    for (const char* name : {"Skylet", "Farlet", "Tarsel"}) EXPECT_TRUE(Uninstalled(name)) << name;
}

// The silent run: with "Skylet" or "Farlet" found every checked entry goes;
// without, nothing is uninstalled and only the package setup program runs.
TEST_F(RunTest, SilentRunUninstallsTheSelectionOrRunsOnlyThePackageSetup) {
    TThread::PrepareSynchronize();
    PackageFolder package("");
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<bool> checks;
        bool found;
        std::vector<std::string> removed;
        bool hasArgs;
    };
    const Case cases[] = {
        {"found", {"Brimwatch", "Quillfan", "Skylet"}, {true, false, true}, true, {"Brimwatch", "Skylet"}, false},
        {"not found", {"Brimwatch", "Quillfan"}, {true, false}, false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        DeleteFileA(package.record().c_str());
        std::vector<AppSpec> apps;
        for (const std::string& name : c.names) apps.push_back({name, name, "ResponseFile=delete\r\n"});
        Register(apps, true);
        auto list = std::make_unique<TListView>(nullptr);
        TListView* listMember = list.get();
        for (size_t i = 0; i < c.names.size(); ++i) {
            TListItem* item = list->Items()->Add();
            item->SetCaption(manager->GetAppInfo(static_cast<int>(i)).DisplayName);
            item->SetChecked(c.checks[i]);
            for (int column = 0; column < 4; ++column) item->SubItems()->Add(L"");
        }
        RunSilentUninstall(&listMember, *manager, finishing, c.hasArgs, c.found);
        for (const std::string& name : c.names) {
            const bool expected = std::find(c.removed.begin(), c.removed.end(), name) != c.removed.end();
            EXPECT_EQ(expected, Uninstalled(name)) << name;
        }
        EXPECT_FALSE(Uninstalled("Tarsel"));
        EXPECT_TRUE(finishing.calls.empty());
        EXPECT_TRUE(seams.boxes.empty());
        const auto record = doubles::ReadRecordMap(package.record());
        EXPECT_EQ(c.hasArgs ? "-s" : "", record.count("Arguments") ? record.at("Arguments") : "<not run>");
    }
}

// ---- install run --------------------------------------------------------------

TEST_F(RunTest, InstallOfThreeCheckedEntriesRecordsAndFinishes) {
    Register({{"Alpha", "Alpha", ""}, {"Beta", "Beta", ""}, {"Gamma", "Gamma", ""}, {"Delta", "Delta", ""}}, true);
    view.entries[static_cast<size_t>(IndexOf("Delta"))].checked = false;
    manager->SetRootPath("D:\\Chosen\\Korvane III\\");

    SetupRun run = MakeRun(kInstall);
    EXPECT_EQ(0, run.InstallSelected());

    std::vector<std::string> expected = {"range 0 3", "status " + Lang(L"Preparing..."), "percent 0 %"};
    const char* percents[] = {"33 %", "66 %", "100 %"};
    int step = 0;
    for (int i = 0; i < 4; ++i) {
        const std::string name = Narrow(manager->GetAppInfo(i).DisplayName);
        if (name == "Delta") continue;
        const std::string index = std::to_string(i);
        expected.push_back("entry " + index + ".0 " + Lang(L"Installing..."));
        expected.push_back("status " + Lang(L"Installing") + " " + name + " ... ");
        expected.push_back(std::string("percent ") + percents[step++]);
        expected.push_back("entry " + index + ".0 " + Lang(L"Installed"));
        expected.push_back("entry " + index + ".3 2.0");
    }
    expected.push_back("status " + Lang(L"Complete"));
    expected.push_back("percent 100 %");
    expected.push_back("complete ok");
    EXPECT_EQ(expected, view.log);
    EXPECT_EQ("1.0", Narrow(view.entries[static_cast<size_t>(IndexOf("Delta"))].texts[3]));
    // No program of the applications runs in an install.
    for (const char* name : {"Alpha", "Beta", "Gamma", "Delta"}) EXPECT_FALSE(Uninstalled(name)) << name;
    EXPECT_EQ("D:\\Chosen\\Korvane III\\", SuiteText("RootPath"));
    ASSERT_EQ(1u, finishing.calls.size());
    EXPECT_EQ("install D:\\Chosen\\Korvane III\\ | " + GetSuiteDataFolder(), finishing.calls[0]);
    EXPECT_NE(seams.debugTexts.end(),
              std::find(seams.debugTexts.begin(), seams.debugTexts.end(), "m_SetupHelper->InstallComplete(obj,path);"));
}

// ---- the suite's running programs -----------------------------------------------

// The programs not closing stops a run before anything happens.
TEST_F(RunTest, SuiteStillRunningStopsEitherRunAtOnce) {
    Register({{"Skylet", "Skylet", "ResponseFile=delete\r\n"}}, true);
    windowtest::SuiteProgram shortcut(DoublesFolder() + "EcorShortcut.exe", "", dir() / "shortcut.record");
    ASSERT_TRUE(shortcut.ready());
    MakeRun(kUninstall).UninstallSelected(true);
    MakeRun(kInstall).InstallSelected();
    EXPECT_EQ((std::vector<std::string>{"running uninstall", "running install"}), view.log);
    EXPECT_FALSE(Uninstalled("Skylet"));
    EXPECT_EQ("<missing>", SuiteText("RootPath"));
    EXPECT_TRUE(finishing.calls.empty());
}

// ---- package setup program and the restart ---------------------------------------

std::string g_packageRecord;
bool g_packageEndedAtRestart = false;
BOOL WINAPI NoteRestart(char*, char*, DWORD, BOOL, BOOL) {
    testsupport::RecordingSeams::current().shutdownRequests++;
    for (const auto& line : doubles::ReadRecordLines(g_packageRecord)) {
        if (line.first == "Ended") g_packageEndedAtRestart = true;
    }
    return TRUE;
}

// The restart comes after the package setup program has run to its end;
// "-s" for a command line with arguments, nothing without.
TEST_F(RunTest, CompleteRunsThePackageSetupBeforeTheRestart) {
    Register({}, false);
    PackageFolder package("RunMs=300\r\n");
    ASSERT_EQ(Widen(package.program()), manager->FindPackageSetupExe());
    g_packageRecord = package.record();
    struct Case {
        RunMode mode;
        bool restart;
        const char* arguments;
    };
    for (const Case& c : {Case{kUninstall, true, "-s"}, Case{kSilent, false, ""}}) {
        SCOPED_TRACE(c.arguments);
        DeleteFileA(package.record().c_str());
        seams.shutdownRequests = 0;
        g_packageEndedAtRestart = false;
        platform::seams().initiateSystemShutdownA = NoteRestart;
        view.restartAnswer = c.restart;
        MakeRun(c.mode).Complete(true);
        const auto record = doubles::ReadRecordMap(package.record());
        EXPECT_EQ(c.arguments, record.count("Arguments") ? record.at("Arguments") : "<none>");
        EXPECT_EQ("0", record.count("ShowWindow") ? record.at("ShowWindow") : "<none>");
        EXPECT_EQ(c.restart ? 1 : 0, seams.shutdownRequests);
        EXPECT_EQ(c.restart, g_packageEndedAtRestart);
    }
}

// A window of this thread that would block a broadcasting child: the wait
// for the package setup program handles messages.
TEST(RunPackageSetupAt, StartsOnlyWhatExistsAndKeepsTheWindowsAnswering) {
    testsupport::TempDir dir;
    testsupport::RecordingSeams seams;
    const std::string program = dir / "ZentraSetup.exe";
    testsupport::CopyFileTo(DoublesFolder() + "ZentraSetup.exe", program);
    testsupport::WriteFileBytes(dir / "ZentraSetup.ini", "[Behaviour]\r\nBroadcast=1\r\nBroadcastTimeoutMs=2000\r\n");
    HWND window = CreateWindowExW(0, L"STATIC", L"runs test window", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(nullptr, window);

    EXPECT_FALSE(RunPackageSetupAt(L"", L"-s"));
    EXPECT_FALSE(RunPackageSetupAt(Widen(dir / "Missing.exe"), L"-s"));
    EXPECT_TRUE(RunPackageSetupAt(Widen(program), L"-s"));
    DestroyWindow(window);

    const auto record = doubles::ReadRecordMap(dir / "ZentraSetup.record");
    ASSERT_EQ(1u, record.count("Ended")) << "the wait ended before the program";
    for (const std::string& unanswered :
         doubles::RecordValues(doubles::ReadRecordLines(dir / "ZentraSetup.record"), "UnansweredWindow")) {
        EXPECT_EQ(std::string::npos, unanswered.find("runs test window")) << unanswered;
    }
    EXPECT_EQ("-s", record.at("Arguments"));
    EXPECT_TRUE(seams.boxes.empty());
}

// ---- the worker -----------------------------------------------------------------------

// Work on the worker may call onto this thread, which keeps handling
// messages while it waits; an exception comes back to the caller.
TEST(RunOnWorker, CallsBackAndPassesExceptionsOn) {
    TThread::PrepareSynchronize();
    DWORD workerThread = 0;
    DWORD calledOn = 0;
    RunOnWorker([&] {
        workerThread = GetCurrentThreadId();
        TThread::Synchronize([&] { calledOn = GetCurrentThreadId(); });
    });
    EXPECT_NE(GetCurrentThreadId(), workerThread);
    EXPECT_EQ(GetCurrentThreadId(), calledOn);
    EXPECT_THROW(RunOnWorker([] { throw std::runtime_error("worker"); }), std::runtime_error);
}

}  // namespace
