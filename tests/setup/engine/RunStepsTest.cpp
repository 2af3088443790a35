#include <gtest/gtest.h>
#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "FinishingSupport.h"
#include "ManagerTestSupport.h"
#include "setup/engine/CacheFolder.h"
#include "setup/engine/RunSteps.h"
#include "support/TestSupport.h"
#include "tests/doubles/common/DoubleRecord.h"

namespace {

using enginetest::RemoveSuiteDataFolder;
using finishing::PendingDeletions;
using finishing::PendingIndex;
using testsupport::DoublesFolder;
using testsupport::Widen;

// ---- the suite's running programs -----------------------------------------------

// The main program's wait of 10 s, decided by the program itself: one that
// closes is waited for until its handle says it has ended (at most the 10 s
// asked), one that runs on is asked once and found running.
DWORD WaitUntilEnded(HANDLE object, DWORD ms) { return ::WaitForSingleObject(object, ms); }
DWORD AskOnce(HANDLE object, DWORD) { return ::WaitForSingleObject(object, 0); }

// How long a program may take to answer its close message: long for one
// that answers (it answers in milliseconds, later on a loaded machine), and
// short for the hung one, whose time-out the call must survive.
constexpr DWORD kAnswerMs = 10000;
constexpr DWORD kHungMs = 500;

// Each program and each answer: the messages and pauses of the table, a
// hung window counting as one that did not close.
TEST(CloseRunningSuite, EachProgramAndAnswer) {
    testsupport::TempDir dir;
    struct Case {
        const char* what;
        const char* program;
        const char* options;
        bool closes;
        std::vector<std::string> messages;
        std::vector<DWORD> sleeps;
        // The timed waits asked of the seam: one of these lists. A program
        // that closed may still be listed while it ends, or no longer.
        std::vector<std::vector<DWORD>> waits;
    };
    const std::vector<std::vector<DWORD>> none = {{}};
    const std::vector<std::vector<DWORD>> mainWait = {{10000}};
    const Case cases[] = {
        {"nothing runs", nullptr, "", true, {}, {}, none},
        {"main program closes on its message", "Korvane3.exe", "--title=KorvaneIIITarsel --mode=close", true,
         {"0x401"}, {3000}, {{}, {10000}}},
        {"main program ignores its message", "Korvane3.exe", "--title=KorvaneIIITarsel --mode=ignore", false,
         {"0x401"}, {3000}, mainWait},
        {"main program without a window", "Korvane3.exe", "", false, {}, {}, mainWait},
        {"splash window of another program", "Splash.exe", "--title=Splash --mode=close", true, {"0x7E8"}, {3000},
         none},
        {"shortcut program closes its window but runs on", "EcorShortcut.exe", "--title=EcorShortCut --mode=close "
         "--exit-delay-ms=20000", false, {"0x7E9"}, {3000}, none},
        {"hung main program", "Korvane3.exe", "--title=KorvaneIIITarsel --mode=hang", false, {"0x401"},
         {}, none},
    };
    // Another program with a window of the table: only its message counts.
    const std::string splash = dir / "Splash.exe";
    testsupport::CopyFileTo(DoublesFolder() + "Korvane3.exe", splash);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::RecordingSeams seams;
        seams.waitHandler = c.closes ? WaitUntilEnded : AskOnce;
        std::unique_ptr<enginetest::SuiteProgram> program;
        if (c.program) {
            const std::string path = std::string(c.program) == "Splash.exe" ? splash : DoublesFolder() + c.program;
            program = std::make_unique<enginetest::SuiteProgram>(path, c.options, dir / "suite.record");
            ASSERT_TRUE(program->ready());
        }
        const bool hung = std::string(c.options).find("--mode=hang") != std::string::npos;
        EXPECT_EQ(c.closes, CloseRunningSuite(hung ? kHungMs : kAnswerMs));
        if (program) {
            EXPECT_EQ(c.messages, program->Messages());
            // A program that did not close is still running: the call ended
            // on its own time-outs, not because the program went away.
            if (!c.closes) {
                EXPECT_TRUE(program->Running());
            }
        }
        EXPECT_EQ(c.sleeps, seams.sleeps);
        // The main program's 10 s went through the seam, which decided it.
        EXPECT_NE(c.waits.end(), std::find(c.waits.begin(), c.waits.end(), seams.waits))
            << "waits asked: " << seams.waits.size();
    }
}

// Only a program that did not answer in time, or a window that is still
// there, counts as not closed; one that went by itself before the message
// reached it did what was asked.
TEST(CloseRunningSuite, OnlyATimeOutOrAStayingWindowCountsAsNotClosed) {
    testsupport::TempDir dir;
    enginetest::SuiteProgram answering(DoublesFolder() + "Korvane3.exe", "--title=KorvaneIIITarsel --mode=ignore",
                                       dir / "answering.record");
    ASSERT_TRUE(answering.ready());
    const HWND live = FindWindowA("TMainForm", "KorvaneIIITarsel");
    ASSERT_NE(nullptr, live);
    EXPECT_TRUE(AskSuiteWindowToClose(live, WM_USER + 1, kAnswerMs));

    HWND gone = CreateWindowExW(0, L"STATIC", L"closed by itself", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                nullptr);
    ASSERT_NE(nullptr, gone);
    DestroyWindow(gone);
    ASSERT_FALSE(IsWindow(gone));
    EXPECT_TRUE(AskSuiteWindowToClose(gone, WM_USER + 1, kAnswerMs));

    enginetest::SuiteProgram hung(DoublesFolder() + "Korvane3.exe", "--title=KorvaneIIITarsel --mode=hang --life-ms=8000",
                                  dir / "hung.record");
    ASSERT_TRUE(hung.ready());
    HWND hungWindow = nullptr;
    for (HWND w = nullptr; (w = FindWindowExA(nullptr, w, "TMainForm", "KorvaneIIITarsel")) != nullptr;) {
        if (w != live) hungWindow = w;
    }
    ASSERT_NE(nullptr, hungWindow);
    EXPECT_FALSE(AskSuiteWindowToClose(hungWindow, WM_USER + 1, kHungMs));
}

// The process list is read whole, however many processes run: the buffer
// grows until the ids fit.
TEST(CloseRunningSuite, ProcessListGrowsUntilEveryIdFits) {
    std::vector<DWORD> whole;
    ASSERT_TRUE(ListProcessIds(whole));
    ASSERT_GT(whole.size(), 2u) << "Wine's own services run beside this program";
    std::vector<DWORD> fromOne;
    ASSERT_TRUE(ListProcessIds(fromOne, 1));
    EXPECT_GT(fromOne.size(), 2u);
    EXPECT_NE(fromOne.end(), std::find(fromOne.begin(), fromOne.end(), GetCurrentProcessId()));
}

// ---- lock file, registry records ---------------------------------------------------

TEST(LockFile, CreatedOnceAndDeletedAtRestart) {
    testsupport::ScopedPendingRenames pendingRenames;
    const std::string path = GetLockFilePath();
    ASSERT_EQ(GetSuiteDataFolder() + "lock", path);
    const std::string folder = PrepareCacheFolder();
    ASSERT_EQ(GetSuiteDataFolder(), folder);
    DeleteFileA(path.c_str());
    ASSERT_FALSE(LockFileExists());
    EXPECT_TRUE(CreateLockFile(folder));
    EXPECT_TRUE(LockFileExists());
    EXPECT_NE(std::string::npos, PendingIndex(PendingDeletions(), path));
    // One of an earlier run stays as it is.
    testsupport::WriteFileBytes(path, "earlier");
    EXPECT_TRUE(CreateLockFile(folder));
    EXPECT_EQ("earlier", testsupport::ReadFileBytes(path));
    RemoveSuiteDataFolder();
}

// A run whose preparation failed ("") or named another folder makes no lock
// file and schedules no restart deletion, even where the data folder is.
TEST(LockFile, NeverMadeWithoutAPreparedFolder) {
    testsupport::ScopedPendingRenames pendingRenames;
    testsupport::TempDir other;
    ASSERT_EQ(GetSuiteDataFolder(), PrepareCacheFolder());
    const std::vector<std::string> before = PendingDeletions();
    for (const std::string& prepared : {std::string(), other.path()}) {
        SCOPED_TRACE(prepared);
        EXPECT_FALSE(CreateLockFile(prepared));
        EXPECT_FALSE(LockFileExists());
        EXPECT_FALSE(testsupport::FileExists(other / "lock"));
        EXPECT_EQ(before, PendingDeletions());
    }
    RemoveSuiteDataFolder();
}

TEST(WriteModelTypeWmi, StatusOnlyWhenOpenedAndRead) {
    enginetest::SuiteKeyGuard guard;
    testsupport::TempDir dir;
    const std::string library = dir / "BoardWmi.dll";
    testsupport::CopyFileTo(DoublesFolder() + "BoardWmi.dll", library);
    struct Case {
        const char* behaviour;
        DWORD written;  // 0: no value
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"Status=5\r\n", 5, {"ZnWMI_Open", "ZnWMI_GetDeviceStatus", "ZnWMI_Close"}},
        {"StatusResult=0\r\n", 0, {"ZnWMI_Open", "ZnWMI_GetDeviceStatus", "ZnWMI_Close"}},
        {"Open=0\r\n", 0, {"ZnWMI_Open"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, enginetest::kSuiteKey, "Model Type WMI");
        DeleteFileA((dir / "BoardWmi.record").c_str());
        testsupport::WriteFileBytes(dir / "BoardWmi.ini", std::string("[Behaviour]\r\n") + c.behaviour);
        WriteModelTypeWmiFrom(Widen(library));
        DWORD value = 0;
        DWORD size = sizeof(value);
        const bool present = RegGetValueA(HKEY_LOCAL_MACHINE, enginetest::kSuiteKey, "Model Type WMI", RRF_RT_REG_DWORD,
                                          nullptr, &value, &size) == ERROR_SUCCESS;
        EXPECT_EQ(c.written != 0, present);
        if (present) {
            EXPECT_EQ(c.written, value);
        }
        const auto lines = doubles::ReadRecordLines(dir / "BoardWmi.record");
        EXPECT_EQ(c.calls, doubles::RecordValues(lines, "Call"));
        if (c.calls.size() > 1) {
            EXPECT_EQ("0xA0000000", doubles::ReadRecordMap(dir / "BoardWmi.record")["Device"]);
        }
    }
    // A missing library writes nothing and shows nothing.
    testsupport::RecordingSeams seams;
    WriteModelTypeWmiFrom(Widen(dir / "Missing.dll"));
    EXPECT_TRUE(seams.boxes.empty());
    // The library stays loaded in the program; the test lets it go to clean up.
    while (HMODULE module = GetModuleHandleW(Widen(library).c_str())) FreeLibrary(module);
}

// Without the program's folder the path would be relative, and the loader
// would take a library of that name from wherever its search finds one
// (here: the current folder). Such a path is never loaded.
TEST(WriteModelTypeWmi, NeverLoadsARelativePath) {
    enginetest::SuiteKeyGuard guard;
    testsupport::TempDir dir;
    CreateDirectoryA((dir / "DrvResource").c_str(), nullptr);
    const std::string library = dir / "DrvResource\\BoardWmi.dll";
    testsupport::CopyFileTo(DoublesFolder() + "BoardWmi.dll", library);
    testsupport::WriteFileBytes(dir / "DrvResource\\BoardWmi.ini", "[Behaviour]\r\nStatus=5\r\n");
    char saved[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, saved);
    ASSERT_TRUE(SetCurrentDirectoryA(dir.path().c_str()));
    WriteModelTypeWmiFrom(L"DrvResource\\BoardWmi.dll");
    WriteModelTypeWmiFrom(L"");
    SetCurrentDirectoryA(saved);
    EXPECT_EQ(nullptr, GetModuleHandleW(Widen(library).c_str()));
    EXPECT_TRUE(doubles::ReadRecordLines(dir / "DrvResource\\BoardWmi.record").empty());
    EXPECT_NE(ERROR_SUCCESS, RegGetValueA(HKEY_LOCAL_MACHINE, enginetest::kSuiteKey, "Model Type WMI",
                                          RRF_RT_REG_DWORD, nullptr, nullptr, nullptr));
    while (HMODULE module = GetModuleHandleW(Widen(library).c_str())) FreeLibrary(module);
}

}  // namespace
