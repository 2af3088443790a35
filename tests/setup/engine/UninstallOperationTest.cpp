// The silent uninstall of one application: its command line and hidden
// start, the waits for the program, the setup-engine processes and the
// response file, the result codes and the stop and start of "PcaSvc".
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "ManagerTestSupport.h"
#include "setup/engine/SetupManager.h"

namespace {

using enginetest::InstallUninstallDouble;
using enginetest::ReadUninstallRecord;
using enginetest::SetSuiteValue;

// ---- timed waits in tests ---------------------------------------------
// Real waits, cut short: 180 s become kEngineWaitCapMs, the wait for the
// uninstall program at most 30 s. The ids of the waited processes are kept.
DWORD g_engineWaitCapMs = 15000;
std::vector<DWORD> g_waitedIds;
// Called on each wait for a setup-engine process, when set, with the
// process and the wait's number (1 for the first).
void (*g_onEngineWait)(HANDLE, size_t) = nullptr;
// An engine such a handler started, and where; ended with the test.
std::string g_secondEngineFolder;
std::unique_ptr<enginetest::RunningEngine> g_secondEngine;

DWORD CappedWait(HANDLE object, DWORD ms) {
    if (ms == INFINITE) return ::WaitForSingleObject(object, 30000);
    g_waitedIds.push_back(GetProcessId(object));
    if (g_onEngineWait) g_onEngineWait(object, g_waitedIds.size());
    return ::WaitForSingleObject(object, std::min(ms, g_engineWaitCapMs));
}

// The response file of the running test, for the pause handlers below.
std::string g_responseFile;
size_t g_responsePauses = 0;

// The response file goes during the third pause of a second: the wait must
// have counted exactly three, whatever the machine's load.
void DeleteResponseFileInThirdPause(DWORD ms) {
    if (ms == 1000 && ++g_responsePauses == 3) DeleteFileA(g_responseFile.c_str());
}

// A pause of a second lasts until the response file is gone (the helper of
// the uninstall double deletes it a moment after its start, later on a
// loaded machine), at most 30 s; the others are shortened.
void PauseUntilResponseFileGone(DWORD ms) {
    if (ms != 1000) {
        ::Sleep(ms == 500 ? 100 : 10);
        return;
    }
    const ULONGLONG deadline = GetTickCount64() + 30000;
    while (GetFileAttributesA(g_responseFile.c_str()) != INVALID_FILE_ATTRIBUTES && GetTickCount64() < deadline) {
        ::Sleep(10);
    }
}

size_t CountOf(const std::vector<DWORD>& values, DWORD value) {
    return static_cast<size_t>(std::count(values.begin(), values.end(), value));
}

class UninstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        enginetest::RemovePcaService();
        g_engineWaitCapMs = 15000;
        g_waitedIds.clear();
        g_onEngineWait = nullptr;
        g_responseFile = ResponseFile();
        g_responsePauses = 0;
        seams_.waitHandler = CappedWait;
    }
    void TearDown() override {
        g_secondEngine.reset();
        for (const std::string& program : engines_) enginetest::EndEngine(program);
    }

    // Registers the uninstall double as the application "Foo" with a
    // response file next to it.
    void RegisterFoo(const std::string& behaviourLines) {
        const std::string program = InstallUninstallDouble(app_.path(), behaviourLines);
        testsupport::WriteFileBytes(ResponseFile(), "[response]\r\n");
        SetSuiteValue("Foo", "Uninstall", program);
    }
    // An engine stand-in beside the uninstall double, ended afterwards.
    void AddEngine(const std::string& name) { engines_.push_back(enginetest::InstallSetupEngine(app_.path(), name)); }
    std::string ResponseFile() const { return app_ / "setup.iss"; }
    int Run(bool removeAll = false) { return operation_.Execute(L"Foo", removeAll); }

    enginetest::SuiteKeyGuard suite_;
    testsupport::TempDir app_;
    testsupport::RecordingSeams seams_;
    UnInstallOperation operation_;
    std::vector<std::string> engines_;
};

// ---- command line and start --------------------------------------------

TEST_F(UninstallTest, RunsTheProgramHiddenWithTheResponseFile) {
    struct Row {
        bool removeAll;
        std::string arguments;
    } rows[] = {
        {false, "-s -u -f1\"" + ResponseFile() + "\""},
        {true, "-s -u -removeall -f1\"" + ResponseFile() + "\""},
    };
    for (const Row& row : rows) {
        RegisterFoo("ResponseFile=delete\r\n");
        EXPECT_EQ(UNINSTALL_DONE, Run(row.removeAll));
        const auto record = ReadUninstallRecord(app_.path());
        EXPECT_EQ(row.arguments, record.at("Arguments"));
        EXPECT_EQ("1", record.at("UsesShowWindow"));
        EXPECT_EQ(std::to_string(SW_HIDE), record.at("ShowWindow"));
        // No folder is given: the program inherits ours.
        char ours[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, ours);
        EXPECT_EQ(ours, record.at("WorkingFolder"));
        DeleteFileA((app_ / "uninstall-record.txt").c_str());
    }
}

TEST_F(UninstallTest, EmptyKeyDoesNothing) {
    RegisterFoo("ResponseFile=delete\r\n");
    enginetest::PcaServiceRegistration service;
    ASSERT_TRUE(service.registered());
    ASSERT_TRUE(service.Start());
    EXPECT_EQ(UNINSTALL_EMPTY_KEY, operation_.Execute(L"", true));
    EXPECT_TRUE(ReadUninstallRecord(app_.path()).empty());
    EXPECT_TRUE(seams_.sleeps.empty());
    EXPECT_TRUE(seams_.debugTexts.empty());
    EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), service.State());
}

// The normal order of waits: the service polls, the program, 3 s, one pass.
TEST_F(UninstallTest, ProgramThatCleansUpGivesDone) {
    RegisterFoo("ResponseFile=delete\r\n");
    EXPECT_EQ(UNINSTALL_DONE, Run());
    EXPECT_FALSE(testsupport::FileExists(ResponseFile()));
    // No "PcaSvc": four polls, then "Finish STOP"; then the 3 s before the search.
    EXPECT_EQ((std::vector<DWORD>{500, 500, 500, 500, 500, 3000}), seams_.sleeps);
    ASSERT_FALSE(seams_.waits.empty());
    EXPECT_EQ(static_cast<DWORD>(INFINITE), seams_.waits.front());
    EXPECT_TRUE(g_waitedIds.empty());
}

// ---- setup-engine processes --------------------------------------------

TEST(SetupEngineName, Rule) {
    struct Row {
        const wchar_t* name;
        bool engine;
    } rows[] = {
        {L"IKernel.exe", true},   {L"ikernel.exe", false},  {L"IKernel.exe.bak", false},
        {L"Setup00.tmp", true},   {L"SetABCD.tmp", true},   {L"Setup00.tmpx", true},
        {L"Setup.tmp", false},    {L"setup00.tmp", false},  {L"Setup00.TMP", false},
        {L"Setup000.tmp", false}, {L"Set", false},          {L"", false},
        {L"<unknown>", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.engine, IsSetupEngineProcessName(row.name)) << testsupport::Narrow(row.name);
    }
}

TEST_F(UninstallTest, WaitsForALingeringEngineThatEnds) {
    AddEngine("IKernel.exe");
    RegisterFoo("ResponseFile=delete\r\nSpawnEngine=IKernel.exe\r\nEngineLingerMs=4000\r\n");
    EXPECT_EQ(UNINSTALL_DONE, Run());
    const DWORD engine = enginetest::ReadEnginePid(engines_[0], 0);
    ASSERT_NE(0u, engine);
    EXPECT_EQ(std::vector<DWORD>{engine}, g_waitedIds);
    EXPECT_EQ(1u, CountOf(seams_.waits, 180000));
}

TEST_F(UninstallTest, EngineThatNeverEndsGivesCode2) {
    g_engineWaitCapMs = 500;
    AddEngine("IKernel.exe");
    RegisterFoo("ResponseFile=delete\r\nSpawnEngine=IKernel.exe\r\nEngineLingerMs=600000\r\n");
    EXPECT_EQ(UNINSTALL_ENGINE_STILL_RUNNING, Run());
    EXPECT_EQ(std::vector<DWORD>{180000}, std::vector<DWORD>(seams_.waits.begin() + 1, seams_.waits.end()));
}

// Only the names of the rule are waited for, and each found one starts a new
// pass, until a pass finds none. The first wait starts a second engine and
// ends the first; the second engine runs until its own wait ends it, so the
// next pass finds it however long that pass takes to look.
void EndEachAfterStartingASecond(HANDLE engine, size_t wait) {
    if (wait == 1) {
        g_secondEngine = std::make_unique<enginetest::RunningEngine>(g_secondEngineFolder, "Setup00.tmp", 600000);
    }
    TerminateProcess(engine, 0);
}

TEST_F(UninstallTest, OnlyMatchingNamesAreWaitedForPassAfterPass) {
    testsupport::TempDir a, b, c, d;
    enginetest::RunningEngine matching(a.path(), "Setup00.tmp", 600000);
    enginetest::RunningEngine shortName(b.path(), "Setup.tmp", 600000);
    enginetest::RunningEngine lowerCase(c.path(), "setup00.tmp", 600000);
    ASSERT_NE(0u, matching.pid());
    ASSERT_NE(0u, shortName.pid());
    ASSERT_NE(0u, lowerCase.pid());
    g_secondEngineFolder = d.path();
    g_onEngineWait = EndEachAfterStartingASecond;
    EXPECT_TRUE(WaitForInstallerProcesses());
    ASSERT_TRUE(g_secondEngine);
    EXPECT_NE(0u, g_secondEngine->pid());
    EXPECT_EQ((std::vector<DWORD>{matching.pid(), g_secondEngine->pid()}), g_waitedIds);
    EXPECT_EQ(3000u, seams_.sleeps.front());
}

// ---- response file -----------------------------------------------------

TEST_F(UninstallTest, ResponseFileThatStaysGivesCode3After300Pauses) {
    RegisterFoo("ResponseFile=keep\r\n");
    EXPECT_EQ(UNINSTALL_RESPONSE_FILE_STAYED, Run());
    EXPECT_EQ(300u, CountOf(seams_.sleeps, 1000));
}

TEST_F(UninstallTest, ResponseFileThatGoesLaterGivesDone) {
    seams_.sleepHandler = DeleteResponseFileInThirdPause;
    RegisterFoo("ResponseFile=keep\r\n");
    EXPECT_EQ(UNINSTALL_DONE, Run());
    EXPECT_EQ(3u, CountOf(seams_.sleeps, 1000));
}

TEST_F(UninstallTest, WaitUntilFileGoneCountsItsPauses) {
    EXPECT_TRUE(operation_.WaitUntilFileGone(testsupport::Widen(app_ / "absent").c_str()));
    EXPECT_TRUE(seams_.sleeps.empty());
    testsupport::WriteFileBytes(app_ / "present", "x");
    EXPECT_FALSE(operation_.WaitUntilFileGone(testsupport::Widen(app_ / "present").c_str()));
    EXPECT_EQ(std::vector<DWORD>(300, 1000), seams_.sleeps);
}

// ---- what no result code of the program's own covers -------------------

// A REG_SZ value of that many characters stored without a terminator.
void SetUnterminatedUninstall(size_t length) {
    enginetest::CreateSuiteKey("Foo");
    HKEY key = nullptr;
    const std::string path = std::string(enginetest::kSuiteKey) + "\\Foo";
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    const std::wstring text = L"C:\\" + std::wstring(length - 3, L'u');
    RegSetValueExW(key, L"Uninstall", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                   static_cast<DWORD>(text.size() * sizeof(wchar_t)));
    RegCloseKey(key);
}

TEST_F(UninstallTest, UnreadableUninstallProgramGivesCode4) {
    struct Row {
        const char* what;
        void (*prepare)();
    } rows[] = {
        {"no sub key", [] {}},
        {"no value", [] { enginetest::CreateSuiteKey("Foo"); }},
        {"empty value", [] { SetSuiteValue("Foo", "Uninstall", ""); }},
        {"value too long", [] { SetSuiteValue("Foo", "Uninstall", "C:\\" + std::string(300, 'u')); }},
        {"value filling the buffer without terminator", [] { SetUnterminatedUninstall(MAX_PATH); }},
    };
    for (const Row& row : rows) {
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, enginetest::kSuiteKey);
        row.prepare();
        EXPECT_EQ(UNINSTALL_NO_PROGRAM, Run()) << row.what;
        EXPECT_NE(0u, GetLastError()) << row.what;
    }
}

TEST_F(UninstallTest, MissingProgramFailsAtOnceWithoutABox) {
    SetSuiteValue("Foo", "Uninstall", app_ / "Missing.exe");
    struct Run {
        UnInstallOperation* operation;
        int result = -1;
        DWORD error = 0;
        static DWORD WINAPI Main(void* context) {
            Run* run = static_cast<Run*>(context);
            run->result = run->operation->Execute(L"Foo", false);
            run->error = GetLastError();
            return 0;
        }
    };
    // Left to leak if it hangs: the thread may still use it.
    Run* outcome = new Run{&operation_};
    HANDLE thread = CreateThread(nullptr, 0, Run::Main, outcome, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    // A shell error box would hold the run until someone closed it.
    const bool ended = ::WaitForSingleObject(thread, 20000) == WAIT_OBJECT_0;
    CloseHandle(thread);
    ASSERT_TRUE(ended) << "the start waits for a person";
    std::unique_ptr<Run> owned(outcome);
    EXPECT_EQ(UNINSTALL_START_FAILED, outcome->result);
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), outcome->error);
}

// ---- "PcaSvc" ----------------------------------------------------------

TEST_F(UninstallTest, StopWithoutTheServicePollsFourTimes) {
    EXPECT_TRUE(operation_.StopPcaService());
    EXPECT_EQ((std::vector<DWORD>{500, 500, 500, 500, 500}), seams_.sleeps);
    EXPECT_EQ(std::vector<std::string>{"Finish STOP"}, seams_.debugTexts);
    EXPECT_TRUE(StartPcaService());
}

TEST_F(UninstallTest, StopEndsARunningServiceAndStartRunsItAgain) {
    enginetest::PcaServiceRegistration service;
    ASSERT_TRUE(service.registered());
    ASSERT_TRUE(service.Start());
    seams_.sleepHandler = [](DWORD ms) { ::Sleep(ms / 5); };
    EXPECT_TRUE(operation_.StopPcaService());
    EXPECT_TRUE(service.WaitForState(SERVICE_STOPPED));
    ASSERT_FALSE(seams_.debugTexts.empty());
    EXPECT_EQ("Finish STOP", seams_.debugTexts.back());
    for (size_t i = 0; i + 1 < seams_.debugTexts.size(); ++i) {
        EXPECT_NE("RUNNING", seams_.debugTexts[i]) << "a stop request was not sent";
    }
    EXPECT_EQ(500u, seams_.sleeps.back());

    EXPECT_TRUE(StartPcaService());
    EXPECT_TRUE(service.WaitForState(SERVICE_RUNNING));
}

TEST_F(UninstallTest, StopOfAStoppedServiceDoesNotPoll) {
    enginetest::PcaServiceRegistration service;
    ASSERT_TRUE(service.registered());
    ASSERT_TRUE(service.Start());
    ASSERT_TRUE(service.Stop());
    EXPECT_TRUE(operation_.StopPcaService());
    EXPECT_EQ(std::vector<DWORD>{500}, seams_.sleeps);
    EXPECT_EQ(std::vector<std::string>{"Finish STOP"}, seams_.debugTexts);
}

// ---- the whole road through the catalogue ------------------------------

TEST_F(UninstallTest, CatalogueRunsTheRegisteredUninstallProgram) {
    enginetest::PcaServiceRegistration service;
    ASSERT_TRUE(service.registered());
    ASSERT_TRUE(service.Start());
    // Pauses shortened, not gone: the helper deletes the response file 200 ms
    // after its start, which a loaded machine may delay, so the response
    // file's pauses last until it is gone. The uninstall program ends only
    // after starting that helper, so the engine stand-in stays long enough
    // to be found after it, even on a loaded machine.
    seams_.sleepHandler = PauseUntilResponseFileGone;
    AddEngine("IKernel.exe");
    RegisterFoo("ResponseFile=later\r\nDeleteAfterMs=200\r\nSpawnEngine=IKernel.exe\r\nEngineLingerMs=4000\r\n");
    enginetest::WriteAppSetupIni(app_ / "AppSetup.ini", "Name=Foo\r\nDowngradeNotify=1\r\n");
    SetSuiteValue("Foo", "AppSetup", app_.path());

    CSetupManager manager;
    ASSERT_EQ(1u, manager.GetAppCount());
    const _KORVANE_APP_INFOW foo = manager.GetAppInfo(0);
    EXPECT_EQ(UNINSTALL_DONE, manager.Execute(foo.Name, foo.DowngradeNotify != 0));
    EXPECT_EQ("-s -u -removeall -f1\"" + ResponseFile() + "\"", ReadUninstallRecord(app_.path()).at("Arguments"));
    EXPECT_FALSE(testsupport::FileExists(ResponseFile()));
    EXPECT_EQ(static_cast<DWORD>(SERVICE_STOPPED), service.State());
    EXPECT_EQ(1u, g_waitedIds.size());
}

}  // namespace
