#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "FinishingSupport.h"
#include "fileutl/WinFileFind.h"
#include "platform/Handles.h"
#include "setup/engine/Folders.h"
#include "support/TestSupport.h"

namespace {

using finishing::MakeDirectoryLink;
using finishing::MakeFileLink;
using finishing::PendingDeletions;
using finishing::PendingIndex;
using finishing::RemoveLeftLink;

bool WriteWide(const std::wstring& path, const std::string& bytes) {
    platform::KernelHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file && WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

bool ExistsWide(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// True when the folder above path lists it, also while it is marked for
// deletion (Windows then opens it no more, so Exists says false).
bool IsListed(const std::string& path) {
    tessa::WinFileFindA find;
    return find.Open(path.c_str());
}

bool HasAttribute(const std::string& path, DWORD attribute) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & attribute) != 0;
}

// True when path lies in folder (any letter case).
bool IsBelow(const std::string& path, const std::string& folder) {
    const std::string prefix = WithBackslash(folder);
    return path.size() > prefix.size() && lstrcmpiA(path.substr(0, prefix.size()).c_str(), prefix.c_str()) == 0;
}

// A file or folder another program has open. Without sharing delete it
// cannot go now; sharing delete, it can only be marked for deletion, and
// goes when this lets it go.
class HeldEntry {
public:
    explicit HeldEntry(const std::wstring& path, DWORD share = FILE_SHARE_READ)
        : handle_(CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                              nullptr)) {}
    bool held() const { return static_cast<bool>(handle_); }
    void Release() { handle_.reset(); }

private:
    platform::KernelHandle handle_;
};

// folder with free.txt and Sub\busy.exe, for a test to keep busy.
bool MakeTreeWithBusyFile(const std::string& folder) {
    const std::string base = WithBackslash(folder);
    return CreateDirectoryA(base.c_str(), nullptr) && CreateDirectoryA((base + "Sub").c_str(), nullptr) &&
           testsupport::WriteFileBytes(base + "free.txt", "free") &&
           testsupport::WriteFileBytes(base + "Sub\\busy.exe", "busy");
}

// A folder outside the tree that links point to: nothing of it may change.
struct LinkTarget {
    std::string path;

    bool Make() const {
        return CreateDirectoryA(path.c_str(), nullptr) && CreateDirectoryA((path + "\\inner").c_str(), nullptr) &&
               testsupport::WriteFileBytes(path + "\\keep.txt", "keep") &&
               testsupport::WriteFileBytes(path + "\\inner\\deep.txt", "deep") &&
               testsupport::WriteFileBytes(path + "\\busy.txt", "busy") &&
               SetFileAttributesA((path + "\\keep.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    }
    void ExpectUntouched() const {
        EXPECT_EQ("keep", testsupport::ReadFileBytes(path + "\\keep.txt"));
        EXPECT_TRUE(HasAttribute(path + "\\keep.txt", FILE_ATTRIBUTE_READONLY)) << "the target's attributes changed";
        EXPECT_EQ("deep", testsupport::ReadFileBytes(path + "\\inner\\deep.txt"));
        EXPECT_EQ("busy", testsupport::ReadFileBytes(path + "\\busy.txt"));
    }
    void ExpectNothingScheduledBelow(const std::vector<std::string>& pending) const {
        for (const std::string& entry : pending) EXPECT_FALSE(IsBelow(entry, path)) << entry;
    }
};

// The tree functions side by side, for tables.
enum class Tree { Delete, Empty, Schedule };
const char* Name(Tree function) {
    return function == Tree::Delete ? "DeleteFolder" : function == Tree::Empty ? "EmptyFolder" : "Schedule";
}
// How a failing parameterised test names its function.
void PrintTo(Tree function, std::ostream* out) { *out << Name(function); }
bool RunTree(Tree function, const std::string& path) {
    switch (function) {
        case Tree::Delete:
            return DeleteFolder(path.c_str());
        case Tree::Empty:
            return EmptyFolder(path.c_str());
        case Tree::Schedule:
            return ScheduleTreeDeletionAtRestart(path);
    }
    return false;
}

// Wine follows a link on every open, so a tree delete there can only leave a
// link where it is (or schedule it); Windows removes it as a link.
bool LinksStay() { return testsupport::RunningUnderWine(); }

// Under Wine the tests make links of the host's file system, which always
// works; a file system of Windows may take none.
#define SKIP_WHEN_LINK_FAILS(made)                                                                 \
    do {                                                                                            \
        if (!(made)) {                                                                              \
            ASSERT_FALSE(testsupport::RunningUnderWine()) << "a link of the host could not be made"; \
            GTEST_SKIP() << "no link can be made here";                                             \
        }                                                                                           \
    } while (false)

// ---- DeleteFolder / EmptyFolder

// Read-only files and folders go too (Explorer marks customised folders
// read-only); EmptyFolder keeps the folder itself. Any number of trailing
// backslashes names the same folder.
TEST(DeleteFolderTest, DeletesTheTreeWithReadOnlyEntries) {
    const struct {
        Tree function;
        const char* suffix;
    } cases[] = {{Tree::Delete, ""},  {Tree::Delete, "\\"},   {Tree::Delete, "\\\\\\"},
                 {Tree::Empty, ""},   {Tree::Empty, "\\\\"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(Name(c.function)) + " \"" + c.suffix + "\"");
        testsupport::TempDir temp;
        const std::string folder = temp / "victim";
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA((folder + "\\sub").c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA((folder + "\\sub\\deeper").c_str(), nullptr));
        ASSERT_TRUE(testsupport::WriteFileBytes(folder + "\\sub\\f.txt", "x"));
        ASSERT_TRUE(testsupport::WriteFileBytes(folder + "\\sub\\deeper\\d.txt", "d"));
        ASSERT_TRUE(testsupport::WriteFileBytes(folder + "\\g.txt", "y"));
        ASSERT_TRUE(SetFileAttributesA((folder + "\\g.txt").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
        ASSERT_TRUE(SetFileAttributesA((folder + "\\sub\\deeper").c_str(), FILE_ATTRIBUTE_READONLY));
        ASSERT_TRUE(SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_READONLY));

        EXPECT_TRUE(RunTree(c.function, folder + c.suffix));

        if (c.function == Tree::Empty) {
            EXPECT_TRUE(testsupport::DirectoryExists(folder));
            EXPECT_EQ(std::vector<std::string>(), finishing::FolderTree(folder));
        } else {
            EXPECT_FALSE(Exists(folder));
        }
        EXPECT_TRUE(testsupport::DirectoryExists(temp.path()));
    }
}

// Names outside the ANSI code page (this machine's is 1252) are deleted,
// and what has to wait for the restart is scheduled under its own name.
TEST(DeleteFolderTest, DeletesNamesOutsideTheCodePage) {
    const Tree functions[] = {Tree::Delete, Tree::Empty, Tree::Schedule};
    for (const Tree function : functions) {
        SCOPED_TRACE(Name(function));
        testsupport::ScopedPendingRenames pendingKept;
        ASSERT_TRUE(pendingKept.saved());
        testsupport::TempDir temp;
        const std::string folder = temp / "victim";
        const std::wstring wide = testsupport::Widen(folder);
        const std::wstring file = wide + L"\\\u0416\u0451\u043b\u0442\u044b\u0439.txt";
        const std::wstring greek = wide + L"\\\u0394\u03ad\u03bb\u03c4\u03b1";
        const std::wstring inner = greek + L"\\\u03bb.txt";
        const std::wstring busyName = wide + L"\\\u03a9\u03bc\u03ad\u03b3\u03b1.exe";
        ASSERT_TRUE(CreateDirectoryW(wide.c_str(), nullptr));
        ASSERT_TRUE(WriteWide(file, "x"));
        ASSERT_TRUE(CreateDirectoryW(greek.c_str(), nullptr));
        ASSERT_TRUE(WriteWide(inner, "y"));
        const bool withBusy = function == Tree::Schedule;
        if (withBusy) {
            ASSERT_TRUE(WriteWide(busyName, "z"));
        }
        {
            HeldEntry busy(busyName);
            if (withBusy) {
                ASSERT_TRUE(busy.held());
            }

            EXPECT_TRUE(RunTree(function, folder));
        }

        EXPECT_FALSE(ExistsWide(file));
        EXPECT_FALSE(ExistsWide(greek));
        EXPECT_EQ(function != Tree::Delete, ExistsWide(wide)) << "the folder itself";
        if (withBusy) {
            const std::vector<std::wstring> pending = finishing::PendingDeletionsWide();
            bool busyScheduled = false;
            for (const std::wstring& path : pending) {
                busyScheduled = busyScheduled || CompareStringOrdinal(path.c_str(), -1, busyName.c_str(), -1, TRUE) ==
                                                     CSTR_EQUAL;
                EXPECT_EQ(std::wstring::npos, path.find(L'?')) << testsupport::Narrow(path);
            }
            EXPECT_TRUE(busyScheduled);
        }
        // Whatever stayed (TempDir's clean-up reads names in the code page).
        for (const std::wstring& path : {file, inner, busyName}) DeleteFileW(path.c_str());
        RemoveDirectoryW(greek.c_str());
        RemoveDirectoryW(wide.c_str());
    }
}

// Paths that could name more than the caller meant are refused with
// nothing done: relative ones (against the current folder, or the current
// drive), drive roots and share roots. A listing of any folder here would
// be a walk that has begun: the hook stops it before anything is acted on.
TEST(DeleteFolderTest, RefusesPathsThatAreNoFolderOfTheirOwn) {
    finishing::CurrentFolderKeeper keepFolder;
    testsupport::TempDir temp;
    const std::string folder = temp / "victim";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    ASSERT_TRUE(testsupport::WriteFileBytes(folder + "\\file.txt", "x"));
    ASSERT_TRUE(testsupport::WriteFileBytes(temp / "plain.txt", "p"));
    ASSERT_TRUE(SetCurrentDirectoryA(temp.path().c_str()));
    ASSERT_EQ(':', folder[1]);
    const std::string onCurrentDrive = folder.substr(2);  // "\...\victim"
    const std::string driveRelative = folder.substr(0, 2) + "victim";
    const std::string missing = temp / "missing";
    const std::string file = temp / "plain.txt";

    static std::vector<std::wstring> listed;
    listed.clear();
    ScopedFolderListedHook stop([](const std::wstring& listedFolder) {
        listed.push_back(listedFolder);
        throw std::runtime_error("a refused path was walked");
    });
    testsupport::ScopedPendingRenames pendingKept;
    ASSERT_TRUE(pendingKept.saved());
    const std::vector<std::string> pendingBefore = PendingDeletions();

    const struct {
        const char* path;
        bool refused;  // else missing or not a folder: the restart has nothing to do
    } cases[] = {
        {nullptr, false},          {"", false},
        {missing.c_str(), false},  {file.c_str(), false},
        {"victim", true},          {"victim\\", true},
        {onCurrentDrive.c_str(), true}, {driveRelative.c_str(), true},
        {"C:\\", true},            {"C:", true},
        {"C:/", true},             {"C:\\\\\\", true},
        {"\\\\server\\share", true}, {"\\\\server\\share\\", true},
        {"\\\\server", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path ? c.path : "(null)");
        EXPECT_FALSE(DeleteFolder(c.path));
        EXPECT_FALSE(EmptyFolder(c.path));
        if (c.path) {
            EXPECT_EQ(!c.refused, ScheduleTreeDeletionAtRestart(c.path));
        }
    }
    EXPECT_TRUE(listed.empty());
    EXPECT_EQ("x", testsupport::ReadFileBytes(folder + "\\file.txt"));
    EXPECT_EQ("p", testsupport::ReadFileBytes(file));
    EXPECT_EQ(pendingBefore, PendingDeletions());
}

// Links inside the folder, to a folder and to a file outside it, and a
// folder that is itself a link: the links go, nothing of what they point
// to, attributes included. Under Wine the links are all that stays, and the
// deletes say so.
TEST(DeleteFolderTest, RemovesLinksWithoutEnteringThem) {
    testsupport::TempDir temp;
    const LinkTarget outside{temp / "outside"};
    ASSERT_TRUE(outside.Make());
    const std::string folder = temp / "victim";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((folder + "\\own").c_str(), nullptr));
    ASSERT_TRUE(testsupport::WriteFileBytes(folder + "\\own\\file.txt", "x"));
    SKIP_WHEN_LINK_FAILS(MakeDirectoryLink(folder + "\\link", outside.path));
    ASSERT_TRUE(MakeFileLink(folder + "\\file-link.txt", outside.path + "\\keep.txt"));
    const std::string linked = temp / "linked";
    ASSERT_TRUE(MakeDirectoryLink(linked, outside.path));

    // Trailing backslashes would make the link look like its target.
    EXPECT_FALSE(EmptyFolder((linked + "\\\\").c_str())) << "a link is no folder to empty";
    EXPECT_TRUE(HasAttribute(linked, FILE_ATTRIBUTE_REPARSE_POINT));
    const bool folderGone = DeleteFolder((folder + "\\").c_str());
    const bool linkedGone = DeleteFolder((linked + "\\\\\\").c_str());

    outside.ExpectUntouched();
    EXPECT_EQ(!LinksStay(), folderGone);
    EXPECT_EQ(!LinksStay(), linkedGone);
    EXPECT_EQ(folderGone, !Exists(folder));
    EXPECT_EQ(linkedGone, !Exists(linked));
    EXPECT_FALSE(testsupport::DirectoryExists(folder + "\\own"));
    EXPECT_EQ(LinksStay(), Exists(folder + "\\link"));
    EXPECT_EQ(LinksStay(), Exists(folder + "\\file-link.txt"));
    RemoveLeftLink(folder + "\\link");
    RemoveLeftLink(folder + "\\file-link.txt");
    RemoveLeftLink(linked);
    EXPECT_EQ(LinksStay(), RemoveDirectoryA(folder.c_str()) != FALSE) << "only the links stayed";
}

// What another user changes between the listing of a folder and the acting
// on its entries: a sub folder or a file swapped for a link to something
// outside, or entries taken away. The decision is made on the entry as it
// is when it is acted on.
enum class Change { FolderToLink, FileToLink, Removed };
struct SwapPlan {
    Change change = Change::Removed;
    std::string folder;   // the folder whose listing triggers the change
    std::string outside;  // the links' target
    std::string away;     // where the swapped entries are moved
    int listings = 0;
    bool done = false;
};
SwapPlan swapPlan;

void ChangeAfterListing(const std::wstring& folder) {
    if (CompareStringOrdinal(folder.c_str(), -1, testsupport::Widen(swapPlan.folder).c_str(), -1, TRUE) !=
        CSTR_EQUAL) {
        return;
    }
    if (swapPlan.listings++ > 0) return;
    const std::string sub = swapPlan.folder + "\\sub";
    const std::string file = swapPlan.folder + "\\file.txt";
    switch (swapPlan.change) {
        case Change::FolderToLink:
            swapPlan.done = MoveFileA(sub.c_str(), (swapPlan.away + "\\sub").c_str()) &&
                            MakeDirectoryLink(sub, swapPlan.outside);
            break;
        case Change::FileToLink:
            swapPlan.done = MoveFileA(file.c_str(), (swapPlan.away + "\\file.txt").c_str()) &&
                            MakeFileLink(file, swapPlan.outside + "\\keep.txt");
            break;
        case Change::Removed:
            testsupport::RemoveTree(sub);
            swapPlan.done = DeleteFileA(file.c_str()) && !Exists(sub);
            break;
    }
}

TEST(DeleteFolderTest, DecidesOnEachEntryWhenActingOnIt) {
    const struct {
        Change change;
        Tree function;
        const char* what;
    } cases[] = {{Change::FolderToLink, Tree::Delete, "sub folder swapped for a link"},
                 {Change::FolderToLink, Tree::Schedule, "sub folder swapped for a link"},
                 {Change::FileToLink, Tree::Delete, "file swapped for a link"},
                 {Change::Removed, Tree::Delete, "entries removed"},
                 {Change::Removed, Tree::Schedule, "entries removed"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(Name(c.function)) + ", " + c.what);
        testsupport::ScopedPendingRenames pendingKept;
        ASSERT_TRUE(pendingKept.saved());
        testsupport::TempDir temp;
        const LinkTarget outside{temp / "outside"};
        ASSERT_TRUE(outside.Make());
        const std::string folder = temp / "victim";
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA((folder + "\\sub").c_str(), nullptr));
        ASSERT_TRUE(testsupport::WriteFileBytes(folder + "\\sub\\own.txt", "own"));
        ASSERT_TRUE(testsupport::WriteFileBytes(folder + "\\file.txt", "file"));
        ASSERT_TRUE(CreateDirectoryA((temp / "away").c_str(), nullptr));
        swapPlan = SwapPlan{c.change, folder, outside.path, temp / "away"};
        const bool linked = c.change != Change::Removed;
        const std::string link = folder + (c.change == Change::FileToLink ? "\\file.txt" : "\\sub");

        bool result = false;
        {
            // Kept open: a walk that reaches the target leaves it to the restart.
            HeldEntry busy(testsupport::Widen(outside.path + "\\busy.txt"));
            ASSERT_TRUE(busy.held());
            ScopedFolderListedHook hook(ChangeAfterListing);
            result = RunTree(c.function, folder);
        }

        ASSERT_TRUE(swapPlan.done) << "the change could not be made";
        outside.ExpectUntouched();
        const std::vector<std::string> pending = PendingDeletions();
        outside.ExpectNothingScheduledBelow(pending);
        for (const std::string& entry : pending) EXPECT_FALSE(IsBelow(entry, link)) << entry;
        const bool linkStays = linked && LinksStay();
        EXPECT_EQ(linkStays, Exists(link));
        if (c.function == Tree::Schedule) {
            EXPECT_TRUE(result);
            EXPECT_EQ(linkStays, PendingIndex(pending, link) != std::string::npos);
        } else {
            EXPECT_EQ(!linkStays, result);
        }
        EXPECT_EQ(linkStays, Exists(folder));
        RemoveLeftLink(link);
    }
}

// An entry that cannot go now stays and is reported; the rest goes.
TEST(DeleteFolderTest, ReportsWhatStays) {
    const Tree functions[] = {Tree::Delete, Tree::Empty};
    for (const Tree function : functions) {
        SCOPED_TRACE(Name(function));
        testsupport::TempDir temp;
        const std::string folder = temp / "victim";
        ASSERT_TRUE(MakeTreeWithBusyFile(folder));
        {
            HeldEntry busy(testsupport::Widen(folder + "\\Sub\\busy.exe"));
            ASSERT_TRUE(busy.held());
            EXPECT_FALSE(RunTree(function, folder));
        }
        EXPECT_EQ(std::vector<std::string>({"Sub\\", "Sub\\busy.exe"}), finishing::FolderTree(folder));
    }
}

// An entry that another program holds open sharing delete can only be
// marked for deletion: it stays listed until that program lets it go, so
// its folder is neither empty nor gone yet, and the deletes say so. Let go,
// the marked entry goes by itself.
TEST(DeleteFolderTest, CountsWhatAnotherProgramStillHoldsAsStaying) {
    const struct {
        Tree function;
        const char* held;  // in the folder; "" is the folder itself
    } cases[] = {{Tree::Delete, "free.txt"}, {Tree::Empty, "free.txt"}, {Tree::Delete, "Sub"},
                 {Tree::Empty, "Sub"},       {Tree::Delete, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(Name(c.function)) + " while \"" + c.held + "\" is held");
        testsupport::TempDir temp;
        const std::string folder = temp / "victim";
        ASSERT_TRUE(MakeTreeWithBusyFile(folder));
        const std::string held = *c.held ? folder + "\\" + c.held : folder;
        HeldEntry holder(testsupport::Widen(held), FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        ASSERT_TRUE(holder.held());

        EXPECT_FALSE(RunTree(c.function, folder));
        EXPECT_TRUE(IsListed(held));
        holder.Release();

        EXPECT_FALSE(Exists(held)) << "it was marked for deletion";
        EXPECT_EQ(std::vector<std::string>(), finishing::FolderTree(folder)) << "more than the held entry stayed";
    }
}

// Each tree function in turn, on a folder in a fresh temporary folder, the
// restart's list kept as it was.
class EachTreeFunction : public ::testing::TestWithParam<Tree> {
protected:
    void SetUp() override {
        ASSERT_TRUE(pendingKept.saved());
        pendingBefore = PendingDeletions();
    }
    bool RunOnFolder() const { return RunTree(GetParam(), folder); }

    testsupport::ScopedPendingRenames pendingKept;
    testsupport::TempDir temp;
    const std::string folder = temp / "victim";
    std::vector<std::string> pendingBefore;
};

INSTANTIATE_TEST_SUITE_P(Tree, EachTreeFunction, ::testing::Values(Tree::Delete, Tree::Empty, Tree::Schedule),
                         [](const auto& paramInfo) { return std::string(Name(paramInfo.param)); });

// The read-only attribute belongs to the file, not to its name: a hard link
// in the folder goes, and the file under its other name outside stays
// exactly as it was.
TEST_P(EachTreeFunction, LeavesOtherHardLinksOfAReadOnlyFileAsTheyWere) {
    const std::string outside = temp / "outside.txt";
    ASSERT_TRUE(testsupport::WriteFileBytes(outside, "keep"));
    ASSERT_TRUE(SetFileAttributesA(outside.c_str(), FILE_ATTRIBUTE_READONLY));
    const DWORD attributes = GetFileAttributesA(outside.c_str());
    const std::string link = folder + "\\sub\\link.txt";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((folder + "\\sub").c_str(), nullptr));
    ASSERT_TRUE(CreateHardLinkA(link.c_str(), outside.c_str(), nullptr));
    ASSERT_TRUE(HasAttribute(link, FILE_ATTRIBUTE_READONLY));

    EXPECT_TRUE(RunOnFolder());

    EXPECT_FALSE(Exists(link));
    EXPECT_EQ(attributes, GetFileAttributesA(outside.c_str())) << "the file's attributes changed";
    EXPECT_EQ("keep", testsupport::ReadFileBytes(outside));
    EXPECT_EQ(GetParam() == Tree::Empty, testsupport::DirectoryExists(folder));
    EXPECT_EQ(pendingBefore, PendingDeletions()) << "nothing had to wait for the restart";
}

// Each folder is held while it is walked: between its listing and the
// acting on its entries nobody can rename it (to put something else in its
// place), and the walk goes on to its end.
struct RenameAttempt {
    std::wstring folder;
    bool moved;
    DWORD error;
};
std::vector<RenameAttempt> renameAttempts;

void TryToRenameListedFolder(const std::wstring& folder) {
    const bool moved = MoveFileExW(folder.c_str(), (folder + L"-moved").c_str(), 0) != FALSE;
    renameAttempts.push_back({folder, moved, moved ? ERROR_SUCCESS : GetLastError()});
}

TEST_P(EachTreeFunction, HoldsEachFolderAgainstRenamingWhileWalkingIt) {
    ASSERT_TRUE(MakeTreeWithBusyFile(folder));
    renameAttempts.clear();

    bool result = false;
    {
        ScopedFolderListedHook hook(TryToRenameListedFolder);
        result = RunOnFolder();
    }

    for (const RenameAttempt& attempt : renameAttempts) {
        SCOPED_TRACE(testsupport::Narrow(attempt.folder));
        EXPECT_FALSE(attempt.moved) << "renamed while it was walked";
        EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), attempt.error);
        EXPECT_FALSE(ExistsWide(attempt.folder + L"-moved"));
    }
    const std::string walked[] = {folder, folder + "\\Sub"};
    ASSERT_EQ(2u, renameAttempts.size()) << "each folder is listed once";
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(CSTR_EQUAL, CompareStringOrdinal(renameAttempts[i].folder.c_str(), -1,
                                                   testsupport::Widen(walked[i]).c_str(), -1, TRUE));
    }
    EXPECT_TRUE(result);
    EXPECT_EQ(std::vector<std::string>(), finishing::FolderTree(folder));
    EXPECT_EQ(GetParam() == Tree::Empty, testsupport::DirectoryExists(folder));
    EXPECT_EQ(pendingBefore, PendingDeletions());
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
    testsupport::ScopedPendingRenames pendingKept;
    ASSERT_TRUE(pendingKept.saved());
    testsupport::TempDir dir;
    const std::string cache = dir / "cache\\";
    ASSERT_TRUE(MakeTreeWithBusyFile(cache));
    {
        HeldEntry busy(testsupport::Widen(cache + "Sub\\busy.exe"));
        ASSERT_TRUE(busy.held());
        EXPECT_TRUE(ScheduleTreeDeletionAtRestart(cache));
    }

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
    testsupport::ScopedPendingRenames pendingKept;
    ASSERT_TRUE(pendingKept.saved());
    testsupport::TempDir dir;
    const LinkTarget outside{dir / "outside"};
    ASSERT_TRUE(outside.Make());
    const std::string cache = dir / "cache\\";
    ASSERT_TRUE(CreateDirectoryA(cache.c_str(), nullptr));
    ASSERT_TRUE(testsupport::WriteFileBytes(cache + "free.txt", "x"));
    SKIP_WHEN_LINK_FAILS(MakeDirectoryLink(cache + "link", outside.path));
    const std::string linkedCache = dir / "linked-cache";
    ASSERT_TRUE(MakeDirectoryLink(linkedCache, outside.path));

    {
        // Kept open: a walk that reaches the target leaves it to the restart.
        HeldEntry busy(testsupport::Widen(outside.path + "\\busy.txt"));
        ASSERT_TRUE(busy.held());
        EXPECT_TRUE(ScheduleTreeDeletionAtRestart(cache));
        EXPECT_TRUE(ScheduleTreeDeletionAtRestart(linkedCache + "\\"));
    }

    outside.ExpectUntouched();
    EXPECT_FALSE(testsupport::FileExists(cache + "free.txt"));
    const std::vector<std::string> pending = PendingDeletions();
    outside.ExpectNothingScheduledBelow(pending);
    for (const std::string& path : pending) {
        EXPECT_FALSE(IsBelow(path, cache + "link")) << path;
        EXPECT_FALSE(IsBelow(path, linkedCache)) << path;
        EXPECT_NE(0, lstrcmpiA(path.c_str(), outside.path.c_str()));
    }
    for (const std::string& link : {cache + "link", linkedCache}) {
        EXPECT_EQ(LinksStay(), Exists(link)) << link;
        EXPECT_EQ(LinksStay(), PendingIndex(pending, link) != std::string::npos) << link;
        // Whatever stays of a link is taken away here, before the folder's
        // own clean-up could enter it.
        RemoveLeftLink(link);
    }
}

TEST(LeaveFolder, MovesOutOnlyFromInside) {
    finishing::CurrentFolderKeeper keepFolder;
    testsupport::TempDir dir;
    const std::string inside = dir / "cache\\Io";
    ASSERT_TRUE(CreateDirectoryA((dir / "cache").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(inside.c_str(), nullptr));

    ASSERT_TRUE(SetCurrentDirectoryA(dir.path().c_str()));
    LeaveFolder(dir / "cache\\");
    std::string current = finishing::CurrentFolder();
    EXPECT_EQ(0, lstrcmpiA((dir.path().substr(0, dir.path().size() - 1)).c_str(), current.c_str())) << current;

    ASSERT_TRUE(SetCurrentDirectoryA(inside.c_str()));
    LeaveFolder(dir / "CACHE\\");
    current = finishing::CurrentFolder();
    char system[MAX_PATH] = {};
    ASSERT_NE(0u, GetSystemDirectoryA(system, MAX_PATH));
    EXPECT_EQ(0, lstrcmpiA(system, current.c_str())) << current;
    EXPECT_TRUE(RemoveDirectoryA(inside.c_str())) << "the folder is no longer in use";
}

}  // namespace
