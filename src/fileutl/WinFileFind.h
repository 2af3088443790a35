// Directory walking with the ANSI find functions, and path helpers.
//
//   tessa::WinFileFindA       one search (FindFirstFileA / FindNextFileA)
//   tessa::WinDirTraverser    a stack of searches: a directory, or its whole
//                             tree, pre-order, one entry at a time
//   tessa::WinFileEnumerater  holds one traverser
//   tessa::StripTrailingBackslashes, tessa::ParentDirectory, tessa::DrivePart
//
// A walk:  WinDirTraverser t; t.Open(dir, recursive);
//          for (; !t.IsDone(); t.Next()) use(t.GetFindData());
// "." and ".." are delivered like any other entry; callers skip them.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace tessa {

class WinFileFindA {
public:
    WinFileFindA();
    ~WinFileFindA();
    WinFileFindA(const WinFileFindA&) = delete;
    WinFileFindA& operator=(const WinFileFindA&) = delete;

    // Starts a search; false (and still closed) when nothing matches or the
    // folder cannot be read. Must not be called while open.
    bool Open(const char* pattern);
    bool IsOpen() const;
    void Close();
    void FindNext();
    bool IsDone() const;
    bool IsDirectory() const;
    // The current entry; null while closed.
    WIN32_FIND_DATAA* GetFindData();

private:
    std::unique_ptr<WIN32_FIND_DATAA> findData;
    HANDLE handle;
    bool hasEntry;
};

class WinDirTraverser {
public:
    WinDirTraverser();
    ~WinDirTraverser();
    WinDirTraverser(const WinDirTraverser&) = delete;
    WinDirTraverser& operator=(const WinDirTraverser&) = delete;

    // Always true; a folder that cannot be read gives a walk that is done at
    // once. A walk still in progress is closed first.
    bool Open(const char* directory, bool recursive);
    bool IsDone() const;
    // The current entry (bare name and attributes); only while not done.
    WIN32_FIND_DATAA* GetFindData();
    // Only while not done.
    void Next();
    void Close();

private:
    void PushSearch();
    void SkipExhaustedSearches();
    void PopSearch();
    bool CurrentIsSubDirectory();

    bool recursive;
    std::string directory;  // folder of the top search, no trailing backslash
    std::vector<std::unique_ptr<WinFileFindA>> finds;  // back() is the top
};

class WinFileEnumerater {
public:
    WinDirTraverser traverser;
};

// The path without its trailing backslashes ("" for "" or only backslashes).
std::string StripTrailingBackslashes(const std::string& path);
// The text before the last backslash; without one, DrivePart of the path.
std::string ParentDirectory(const std::string& path);
// The text up to and including the first ':'; "" when there is none.
std::string DrivePart(const std::string& path);

}  // namespace tessa
