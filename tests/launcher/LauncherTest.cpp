// The launcher run as its own process under Wine, in a folder of its own
// with the server double beside it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LauncherProcess.h"
#include "support/TestSupport.h"

using launchertest::DebuggedProcess;
using launchertest::RunField;
using launchertest::ServerRuns;
using testsupport::TempDir;
using ::testing::ElementsAre;

namespace {

const std::string kLauncherName = "Skylet Server Launcher.exe";
const std::string kServerName = "Skylet Server.exe";
constexpr DWORD kExitTimeout = 20000;

// A folder holding a copy of the launcher and, unless told otherwise, the
// server double.
struct LauncherFolder {
    explicit LauncherFolder(bool withServer = true) {
        EXPECT_TRUE(testsupport::CopyFileTo(testsupport::ProgramFolder() + kLauncherName, dir / kLauncherName));
        if (withServer) {
            EXPECT_TRUE(testsupport::CopyFileTo(testsupport::DoublesFolder() + kServerName, dir / kServerName));
        }
    }
    std::string launcher() const { return dir / kLauncherName; }
    // The server keeps the mutex for `milliseconds` after it starts.
    void ServerHoldsMutex(DWORD milliseconds = 30000) const {
        testsupport::WriteFileBytes(dir / "skylet-server-hold.txt", std::to_string(milliseconds));
    }
    // ... and takes it only once the process that started it has ended, so
    // that the launcher's own handle, which lives as long as the launcher,
    // never counts as a holder.
    void ServerTakesMutexAfterItsStarter() const {
        testsupport::WriteFileBytes(dir / "skylet-server-after-parent.txt", "");
    }
    TempDir dir;
};

// Ends the server doubles of the runs that still hold the mutex.
void EndServers(const std::vector<std::string>& runs) {
    for (const std::string& run : runs) {
        const DWORD pid = static_cast<DWORD>(std::stoul(RunField(run, "pid")));
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
        if (process == nullptr) continue;
        TerminateProcess(process, 0);
        // The next test needs the mutex free: its holder's end is the evidence.
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, 30000)) << "server " << pid << " did not end";
        CloseHandle(process);
    }
}

bool StartProgram(const std::string& program, const std::string& workingFolder) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    std::string commandLine = "\"" + program + "\"";
    if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                        workingFolder.c_str(), &startup, &process)) {
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

std::string WithoutTrailingBackslash(std::string path) {
    while (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
}

bool SamePath(const std::string& a, const std::string& b) {
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) == CSTR_EQUAL;
}

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(launchertest::MutexExists()) << "a mutex left by someone else"; }
    void TearDown() override { EXPECT_FALSE(launchertest::MutexExists()) << "the test left the mutex behind"; }
};

// ---- Another process holds the mutex: end with 0, start nothing ------------

struct HolderCase {
    const char* name;
    bool serverIsHolder;  // else this test process holds it
};

class SecondLauncherTest : public LauncherTest, public ::testing::WithParamInterface<HolderCase> {};

TEST_P(SecondLauncherTest, EndsWithZeroWithoutStartingTheServer) {
    LauncherFolder folder;
    HANDLE ownMutex = nullptr;
    std::vector<std::string> holderRuns;
    if (GetParam().serverIsHolder) {
        folder.ServerHoldsMutex();
        ASSERT_TRUE(StartProgram(folder.dir / kServerName, folder.dir.path()));
        holderRuns = ServerRuns(folder.dir.path(), 1, 20000);
        ASSERT_EQ(holderRuns.size(), 1u);
        ASSERT_EQ(RunField(holderRuns[0], "mutex"), "created");
    } else {
        ownMutex = CreateMutexW(nullptr, FALSE, launchertest::kMutexName);
        ASSERT_NE(ownMutex, nullptr);
    }

    {
        DebuggedProcess launcher(folder.launcher(), folder.dir.path());
        ASSERT_TRUE(launcher.started());
        ASSERT_TRUE(launcher.WaitForExit(kExitTimeout));
        EXPECT_EQ(launcher.exitCode(), 0u);
        EXPECT_THAT(launcher.texts(),
                    ElementsAre("Create Mutex /n", "Create Mutex not NULL/n", "Create Mutex failed, error code = 183\n",
                                "Create Mutex exit 0 /n", "Create Mutex exit 0-1 /n"));
        // Whatever it starts joins its job: the count is the evidence that
        // it started no server (nor anything else).
        EXPECT_EQ(1u, launcher.processesInJob());
    }
    EXPECT_EQ(ServerRuns(folder.dir.path(), 0, 0).size(), holderRuns.size());
    EXPECT_TRUE(launchertest::MutexExists()) << "the holder still has it";

    EndServers(holderRuns);
    if (ownMutex) CloseHandle(ownMutex);
}

INSTANTIATE_TEST_SUITE_P(Holders, SecondLauncherTest,
                         ::testing::Values(HolderCase{"ThisProcess", false}, HolderCase{"RunningServer", true}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// ---- The mutex is free: start the server hidden from the own folder ---------

class FirstLauncherTest : public LauncherTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FirstLauncherTest, StartsTheServerHiddenFromItsOwnFolderAndEndsWithZero) {
    const bool serverHoldsMutex = GetParam();
    LauncherFolder folder;
    if (serverHoldsMutex) {
        folder.ServerHoldsMutex();
        folder.ServerTakesMutexAfterItsStarter();
    }
    TempDir workingFolder;  // the server inherits the launcher's, not its folder

    std::vector<std::string> texts;
    {
        DebuggedProcess launcher(folder.launcher(), workingFolder.path());
        ASSERT_TRUE(launcher.started());
        ASSERT_TRUE(launcher.WaitForExit(kExitTimeout));
        EXPECT_EQ(launcher.exitCode(), 0u);
        texts = launcher.texts();
        EXPECT_EQ(2u, launcher.processesInJob()) << "the launcher and the server it started";
    }
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0], "Create Mutex /n");
    EXPECT_EQ(texts[1], "Create Mutex not NULL/n");
    EXPECT_EQ(texts[2], "Create Mutex failed, error code = 0\n");
    EXPECT_TRUE(SamePath(texts[3], folder.dir / kServerName)) << texts[3];
    EXPECT_EQ(texts[4], "Create Server /n");

    const std::vector<std::string> runs = ServerRuns(folder.dir.path(), 1, 20000);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(RunField(runs[0], "show"), std::to_string(SW_HIDE));
    EXPECT_TRUE(SamePath(RunField(runs[0], "module"), folder.dir / kServerName)) << runs[0];
    EXPECT_TRUE(SamePath(WithoutTrailingBackslash(RunField(runs[0], "folder")),
                         WithoutTrailingBackslash(workingFolder.path())))
        << runs[0];
    EXPECT_EQ(RunField(runs[0], "args"), "");

    if (serverHoldsMutex) {
        EXPECT_EQ(RunField(runs[0], "mutex"), "created") << "the launcher's handle went with it";
        EXPECT_TRUE(launchertest::MutexExists());
        EndServers(runs);
    } else {
        EXPECT_FALSE(launchertest::MutexExists()) << "nobody holds it once the launcher ended";
    }
}

INSTANTIATE_TEST_SUITE_P(ServerHoldsMutex, FirstLauncherTest, ::testing::Bool(),
                         [](const auto& paramInfo) { return std::string(paramInfo.param ? "Holds" : "DoesNotHold"); });

// ---- No server beside it: the failed start goes unnoticed --------------------

TEST_F(LauncherTest, FolderWithoutTheServerEndsWithZeroAndShowsNothing) {
    LauncherFolder folder(false);
    DebuggedProcess launcher(folder.launcher(), folder.dir.path());
    ASSERT_TRUE(launcher.started());
    bool sawVisibleWindow = false;
    while (!launcher.WaitForExit(20)) {
        for (const auto& window : launchertest::ProcessWindows(launcher.processId())) {
            sawVisibleWindow = sawVisibleWindow || window.visible;
        }
        if (sawVisibleWindow) break;  // e.g. an error box that would block
    }
    EXPECT_FALSE(sawVisibleWindow);
    ASSERT_TRUE(launcher.WaitForExit(kExitTimeout));
    EXPECT_EQ(launcher.exitCode(), 0u);
    const std::vector<std::string> texts = launcher.texts();
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_TRUE(SamePath(texts[3], folder.dir / kServerName)) << texts[3];
    EXPECT_EQ(texts[4], "Create Server /n");
}

// ---- A path too long for the server's name: start nothing rather than a cut path

TEST_F(LauncherTest, ServerPathThatDoesNotFitStartsNothing) {
    TempDir base;
    // The launcher's own path fits in 260 characters, the folder plus
    // "\Skylet Server.exe" does not.
    std::string folder = WithoutTrailingBackslash(base.path());
    while (folder.size() < 246) {
        folder += "\\" + std::string(std::min<size_t>(60, 246 - folder.size() - 1), 'd');
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
    }
    const std::string launcherPath = folder + "\\L.exe";
    ASSERT_LT(launcherPath.size(), 260u);
    ASSERT_GE(folder.size() + 18, 260u);
    ASSERT_TRUE(testsupport::CopyFileTo(testsupport::ProgramFolder() + kLauncherName, launcherPath));

    DebuggedProcess launcher(launcherPath, base.path());
    ASSERT_TRUE(launcher.started());
    ASSERT_TRUE(launcher.WaitForExit(kExitTimeout));
    EXPECT_EQ(launcher.exitCode(), 0u);
    EXPECT_THAT(launcher.texts(),
                ElementsAre("Create Mutex /n", "Create Mutex not NULL/n", "Create Mutex failed, error code = 0\n"));
}

// ---- The name is taken by another kind of object: no handle -----------------

TEST_F(LauncherTest, NameTakenByAnEventLeavesTheHiddenDialogUntilClosedFromOutside) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, launchertest::kMutexName);
    ASSERT_NE(event, nullptr);
    LauncherFolder folder;

    // The screen where the dialog would appear (its template puts it at the
    // top left corner), before and while it lives.
    const RECT screenArea = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const RECT cornerArea = {0, 0, std::min(800L, screenArea.right), std::min(600L, screenArea.bottom)};
    const std::vector<DWORD> before = launchertest::CaptureSettledScreen(cornerArea, 5000);

    DebuggedProcess launcher(folder.launcher(), folder.dir.path());
    ASSERT_TRUE(launcher.started());
    const HWND dialog = launchertest::WaitForWindow(launcher.processId(), "#32770", "Skylet Server Launcher", 10000);
    ASSERT_NE(dialog, nullptr);
    // A dialog manager shows a dialog without WS_VISIBLE when its modal loop
    // first finds the queue empty. A sent message is handled only inside the
    // loop's wait for messages, so three answered round trips prove that the
    // loop has passed that point (the first may be handled before the loop).
    for (int trip = 0; trip < 3; ++trip) {
        DWORD_PTR answer = 0;
        ASSERT_NE(0, SendMessageTimeoutW(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer)) << "trip " << trip;
    }
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_TRUE(GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW) << "hidden despite its style";
    EXPECT_FALSE(launcher.WaitForExit(0)) << "it stays";
    EXPECT_THAT(launcher.texts(), ElementsAre("Create Mutex /n"));
    EXPECT_TRUE(ServerRuns(folder.dir.path(), 0, 0).empty());

    RECT dialogArea = {};
    GetWindowRect(dialog, &dialogArea);
    ASSERT_TRUE(IntersectRect(&dialogArea, &dialogArea, &cornerArea)) << "the dialog is not in the corner";
    // Windows of tests running beside this one may come and go: a difference
    // counts only when it stays.
    size_t changedInDialogArea = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::vector<DWORD> after = launchertest::CaptureSettledScreen(cornerArea, 3000);
        ASSERT_EQ(after.size(), before.size());
        changedInDialogArea = 0;
        for (LONG y = dialogArea.top; y < dialogArea.bottom; ++y) {
            for (LONG x = dialogArea.left; x < dialogArea.right; ++x) {
                const size_t i = static_cast<size_t>(y) * cornerArea.right + x;
                changedInDialogArea += before[i] != after[i];
            }
        }
        if (changedInDialogArea == 0) break;
        Sleep(500);
    }
    EXPECT_EQ(changedInDialogArea, 0u) << "the screen under the dialog changed";

    // (Its icons are not asked for from here: Wine keeps icons per process,
    // so WM_GETICON and WM_QUERYDRAGICON give nothing across processes.)

    // The About item of the system menu opens the About box, which is shown.
    PostMessageW(dialog, WM_SYSCOMMAND, 0x0010, 0);
    const HWND about =
        launchertest::WaitForWindow(launcher.processId(), "#32770", "About Skylet Server Launcher", 10000);
    ASSERT_NE(about, nullptr);
    for (int i = 0; i < 250 && !IsWindowVisible(about); ++i) Sleep(20);  // shown once its loop idles
    EXPECT_TRUE(IsWindowVisible(about));
    PostMessageW(about, WM_CLOSE, 0, 0);
    for (int i = 0; i < 250 && IsWindow(about); ++i) Sleep(20);
    EXPECT_FALSE(IsWindow(about));
    EXPECT_FALSE(IsWindowVisible(dialog));

    PostMessageW(dialog, WM_CLOSE, 0, 0);
    ASSERT_TRUE(launcher.WaitForExit(kExitTimeout));
    EXPECT_EQ(launcher.exitCode(), 0u);
    EXPECT_TRUE(ServerRuns(folder.dir.path(), 0, 0).empty());
    CloseHandle(event);
}

}  // namespace
