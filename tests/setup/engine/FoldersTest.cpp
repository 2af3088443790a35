#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "FinishingSupport.h"
#include "setup/engine/Folders.h"
#include "support/TestSupport.h"

namespace {

using finishing::MakeDirectoryLink;
using finishing::PendingDeletions;
using finishing::PendingIndex;
using finishing::RemoveLeftLink;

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
    finishing::CurrentFolderKeeper keepFolder;
    testsupport::TempDir dir;
    const std::string inside = dir / "cache\\Io";
    CreateDirectoryA((dir / "cache").c_str(), nullptr);
    CreateDirectoryA(inside.c_str(), nullptr);

    SetCurrentDirectoryA(dir.path().c_str());
    LeaveFolder(dir / "cache\\");
    std::string current = finishing::CurrentFolder();
    EXPECT_EQ(0, lstrcmpiA((dir.path().substr(0, dir.path().size() - 1)).c_str(), current.c_str())) << current;

    SetCurrentDirectoryA(inside.c_str());
    LeaveFolder(dir / "CACHE\\");
    current = finishing::CurrentFolder();
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, MAX_PATH);
    EXPECT_EQ(0, lstrcmpiA(system, current.c_str())) << current;
    EXPECT_TRUE(RemoveDirectoryA(inside.c_str())) << "the folder is no longer in use";
}

}  // namespace
