/*
 * Walks a folder in pre-order as a stack of single FindFirstFileA/FindNextFileA searches, one for
 * each level, while `directory` holds the folder of the top search. Open pushes a search for the
 * starting folder, and Next either descends into the current sub-directory or advances the top
 * search. A search that runs out is popped, `directory` goes back to its parent, and the parent
 * steps past the entry it was waiting on. The path helpers do the backslash trimming and splitting
 * this bookkeeping needs.
 */
#include "fileutl/WinFileFind.h"

#include <cstring>
#include <utility>

#include "platform/Assert.h"

namespace tessa {

// ---- WinFileFindA ----

WinFileFindA::WinFileFindA() : handle(INVALID_HANDLE_VALUE), hasEntry(false) {}

WinFileFindA::~WinFileFindA() { Close(); }

bool WinFileFindA::Open(const char* pattern) {
    VQ_ASSERT(!IsOpen());
    // On failure findData is reset and hasEntry is left false, so the search reads as both closed
    // and done.
    findData = std::make_unique<WIN32_FIND_DATAA>();
    handle = FindFirstFileA(pattern, findData.get());
    if (handle == INVALID_HANDLE_VALUE) {
        findData.reset();
        return false;
    }
    hasEntry = true;
    return true;
}

// Openness follows findData, not the handle, and Close resets both.
bool WinFileFindA::IsOpen() const { return findData != nullptr; }

void WinFileFindA::Close() {
    findData.reset();
    if (handle != INVALID_HANDLE_VALUE) {
        FindClose(handle);
        handle = INVALID_HANDLE_VALUE;
    }
    hasEntry = false;
}

void WinFileFindA::FindNext() {
    // A closed search has no block to fill.
    hasEntry = IsOpen() && FindNextFileA(handle, findData.get()) != FALSE;
}

bool WinFileFindA::IsDone() const { return !hasEntry; }

bool WinFileFindA::IsDirectory() const {
    return IsOpen() && (findData->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

WIN32_FIND_DATAA* WinFileFindA::GetFindData() { return findData.get(); }

// ---- WinDirTraverser ----

WinDirTraverser::WinDirTraverser() : recursive(false) {}

WinDirTraverser::~WinDirTraverser() { Close(); }

bool WinDirTraverser::Open(const char* directoryName, bool walkTree) {
    // A second walk on top of an unfinished one would unwind into the old
    // one with the wrong folder; start from nothing instead.
    Close();
    // Stripped so that appending '\\' and a name never doubles a backslash; "C:\" becomes "C:",
    // whose pattern is "C:\*".
    directory = StripTrailingBackslashes(directoryName);
    recursive = walkTree;
    PushSearch();
    SkipExhaustedSearches();
    return true;
}

bool WinDirTraverser::IsDone() const { return finds.empty(); }

WIN32_FIND_DATAA* WinDirTraverser::GetFindData() {
    return finds.empty() ? nullptr : finds.back()->GetFindData();
}

void WinDirTraverser::Next() {
    if (finds.empty()) return;
    // CurrentIsSubDirectory leaves out "." and ".." because descending into them would search the
    // same folder or its parent again and again.
    if (recursive && CurrentIsSubDirectory()) {
        // The parent's search stays on this entry until the sub-directory
        // is finished.
        directory += '\\';
        directory += finds.back()->GetFindData()->cFileName;
        PushSearch();
    } else {
        finds.back()->FindNext();
    }
    SkipExhaustedSearches();
}

void WinDirTraverser::Close() {
    while (!finds.empty()) PopSearch();
    directory.clear();
}

void WinDirTraverser::PushSearch() {
    // Pushed even when the open fails: the skip that follows removes it.
    auto search = std::make_unique<WinFileFindA>();
    search->Open((directory + "\\*").c_str());
    finds.push_back(std::move(search));
}

void WinDirTraverser::SkipExhaustedSearches() {
    while (!finds.empty() && finds.back()->IsDone()) {
        PopSearch();
        directory = ParentDirectory(directory);
        if (finds.empty()) break;
        // Moves the parent past the sub-directory just finished.
        finds.back()->FindNext();
    }
}

void WinDirTraverser::PopSearch() { finds.pop_back(); }

bool WinDirTraverser::CurrentIsSubDirectory() {
    WinFileFindA& top = *finds.back();
    if (!top.IsDirectory()) return false;
    const char* name = top.GetFindData()->cFileName;
    return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

// ---- path functions ----

std::string StripTrailingBackslashes(const std::string& path) {
    // "C:\dir\\" gives "C:\dir"; "\\" finds no other character and gives "".
    const std::string::size_type last = path.find_last_not_of('\\');
    return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

// "C:\a\b" gives "C:\a", and "C:" has no backslash, so it gives DrivePart, "C:".
std::string ParentDirectory(const std::string& path) {
    const std::string::size_type slash = path.rfind('\\');
    return slash == std::string::npos ? DrivePart(path) : path.substr(0, slash);
}

std::string DrivePart(const std::string& path) {
    const std::string::size_type colon = path.find(':');
    return colon == std::string::npos ? std::string() : path.substr(0, colon + 1);
}

}  // namespace tessa
