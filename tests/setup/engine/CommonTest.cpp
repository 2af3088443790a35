#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "FinishingSupport.h"
#include "setup/engine/Common.h"
#include "support/TestSupport.h"

namespace {

using finishing::CurrentFolder;
using finishing::MakeDirectoryLink;
using finishing::PendingDeletions;
using finishing::PendingIndex;
using finishing::RemoveLeftLink;
using finishing::ReadRecord;
using testsupport::Widen;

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

TEST_F(RunProcessTest, WithoutWaitReturnsWhileTheProgramRuns) {
    EXPECT_EQ(0, RunProcess(Widen(exe), L"", false, false));
    EXPECT_TRUE(ReadRecord(exe).empty());
    // Let it finish before the folder is removed.
    for (int i = 0; i < 200 && ReadRecord(exe).empty(); ++i) Sleep(50);
    EXPECT_FALSE(ReadRecord(exe).empty());
    Sleep(100);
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

// ---- ToUpper: the C library's toupper, so only a to z change.
TEST(ToUpperTest, ChangesOnlyAsciiLetters) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"Zentra Corp.", "ZENTRA CORP."}, {"", ""}, {"a-z_09", "A-Z_09"}, {"\xE9t\xE9", "\xE9T\xE9"}};
    for (const auto& c : cases) EXPECT_EQ(c.out, ToUpper(c.in)) << c.in;
    EXPECT_EQ("", ToUpper(nullptr));
}

// ---- DeleteFolder / CopyFolder
TEST(DeleteFolderTest, DeletesTheFolderWithItsContents) {
    testsupport::TempDir temp;
    const struct {
        const char* suffix;
    } cases[] = {{""}, {"\\"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suffix);
        const std::string folder = temp / "victim";
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA((folder + "\\sub").c_str(), nullptr));
        ASSERT_TRUE(testsupport::WriteFileBytes(folder + "\\sub\\f.txt", "x"));
        ASSERT_TRUE(testsupport::WriteFileBytes(folder + "\\g.txt", "y"));
        ASSERT_TRUE(SetFileAttributesA((folder + "\\g.txt").c_str(), FILE_ATTRIBUTE_READONLY));
        EXPECT_TRUE(DeleteFolder((folder + c.suffix).c_str()));
        EXPECT_FALSE(testsupport::DirectoryExists(folder));
    }
    EXPECT_TRUE(testsupport::DirectoryExists(temp.path()));
}

TEST(DeleteFolderTest, RefusesWhatIsNotAnExistingFolder) {
    testsupport::TempDir temp;
    ASSERT_TRUE(testsupport::WriteFileBytes(temp / "file.txt", "x"));
    const std::string missing = temp / "missing";
    const std::string file = temp / "file.txt";
    const char* cases[] = {nullptr, "", missing.c_str(), file.c_str()};
    for (const char* c : cases) EXPECT_FALSE(DeleteFolder(c)) << (c ? c : "(null)");
    EXPECT_TRUE(testsupport::FileExists(file));
}

// A link inside the folder to a folder outside it, and a folder that is
// itself such a link: the links go, nothing of what they point to. Wine
// cannot remove a link of the host's file system; there the link is all that
// stays, and the delete says the folder is not gone.
TEST(DeleteFolderTest, RemovesLinksWithoutEnteringThem) {
    testsupport::TempDir temp;
    const std::string outside = temp / "outside";
    ASSERT_TRUE(CreateDirectoryA(outside.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((outside + "\\inner").c_str(), nullptr));
    ASSERT_TRUE(testsupport::WriteFileBytes(outside + "\\keep.txt", "keep"));
    ASSERT_TRUE(testsupport::WriteFileBytes(outside + "\\inner\\deep.txt", "deep"));
    const std::string folder = temp / "victim";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((folder + "\\own").c_str(), nullptr));
    ASSERT_TRUE(testsupport::WriteFileBytes(folder + "\\own\\file.txt", "x"));
    if (!MakeDirectoryLink(folder + "\\link", outside)) GTEST_SKIP() << "no directory link can be made here";
    const std::string linked = temp / "linked";
    ASSERT_TRUE(MakeDirectoryLink(linked, outside));

    const bool folderGone = DeleteFolder((folder + "\\").c_str());
    const bool linkedGone = DeleteFolder(linked.c_str());

    EXPECT_EQ("keep", testsupport::ReadFileBytes(outside + "\\keep.txt"));
    EXPECT_EQ("deep", testsupport::ReadFileBytes(outside + "\\inner\\deep.txt"));
    EXPECT_EQ(folderGone, GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(linkedGone, GetFileAttributesA(linked.c_str()) == INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(testsupport::DirectoryExists(folder + "\\own"));
    RemoveLeftLink(folder + "\\link");
    RemoveLeftLink(linked);
    if (!folderGone) {
        EXPECT_TRUE(RemoveDirectoryA(folder.c_str())) << "more than the link stayed";
    }
}

class CopyFolderTest : public ::testing::Test {
protected:
    testsupport::TempDir temp;
    const std::string source = temp / "source";

    void SetUp() override {
        ASSERT_TRUE(CreateDirectoryA(source.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA((source + "\\sub").c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA((source + "\\sub\\deeper").c_str(), nullptr));
        ASSERT_TRUE(testsupport::WriteFileBytes(source + "\\Setup.exe", "program"));
        ASSERT_TRUE(testsupport::WriteFileBytes(source + "\\sub\\a.txt", "a"));
        ASSERT_TRUE(testsupport::WriteFileBytes(source + "\\sub\\deeper\\b.txt", "b"));
    }
};

const std::vector<std::string> kSourceTree = {"Setup.exe", "sub\\", "sub\\a.txt", "sub\\deeper\\",
                                              "sub\\deeper\\b.txt"};

// The contents (not the folder itself) land in the destination, which is
// created when missing; a source with a trailing backslash (as the program
// folder is given) copies the same.
TEST_F(CopyFolderTest, CopiesContentsWithSubFoldersIntoNewOrExistingDestination) {
    const struct {
        const char* sourceSuffix;
        const char* destination;
        bool existsBefore;
    } cases[] = {{"", "new", false}, {"\\", "withslash\\", false}, {"", "existing", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.destination);
        const std::string destination = temp / c.destination;
        if (c.existsBefore) {
            ASSERT_TRUE(CreateDirectoryA(destination.c_str(), nullptr));
        }
        EXPECT_TRUE(CopyFolder((source + c.sourceSuffix).c_str(), destination.c_str()));
        EXPECT_EQ(kSourceTree, finishing::FolderTree(destination));
        EXPECT_EQ("b", testsupport::ReadFileBytes(destination + "\\sub\\deeper\\b.txt"));
    }
}

TEST_F(CopyFolderTest, ReplacesFilesAlreadyPresent) {
    const std::string destination = temp / "dest";
    ASSERT_TRUE(CreateDirectoryA(destination.c_str(), nullptr));
    ASSERT_TRUE(testsupport::WriteFileBytes(destination + "\\Setup.exe", "old"));
    ASSERT_TRUE(testsupport::WriteFileBytes(destination + "\\keep.txt", "k"));
    EXPECT_TRUE(CopyFolder(source.c_str(), destination.c_str()));
    EXPECT_EQ("program", testsupport::ReadFileBytes(destination + "\\Setup.exe"));
    EXPECT_EQ("k", testsupport::ReadFileBytes(destination + "\\keep.txt"));
}

TEST_F(CopyFolderTest, RefusesEmptySourceAndPathsPastTheBuffer) {
    const std::string destination = temp / "dest";
    EXPECT_FALSE(CopyFolder("", destination.c_str()));
    EXPECT_FALSE(CopyFolder(nullptr, destination.c_str()));

    // Full source path of 256 characters is the longest that fits "\*".
    const std::string longSource = "C:\\" + std::string(254, 's');
    ASSERT_EQ(257u, longSource.size());
    EXPECT_FALSE(CopyFolder(longSource.c_str(), destination.c_str()));

    const std::string longDestination = "C:\\" + std::string(252, 'd') + "\\" + std::string(3, 'e');
    ASSERT_EQ(259u, longDestination.size());
    EXPECT_FALSE(CopyFolder(source.c_str(), longDestination.c_str()));
}

// A destination that cannot be created (its parent is a file) gets nothing,
// and the copy says so, though Wine's shell reports success for it.
TEST_F(CopyFolderTest, UncreatableDestinationGetsNothing) {
    ASSERT_TRUE(testsupport::WriteFileBytes(temp / "plainfile", "x"));
    const std::vector<std::string> before = finishing::FolderTree(temp.path());
    EXPECT_FALSE(CopyFolder(source.c_str(), (temp / "plainfile\\cache\\").c_str()));
    EXPECT_EQ(before, finishing::FolderTree(temp.path()));
    EXPECT_EQ("x", testsupport::ReadFileBytes(temp / "plainfile"));
}

// ---- LeaveFolder / ScheduleTreeDeletionAtRestart

// What can go goes now; a file in use and the folders above it are left to
// the restart, contents before their folder.
TEST(ScheduleTreeDeletionAtRestart, DeletesWhatItCanAndSchedulesTheRest) {
    testsupport::TempDir dir;
    const std::string cache = dir / "cache\\";
    CreateDirectoryA(cache.c_str(), nullptr);
    CreateDirectoryA((cache + "Sub").c_str(), nullptr);
    testsupport::WriteFileBytes(cache + "free.txt", "x");
    testsupport::WriteFileBytes(cache + "Sub\\busy.exe", "x");
    HANDLE busy = CreateFileA((cache + "Sub\\busy.exe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, busy);
    ScheduleTreeDeletionAtRestart(cache);
    CloseHandle(busy);

    EXPECT_FALSE(testsupport::FileExists(cache + "free.txt"));
    const std::vector<std::string> pending = PendingDeletions();
    const size_t file = PendingIndex(pending, cache + "Sub\\busy.exe");
    const size_t sub = PendingIndex(pending, cache + "Sub");
    const size_t top = PendingIndex(pending, cache.substr(0, cache.size() - 1));
    ASSERT_NE(std::string::npos, file);
    ASSERT_NE(std::string::npos, sub);
    ASSERT_NE(std::string::npos, top);
    EXPECT_LT(file, sub);
    EXPECT_LT(sub, top);
}

// A link inside the cache folder, to a folder outside it: the link goes (or
// is scheduled to go) as itself, and nothing of its target is deleted or
// scheduled. The same for a cache folder that is itself a link.
TEST(ScheduleTreeDeletionAtRestart, RemovesLinksWithoutEnteringThem) {
    testsupport::TempDir dir;
    const std::string outside = dir / "outside";
    CreateDirectoryA(outside.c_str(), nullptr);
    testsupport::WriteFileBytes(outside + "\\keep.txt", "keep");
    const std::string cache = dir / "cache\\";
    CreateDirectoryA(cache.c_str(), nullptr);
    testsupport::WriteFileBytes(cache + "free.txt", "x");
    if (!MakeDirectoryLink(cache + "link", outside)) GTEST_SKIP() << "no directory link can be made here";
    const std::string linkedCache = dir / "linked-cache";
    ASSERT_TRUE(MakeDirectoryLink(linkedCache, outside));

    EXPECT_TRUE(ScheduleTreeDeletionAtRestart(cache));
    EXPECT_TRUE(ScheduleTreeDeletionAtRestart(linkedCache + "\\"));

    EXPECT_EQ("keep", testsupport::ReadFileBytes(outside + "\\keep.txt"));
    EXPECT_FALSE(testsupport::FileExists(cache + "free.txt"));
    const std::vector<std::string> pending = PendingDeletions();
    for (const std::string& path : pending) {
        EXPECT_NE(0, lstrcmpiA(path.c_str(), (cache + "link\\keep.txt").c_str()));
        EXPECT_NE(0, lstrcmpiA(path.c_str(), (linkedCache + "\\keep.txt").c_str()));
        EXPECT_NE(0, lstrcmpiA(path.c_str(), outside.c_str()));
    }
    for (const std::string& link : {cache + "link", linkedCache}) {
        const bool gone = GetFileAttributesA(link.c_str()) == INVALID_FILE_ATTRIBUTES;
        EXPECT_TRUE(gone || PendingIndex(pending, link) != std::string::npos) << link;
        // Whatever stays of a link is taken away here, before the folder's
        // own clean-up could enter it.
        RemoveLeftLink(link);
    }
}

TEST(LeaveFolder, MovesOutOnlyFromInside) {
    testsupport::TempDir dir;
    char saved[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, saved);
    const std::string inside = dir / "cache\\Io";
    CreateDirectoryA((dir / "cache").c_str(), nullptr);
    CreateDirectoryA(inside.c_str(), nullptr);

    SetCurrentDirectoryA(dir.path().c_str());
    LeaveFolder(dir / "cache\\");
    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, current);
    EXPECT_EQ(0, lstrcmpiA((dir.path().substr(0, dir.path().size() - 1)).c_str(), current)) << current;

    SetCurrentDirectoryA(inside.c_str());
    LeaveFolder(dir / "CACHE\\");
    GetCurrentDirectoryA(MAX_PATH, current);
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, MAX_PATH);
    EXPECT_EQ(0, lstrcmpiA(system, current)) << current;
    EXPECT_TRUE(RemoveDirectoryA(inside.c_str())) << "the folder is no longer in use";
    SetCurrentDirectoryA(saved);
}

}  // namespace
