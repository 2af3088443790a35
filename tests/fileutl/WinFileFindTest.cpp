/*
 * Tests single-pattern searches with WinFileFindA, the pre-order walk of WinDirTraverser,
 * WinFileEnumerater, and the path helpers StripTrailingBackslashes, ParentDirectory and DrivePart,
 * using trees built in temporary folders. MakeTree builds a tree, Walk and Describe turn a walk
 * into names with '/' after folders, and Words turns the expected text into the same kind of list
 * for comparison. The resource tests read heapcount byte counts and try to remove folders to find
 * out which searches are still open. Several trees are sized against the ANSI MAX_PATH limits.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "HeapCounter.h"
#include "fileutl/WinFileFind.h"
#include "support/TestSupport.h"

namespace {

using tessa::WinDirTraverser;
using tessa::WinFileFindA;
using testsupport::TempDir;

// Splits on whitespace: "./ ../ a.txt" becomes {"./", "../", "a.txt"}.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Creates the entries in the order given (so that a file system that keeps
// creation order agrees with one that sorts); a name ending in a backslash
// is a folder.
void MakeTree(const std::string& root, const std::vector<std::string>& entries) {
    // root must end with a backslash, because each entry is appended to it directly. A failing
    // ASSERT ends only this helper; the calling test goes on.
    for (const std::string& entry : entries) {
        const std::string path = root + entry;
        if (entry.back() == '\\') {
            ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << path;
        } else {
            ASSERT_TRUE(testsupport::WriteFileBytes(path, "")) << path;
        }
    }
}

// An entry as the tests write it: its name, with '/' after a folder's.
std::string Describe(const WIN32_FIND_DATAA& data) {
    // A folder named "sub" is described as "sub/" and a file named "a.txt" as "a.txt".
    return std::string(data.cFileName) +
           ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? "/" : "");
}

// Open is expected to succeed even for folders that cannot be searched. The entries keep the
// traverser's order.
std::vector<std::string> Walk(const std::string& directory, bool recursive) {
    WinDirTraverser walker;
    EXPECT_TRUE(walker.Open(directory.c_str(), recursive));
    std::vector<std::string> entries;
    for (; !walker.IsDone(); walker.Next()) entries.push_back(Describe(*walker.GetFindData()));
    return entries;
}

std::vector<std::string> Sorted(std::vector<std::string> entries) {
    std::sort(entries.begin(), entries.end());
    return entries;
}

// What a direct search of the pattern returns, sorted.
std::vector<std::string> SortedListing(const std::string& pattern) {
    // Returns an empty list when the pattern matches nothing.
    std::vector<std::string> entries;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return entries;
    do {
        entries.push_back(Describe(data));
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return Sorted(entries);
}

// Changes the current folder for the guard's lifetime and restores the saved one in the
// destructor. Copying is deleted so the restore happens only once.
class CurrentDirectoryGuard {
public:
    explicit CurrentDirectoryGuard(const std::string& directory) {
        char saved[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, saved);
        saved_ = saved;
        EXPECT_TRUE(SetCurrentDirectoryA(directory.c_str())) << directory;
    }
    ~CurrentDirectoryGuard() { SetCurrentDirectoryA(saved_.c_str()); }
    CurrentDirectoryGuard(const CurrentDirectoryGuard&) = delete;
    CurrentDirectoryGuard& operator=(const CurrentDirectoryGuard&) = delete;

private:
    std::string saved_;
};

// A chain root\d\d\...\d\leaf.txt as deep as the ANSI functions reach;
// returns the number of "d" levels.
int MakeDeepestChain(const std::string& root) {
    // Each level adds the two characters "d\" to the path. The loop stops once the next folder,
    // path plus "d", would reach 248 characters (MAX_PATH - 12), or when creation fails. leaf.txt
    // goes into the deepest folder.
    int depth = 0;
    std::string path = root;
    // CreateDirectoryA takes at most MAX_PATH - 12 characters.
    while (path.size() + 1 < MAX_PATH - 12 && CreateDirectoryA((path + "d").c_str(), nullptr)) {
        path += "d\\";
        ++depth;
    }
    EXPECT_TRUE(testsupport::WriteFileBytes(path + "leaf.txt", ""));
    return depth;
}

// root must already exist and end with a backslash. Creates depth nested folders named "d".
int MakeChain(const std::string& root, int depth) {
    std::string path = root;
    for (int level = 0; level < depth; ++level) {
        path += "d\\";
        EXPECT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << path;
    }
    return depth;
}

// ---- WinFileFindA: one search ----

TEST(WinFileFindA, WalksTheMatchesOfAPatternThenIsDoneButStillOpen) {
    // Steps through the search states: before Open it is closed, done and has no data; after the
    // last match it is done but still open; Close brings back the first state.
    TempDir dir;
    MakeTree(dir.path(), {"only.txt"});
    WinFileFindA find;
    EXPECT_FALSE(find.IsOpen());
    EXPECT_TRUE(find.IsDone());
    EXPECT_EQ(nullptr, find.GetFindData());

    ASSERT_TRUE(find.Open((dir / "only.txt").c_str()));
    EXPECT_TRUE(find.IsOpen());
    EXPECT_FALSE(find.IsDone());
    EXPECT_STREQ("only.txt", find.GetFindData()->cFileName);
    EXPECT_FALSE(find.IsDirectory());

    find.FindNext();
    EXPECT_TRUE(find.IsDone());
    EXPECT_TRUE(find.IsOpen());

    find.Close();
    EXPECT_FALSE(find.IsOpen());
    EXPECT_TRUE(find.IsDone());
    EXPECT_EQ(nullptr, find.GetFindData());
    // A closed search may be opened again.
    EXPECT_TRUE(find.Open((dir / "only.txt").c_str()));
}

TEST(WinFileFindA, ReportsAFolderEntryAsDirectory) {
    TempDir dir;
    MakeTree(dir.path(), {"sub\\"});
    WinFileFindA find;
    ASSERT_TRUE(find.Open((dir / "sub").c_str()));
    EXPECT_STREQ("sub", find.GetFindData()->cFileName);
    EXPECT_TRUE(find.IsDirectory());
}

TEST(WinFileFindA, FailedOpenLeavesTheSearchClosedAndReusable) {
    TempDir dir;
    MakeTree(dir.path(), {"only.txt"});
    WinFileFindA find;
    // A pattern with no matches makes Open return false.
    EXPECT_FALSE(find.Open((dir / "missing*").c_str()));
    EXPECT_FALSE(find.IsOpen());
    EXPECT_TRUE(find.IsDone());
    EXPECT_EQ(nullptr, find.GetFindData());
    EXPECT_FALSE(find.IsDirectory());
    find.FindNext();  // nothing to move: stays done
    EXPECT_TRUE(find.IsDone());

    EXPECT_TRUE(find.Open((dir / "*.txt").c_str()));
    EXPECT_STREQ("only.txt", find.GetFindData()->cFileName);
}

TEST(WinFileFindADeathTest, OpeningAnOpenSearchFailsTheConsistencyCheck) {
    // The program folder surely has matches, so the first Open succeeds and only the second one
    // runs into the check, which exits with code 3.
    const std::string pattern = testsupport::ProgramFolder() + "*";
    WinFileFindA find;
    ASSERT_TRUE(find.Open(pattern.c_str()));
    EXPECT_EXIT(find.Open(pattern.c_str()), ::testing::ExitedWithCode(3),
                "Assertion failed: !IsOpen\\(\\), file WinFileFind, line \\d+");
}

// ---- WinDirTraverser: order of the walk ----

struct OrderCase {
    const char* name;
    std::vector<std::string> tree;
    bool recursive;
    const char* expected;  // entries in walk order, '/' after folders
};

// gtest calls this to print a parameter, so failures show the case name instead of raw bytes.
void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.name; }

class WalkOrder : public ::testing::TestWithParam<OrderCase> {};

// Pre-order: a folder's own entry, then its contents with its "." and "..",
// then the parent's remaining entries.
TEST_P(WalkOrder, DeliversEveryEntryInPreOrder) {
    TempDir dir;
    MakeTree(dir.path(), GetParam().tree);
    EXPECT_EQ(Words(GetParam().expected), Walk(dir.path(), GetParam().recursive));
}

// Shared by the recursive and one-level cases and by TrailingBackslashesAreIgnored.
const std::vector<std::string> kFileThenFolder = {"file.txt", "sub\\", "sub\\inner.txt"};

INSTANTIATE_TEST_SUITE_P(
    Trees, WalkOrder,
    ::testing::Values(
        OrderCase{"EmptyFolder", {}, true, "./ ../"},
        OrderCase{"EmptyFolderOneLevel", {}, false, "./ ../"},
        OrderCase{"FileThenFolder", kFileThenFolder, true, "./ ../ file.txt sub/ ./ ../ inner.txt"},
        OrderCase{"FileThenFolderOneLevel", kFileThenFolder, false, "./ ../ file.txt sub/"},
        OrderCase{"EmptySubFolderThenMore",
                  {"a.txt", "e\\", "z.txt"},
                  true,
                  "./ ../ a.txt e/ ./ ../ z.txt"},
        OrderCase{"SiblingFolders",
                  {"a\\", "a\\1.txt", "b\\", "b\\2.txt"},
                  true,
                  "./ ../ a/ ./ ../ 1.txt b/ ./ ../ 2.txt"},
        // Two searches end at once: both are popped, then the root goes on.
        OrderCase{"UnwindsTwoLevelsThenGoesOn",
                  {"a\\", "a\\b\\", "a\\b\\f.txt", "z.txt"},
                  true,
                  "./ ../ a/ ./ ../ b/ ./ ../ f.txt z.txt"},
        OrderCase{"EndsInTheDeepestFolder",
                  {"a\\", "a\\b\\", "a\\b\\f.txt"},
                  true,
                  "./ ../ a/ ./ ../ b/ ./ ../ f.txt"},
        // Only the exact names "." and ".." are not entered.
        OrderCase{"FolderNamedWithLeadingDots",
                  {"..a\\", "..a\\in.txt"},
                  true,
                  "./ ../ ..a/ ./ ../ in.txt"}),
    [](const ::testing::TestParamInfo<OrderCase>& row) { return std::string(row.param.name); });

TEST(WinDirTraverser, TrailingBackslashesAreIgnored) {
    TempDir dir;
    MakeTree(dir.path(), kFileThenFolder);
    // The bare path with 0 to 3 backslashes appended must give the same walk each time.
    const std::string bare = tessa::StripTrailingBackslashes(dir.path());
    const std::vector<std::string> expected = Words("./ ../ file.txt sub/ ./ ../ inner.txt");
    for (const char* tail : {"", "\\", "\\\\", "\\\\\\"}) {
        SCOPED_TRACE(bare + tail);
        EXPECT_EQ(expected, Walk(bare + tail, true));
    }
}

// Open still returns true when the folder is missing, when its parent is missing, or when the path
// is a file, but the walk is done at once.
TEST(WinDirTraverser, FolderThatCannotBeSearchedIsDoneAtOnce) {
    TempDir dir;
    MakeTree(dir.path(), {"file.txt"});
    for (const std::string& path : {dir / "missing", dir / "missing\\deeper", dir / "file.txt"}) {
        SCOPED_TRACE(path);
        WinDirTraverser walker;
        EXPECT_TRUE(walker.Open(path.c_str(), true));
        EXPECT_TRUE(walker.IsDone());
        EXPECT_EQ(nullptr, walker.GetFindData());
        walker.Next();  // nothing to move
        EXPECT_TRUE(walker.IsDone());
    }
}

// "C:\", "C:" and a lone backslash search the root of a drive, never the
// current folder (which "C:*" would list).
TEST(WinDirTraverser, DriveRootAndLoneBackslashSearchTheRoot) {
    // The drive comes from the Windows folder, for example "C:". The guard makes that folder
    // current, so "C:*" lists it, and the ASSERT_NE proves the two listings can be told apart.
    char windows[MAX_PATH] = {};
    ASSERT_NE(0u, GetWindowsDirectoryA(windows, MAX_PATH));
    const std::string drive = tessa::DrivePart(windows);
    ASSERT_EQ(2u, drive.size());
    CurrentDirectoryGuard inWindows(windows);
    const std::vector<std::string> root = SortedListing(drive + "\\*");
    ASSERT_NE(root, SortedListing(drive + "*"));  // the root is not the current folder

    for (const std::string& given :
         {drive + "\\", drive + "\\\\", drive, std::string("\\"), std::string("\\\\")}) {
        // Listings are sorted before comparing because only the set of entries matters here. The
        // lone backslash names the root of the current drive, which the guard has made the Windows
        // drive.
        SCOPED_TRACE(given);
        EXPECT_EQ(root, Sorted(Walk(given, false)));
    }
}

// ---- WinDirTraverser: sub-folders that cannot be searched ----

TEST(WinDirTraverser, PassesOverASubFolderGoneBeforeItIsEntered) {
    // The folder is removed after its own entry is delivered but before it is entered, so no "./
    // ../" follow it in the result.
    TempDir dir;
    MakeTree(dir.path(), {"a.txt", "gone\\", "z.txt"});
    WinDirTraverser walker;
    walker.Open(dir.path().c_str(), true);
    std::vector<std::string> entries;
    for (; !walker.IsDone(); walker.Next()) {
        entries.push_back(Describe(*walker.GetFindData()));
        if (entries.back() == "gone/") {
            ASSERT_TRUE(RemoveDirectoryA((dir / "gone").c_str()));
        }
    }
    EXPECT_EQ(Words("./ ../ a.txt gone/ z.txt"), entries);
}

// Removes a folder and its one file through the long-path form.
class LongFolder {
public:
    // The "\\?\" prefix lets the wide functions handle paths beyond MAX_PATH. The destructor
    // deletes the file before the folder because only an empty folder can be removed.
    LongFolder(const std::string& path, const std::string& file)
        : folder_(L"\\\\?\\" + testsupport::Widen(path)),
          file_(folder_ + L"\\" + testsupport::Widen(file)) {
        created_ = CreateDirectoryW(folder_.c_str(), nullptr) != FALSE;
        HANDLE handle = CreateFileW(file_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    ~LongFolder() {
        DeleteFileW(file_.c_str());
        RemoveDirectoryW(folder_.c_str());
    }
    LongFolder(const LongFolder&) = delete;
    LongFolder& operator=(const LongFolder&) = delete;
    bool created() const { return created_; }

private:
    std::wstring folder_;
    std::wstring file_;
    bool created_ = false;
};

TEST(WinDirTraverser, PassesOverASubFolderTooLongForTheAnsiSearch) {
    TempDir dir;
    MakeTree(dir.path(), {"a.txt", "z.txt"});
    // The folder's own search pattern passes MAX_PATH; its name still fits.
    const std::string name = "m" + std::string(MAX_PATH - dir.path().size(), 'x');
    // The name is MAX_PATH minus the root's length plus one characters long, so a 40-character
    // root gives a 221-character name. This check keeps it within the 255-character limit for one
    // name.
    ASSERT_LE(name.size(), 255u);
    LongFolder longFolder(dir / name, "inner.txt");
    ASSERT_TRUE(longFolder.created());
    // The long folder is listed as an entry, but its contents are not.
    EXPECT_EQ(Words("./ ../ a.txt " + name + "/ z.txt"), Walk(dir.path(), true));
}

// ---- WinDirTraverser: resources ----

TEST(WinDirTraverser, WalksTheDeepestTreeTheAnsiFunctionsReach) {
    TempDir dir;
    const int depth = MakeDeepestChain(dir.path());
    // Each level adds " d/ ./ ../" to the expected walk, and leaf.txt comes last.
    ASSERT_GE(depth, 50);
    std::string expected = "./ ../";
    for (int level = 0; level < depth; ++level) expected += " d/ ./ ../";
    expected += " leaf.txt";
    EXPECT_EQ(Words(expected), Walk(dir.path(), true));
}

// Tells whether an open search keeps its folder from being removed here
// (Wine: yes, error 32); the checks below rely on it.
bool OpenSearchHoldsItsFolder(const std::string& root) {
    // Returns true only if the search opened and removing its folder then failed. The probe is
    // removed again afterwards either way.
    const std::string probe = root + "probe";
    CreateDirectoryA(probe.c_str(), nullptr);
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((probe + "\\*").c_str(), &data);
    const bool held = find != INVALID_HANDLE_VALUE && !RemoveDirectoryA(probe.c_str());
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
    RemoveDirectoryA(probe.c_str());
    return held;
}

TEST(WinDirTraverser, KeepsSearchesOpenOnlyAlongTheCurrentPath) {
    TempDir dir;
    if (!OpenSearchHoldsItsFolder(dir.path())) {
        GTEST_SKIP() << "open searches do not hold folders here";
    }
    MakeTree(dir.path(), {"a\\", "b\\", "b\\c\\"});
    WinDirTraverser walker;
    walker.Open(dir.path().c_str(), true);
    std::string previous;
    bool checked = false;
    for (; !walker.IsDone(); walker.Next()) {
        const std::string entry = Describe(*walker.GetFindData());
        // A "./" right after "c/" means the walk has just entered b\c. Folder a is finished, so it
        // can be removed; c is held by its open search, so removal fails.
        if (previous == "c/" && entry == "./") {
            // Inside b\c: a is finished, c is being read.
            EXPECT_TRUE(RemoveDirectoryA((dir / "a").c_str()));
            EXPECT_FALSE(RemoveDirectoryA((dir / "b\\c").c_str()));
            checked = true;
        }
        previous = entry;
    }
    EXPECT_TRUE(checked);
    // Done: nothing is held any more.
    EXPECT_TRUE(RemoveDirectoryA((dir / "b\\c").c_str()));
    EXPECT_TRUE(RemoveDirectoryA((dir / "b").c_str()));
}

TEST(WinDirTraverser, DestructionInTheDeepestFolderReleasesEverything) {
    TempDir dir;
    const int depth = MakeDeepestChain(dir.path());
    const std::size_t before = heapcount::LiveBytes();
    {
        WinDirTraverser walker;
        walker.Open(dir.path().c_str(), true);
        while (!walker.IsDone() && std::strcmp(walker.GetFindData()->cFileName, "leaf.txt") != 0) {
            walker.Next();
        }
        ASSERT_FALSE(walker.IsDone());
        // Inside the deepest folder the walker holds heap memory, and once it is destroyed live
        // bytes must be back to exactly the starting count.
        EXPECT_LT(before, heapcount::LiveBytes());
    }
    EXPECT_EQ(before, heapcount::LiveBytes());

    // No search holds any level: the chain can be removed from the bottom up.
    std::string path = dir.path();
    for (int level = 0; level < depth; ++level) path += "d\\";
    EXPECT_TRUE(DeleteFileA((path + "leaf.txt").c_str()));
    // path ends in "d\". The first resize drops the backslash so the folder can be removed, and
    // the second drops the "d", leaving the parent's trailing backslash.
    for (int level = 0; level < depth; ++level) {
        path.resize(path.size() - 1);
        EXPECT_TRUE(RemoveDirectoryA(path.c_str())) << path;
        path.resize(path.size() - 1);
    }
}

// ResetPeak sets peak to the current live count, so the result is the extra bytes at the walk's
// highest point.
std::size_t PeakBytesOfWalk(const std::string& directory) {
    const std::size_t before = heapcount::LiveBytes();
    heapcount::ResetPeak();
    {
        WinDirTraverser walker;
        walker.Open(directory.c_str(), true);
        while (!walker.IsDone()) walker.Next();
    }
    return heapcount::PeakBytes() - before;
}

TEST(WinDirTraverser, MemoryGrowsWithDepthNotWithSize) {
    TempDir dir;
    // Sibling roots with names of one length, so only their contents differ.
    MakeTree(dir.path(), {"p1\\", "p2\\", "p3\\", "p4\\", "p5\\", "p6\\"});
    // p1 holds 3 files and p2 holds 300; p3 has 1 sub-folder and p4 has 40; p5 is a chain 4 deep
    // and p6 one 16 deep.
    char name[32];
    for (int i = 0; i < 300; ++i) {
        std::snprintf(name, sizeof(name), "f%03d.txt", i);
        if (i < 3) MakeTree(dir.path(), {std::string("p1\\") + name});
        MakeTree(dir.path(), {std::string("p2\\") + name});
    }
    for (int i = 0; i < 40; ++i) {
        std::snprintf(name, sizeof(name), "d%02d\\", i);
        if (i < 1)
            MakeTree(dir.path(),
                     {std::string("p3\\") + name, std::string("p3\\") + name + "x.txt"});
        MakeTree(dir.path(), {std::string("p4\\") + name, std::string("p4\\") + name + "x.txt"});
    }
    MakeChain(dir / "p5\\", 4);
    MakeChain(dir / "p6\\", 16);

    // Less than one entry's block more: nothing is kept per entry or per
    // finished folder (the rest is capacity a container keeps).
    const std::size_t oneEntry = sizeof(WIN32_FIND_DATAA);
    const std::size_t fewFiles = PeakBytesOfWalk(dir / "p1");
    const std::size_t oneFolder = PeakBytesOfWalk(dir / "p3");
    EXPECT_LT(PeakBytesOfWalk(dir / "p2"), fewFiles + oneEntry);   // 300 files
    EXPECT_LT(PeakBytesOfWalk(dir / "p4"), oneFolder + oneEntry);  // 40 folders
    const std::size_t shallow = PeakBytesOfWalk(dir / "p5");
    // p6 is 16 - 4 = 12 levels deeper than p5, and must cost more than 12 WIN32_FIND_DATAA blocks,
    // so each open level keeps at least one.
    EXPECT_GT(PeakBytesOfWalk(dir / "p6"), shallow + 12 * oneEntry);  // 12 levels deeper
}

TEST(WinDirTraverser, OpenDuringAWalkStartsAFreshWalk) {
    TempDir dir;
    MakeTree(dir.path(), {"first\\", "first\\a.txt", "first\\b.txt", "second\\", "second\\c.txt"});
    WinDirTraverser walker;
    walker.Open((dir / "first").c_str(), false);
    walker.Next();
    // After one Next the walk of first is at "..". Reopening on second must start over at its "."
    // and list nothing more from first.
    ASSERT_STREQ("..", walker.GetFindData()->cFileName);

    walker.Open((dir / "second").c_str(), false);
    std::vector<std::string> entries;
    for (; !walker.IsDone(); walker.Next()) entries.push_back(Describe(*walker.GetFindData()));
    EXPECT_EQ(Words("./ ../ c.txt"), entries);
}

TEST(WinFileEnumerater, HoldsAWalkerThatItFreesWithItself) {
    TempDir dir;
    const std::size_t before = heapcount::LiveBytes();
    {
        tessa::WinFileEnumerater enumerater;
        // A default-built enumerater's traverser is done before Open. Its memory is freed with the
        // enumerater, so live bytes return to the starting count.
        EXPECT_TRUE(enumerater.traverser.IsDone());
        enumerater.traverser.Open(dir.path().c_str(), true);
        EXPECT_FALSE(enumerater.traverser.IsDone());
    }
    EXPECT_EQ(before, heapcount::LiveBytes());
}

// ---- path functions ----

struct PathCase {
    const char* input;
    const char* expected;
};

TEST(PathFunctions, StripTrailingBackslashes) {
    // A drive root loses its backslash ("C:\" becomes "C:"), and a path made only of backslashes
    // becomes empty.
    const PathCase cases[] = {
        {"C:\\dir\\\\", "C:\\dir"},
        {"C:\\dir", "C:\\dir"},
        {"C:\\", "C:"},
        {"a\\b\\", "a\\b"},
        {"\\", ""},
        {"\\\\\\", ""},
        {"", ""},
        {"\\\\srv\\share\\", "\\\\srv\\share"},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(c.expected, tessa::StripTrailingBackslashes(c.input)) << c.input;
    }
}

TEST(PathFunctions, ParentDirectory) {
    // A drive alone, or a drive root, is its own parent. A name with no separator has the empty
    // parent, and "C:name" has the parent "C:".
    const PathCase cases[] = {
        {"C:\\a\\b", "C:\\a"}, {"C:\\a", "C:"},    {"C:", "C:"},
        {"C:\\", "C:"},        {"a\\b\\", "a\\b"}, {"\\a", ""},
        {"name", ""},          {"C:name", "C:"},   {"", ""},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(c.expected, tessa::ParentDirectory(c.input)) << c.input;
    }
}

TEST(PathFunctions, DrivePart) {
    // In these cases the result runs up to and including the first colon, and is empty when there
    // is no colon.
    const PathCase cases[] = {
        {"C:\\a\\b", "C:"}, {"C:", "C:"}, {"name", ""}, {"", ""}, {"\\\\srv\\x:y:z", "\\\\srv\\x:"},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(c.expected, tessa::DrivePart(c.input)) << c.input;
    }
}

}  // namespace
