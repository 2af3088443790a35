#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "FinishingSupport.h"
#include "platform/Handles.h"
#include "setup/engine/DriverInstallers.h"
#include "setup/engine/RunSteps.h"
#include "support/TestSupport.h"

namespace {

using finishing::CurrentFolder;
using finishing::ReadRecord;
using testsupport::Widen;

// A running process of that program file, opened to be waited for; none
// when no process runs it.
platform::KernelHandle OpenProcessOf(const std::string& program) {
    std::vector<DWORD> ids;
    if (!ListProcessIds(ids)) return platform::KernelHandle();
    for (const DWORD id : ids) {
        platform::KernelHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
        if (!process) continue;
        char image[MAX_PATH * 2] = {};
        DWORD size = sizeof(image);
        if (QueryFullProcessImageNameA(process.get(), 0, image, &size) && lstrcmpiA(image, program.c_str()) == 0) {
            return process;
        }
    }
    return platform::KernelHandle();
}

// The folder part of a path as GetCurrentDirectory reports it.
std::string WithoutTrailingBackslash(std::string path) {
    if (path.size() > 3 && path.back() == '\\') path.pop_back();
    return path;
}

class RunProcessTest : public ::testing::Test {
protected:
    testsupport::TempDir temp;
    finishing::CurrentFolderKeeper keepFolder;
    testsupport::RecordingSeams seams;
    // A folder with blanks, as "Program Files" has.
    const std::string folder = temp / "Driver Folder\\";
    const std::string exe = folder + "Znio Ins.exe";

    void SetUp() override { ASSERT_TRUE(finishing::PlaceDouble("ZnIoIns.exe", exe)); }
};

// The program is named in quotes, followed directly by the parameters; it
// starts in its own folder, which stays the process's current folder.
TEST_F(RunProcessTest, StartsQuotedProgramInItsFolderAndWaits) {
    EXPECT_EQ(0, RunProcess(Widen(exe), L" -x 1", true, false));

    // Waited for: the double writes its record only after a pause.
    const auto record = ReadRecord(exe);
    ASSERT_FALSE(record.empty());
    EXPECT_EQ("\"" + exe + "\" -x 1", record.at("commandline"));
    EXPECT_EQ(WithoutTrailingBackslash(folder), record.at("folder"));
    EXPECT_EQ(WithoutTrailingBackslash(folder), CurrentFolder());
    EXPECT_EQ(std::vector<DWORD>{200}, seams.sleeps);
    EXPECT_TRUE(seams.boxes.empty());
}

TEST_F(RunProcessTest, ShowChoosesTheShowCommand) {
    const struct {
        bool show;
        const char* command;
    } cases[] = {{false, "0"}, {true, "1"}};  // SW_HIDE, SW_SHOWNORMAL
    for (const auto& c : cases) {
        SCOPED_TRACE(c.show);
        DeleteFileA((exe + ".record").c_str());
        EXPECT_EQ(0, RunProcess(Widen(exe), L"", true, c.show));
        const auto record = ReadRecord(exe);
        ASSERT_FALSE(record.empty());
        EXPECT_EQ("1", record.at("showflags"));
        EXPECT_EQ(c.command, record.at("show"));
        EXPECT_EQ("\"" + exe + "\"", record.at("commandline"));
    }
}

// The installer is held by an event until the test lets it go: the call
// returned while it certainly ran. Then it is waited for by its handle, so
// that it is gone before its folder is.
TEST_F(RunProcessTest, WithoutWaitReturnsWhileTheProgramRuns) {
    const std::string eventName = "KorvaneInstallerHold-" + std::to_string(GetCurrentProcessId());
    platform::KernelHandle release(CreateEventA(nullptr, TRUE, FALSE, eventName.c_str()));
    ASSERT_TRUE(release);
    ASSERT_TRUE(testsupport::WriteFileBytes(exe + ".ini", "[Behaviour]\r\nPauseMs=0\r\nHoldEvent=" + eventName + "\r\n"));
    EXPECT_EQ(0, RunProcess(Widen(exe), L"", false, false));
    const platform::KernelHandle running = OpenProcessOf(exe);
    EXPECT_TRUE(ReadRecord(exe).empty());
    SetEvent(release.get());
    ASSERT_TRUE(running) << "the installer is not running";
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(running.get(), 30000));
    EXPECT_FALSE(ReadRecord(exe).empty());
}

TEST_F(RunProcessTest, MissingProgramShowsTheSystemErrorCode) {
    EXPECT_EQ(1, RunProcess(Widen(folder + "missing.exe"), L"", true, false));
    ASSERT_EQ(1u, seams.boxes.size());
    EXPECT_EQ("CreateProcess failed (2).\n", seams.boxes[0].text);
    EXPECT_EQ("Error", seams.boxes[0].caption);
    EXPECT_EQ(static_cast<UINT>(MB_OK), seams.boxes[0].type);
    EXPECT_TRUE(seams.sleeps.empty());
}

// The command line ("exe"params) and the working folder must each fit 260
// ANSI characters with the terminator; a longer one is refused (never cut
// into the name of another program) and the current folder is left alone.
TEST_F(RunProcessTest, RefusesCommandLinesThatDoNotFitTheBuffer) {
    const std::string shortFolder = temp.path();
    const struct {
        size_t commandLineLength;
        bool attempted;
    } cases[] = {{259, true}, {260, false}, {400, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLineLength);
        SetCurrentDirectoryA(testsupport::ProgramFolder().c_str());
        seams.boxes.clear();
        // "exe" with parameters making up the rest; the exe itself is missing.
        const std::string missing = shortFolder + std::string(100, 'n') + ".exe";
        const std::string params(c.commandLineLength - missing.size() - 2, 'p');
        EXPECT_EQ(1, RunProcess(Widen(missing), Widen(params), true, false));
        ASSERT_EQ(1u, seams.boxes.size());
        const bool movedToFolder = CurrentFolder() == WithoutTrailingBackslash(shortFolder);
        EXPECT_EQ(c.attempted, movedToFolder);
        if (!c.attempted) {
            EXPECT_EQ("CreateProcess failed (206).\n", seams.boxes[0].text);
        }
    }
}

TEST_F(RunProcessTest, RefusesAWorkingFolderThatDoesNotFit) {
    const std::string before = CurrentFolder();
    const std::string deep = "C:\\" + std::string(200, 'd') + "\\" + std::string(100, 'e') + "\\x.exe";
    EXPECT_EQ(1, RunProcess(Widen(deep), L"", true, false));
    EXPECT_EQ(before, CurrentFolder());
    ASSERT_EQ(1u, seams.boxes.size());
    EXPECT_EQ("CreateProcess failed (206).\n", seams.boxes[0].text);
}

// ---- driver installers: run through the engine host placed in a folder
// with blanks, so that "the program's folder" is that folder.
class DriverInstallerTest : public ::testing::Test {
protected:
    testsupport::TempDir temp;
    const std::string programFolder = temp / "Program Folder\\";
    const std::string host = programFolder + "EngineHost.exe";
    const std::string ioInstaller = programFolder + "DrvResource\\Io\\ZnIoIns.exe";
    const std::string boardInstaller = programFolder + "DrvResource\\QDRV\\qdIns.exe";
};

TEST_F(DriverInstallerTest, EachRunsItsInstallerHiddenFromItsFolder) {
    ASSERT_TRUE(finishing::PlaceDouble("ZnIoIns.exe", ioInstaller));
    ASSERT_TRUE(finishing::PlaceDouble("qdIns.exe", boardInstaller));
    const struct {
        const char* command;
        std::string installer;
        std::string other;
    } cases[] = {{"io-driver", ioInstaller, boardInstaller}, {"board-driver", boardInstaller, ioInstaller}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        DeleteFileA((c.installer + ".record").c_str());
        DeleteFileA((c.other + ".record").c_str());
        // The host exits with 0: the installer's own exit code (7) is not looked at.
        EXPECT_EQ(0, finishing::RunEngineHost(host, c.command));
        const auto record = ReadRecord(c.installer);
        ASSERT_FALSE(record.empty());
        EXPECT_EQ("\"" + c.installer + "\"", record.at("commandline"));
        EXPECT_EQ(c.installer.substr(0, c.installer.find_last_of('\\')), record.at("folder"));
        EXPECT_EQ("0", record.at("show"));
        EXPECT_TRUE(ReadRecord(c.other).empty());
    }
    EXPECT_EQ("", finishing::HostBoxes(host));
}

// A missing port-I/O installer shows the start failure and the set-up goes
// on with the board driver.
TEST_F(DriverInstallerTest, MissingInstallerShowsTheBoxAndTheNextStepRuns) {
    ASSERT_TRUE(finishing::PlaceDouble("qdIns.exe", boardInstaller));
    EXPECT_EQ(0, finishing::RunEngineHost(host, "io-driver board-driver"));
    const std::string boxes = finishing::HostBoxes(host);
    // Missing file (2) or, as the folder is missing too, missing path (3).
    EXPECT_TRUE(boxes == "Error|CreateProcess failed (2).\n|0\n" ||
                boxes == "Error|CreateProcess failed (3).\n|0\n")
        << boxes;
    EXPECT_FALSE(ReadRecord(boardInstaller).empty());
}

}  // namespace
