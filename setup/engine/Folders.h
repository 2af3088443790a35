// Folder operations of the finishing steps:
//   DeleteFolder, EmptyFolder, CopyFolder       folder delete, clear-out and copy
//   LeaveFolder, ScheduleTreeDeletionAtRestart  what lets the cache folder go
//                                               while Setup runs in it
//   WithBackslash                               a folder path ending with one
//   ScopedFolderListedHook                      tests: a step between the
//                                               listing of a folder and the
//                                               acting on its entries
#pragma once

#include <string>

// folder with a trailing backslash added when it has none (an empty one
// becomes "\\").
std::string WithBackslash(std::string folder);

// The tree deletes below (DeleteFolder, EmptyFolder,
// ScheduleTreeDeletionAtRestart) run with administrator rights in folders
// that other users may write to. Each entry is opened as itself, never
// through a link, and checked at that moment; a folder is held open, so
// that it can be neither renamed nor swapped, while its contents are listed
// and deleted. A link (junction or symbolic link, to a folder or a file) is
// removed as a link and never entered: what it points to stays as it is,
// attributes included. Read-only files and folders are deleted; a file's
// other hard links keep it as it was, read-only attribute included. An entry
// that another program holds open sharing delete is only marked, and stays
// (and counts as staying) until that program closes it. Paths are in the
// ANSI code page; names inside the tree may be in any script. A relative
// path, a drive root ("C:\", "C:") and a share root ("\\server\share") are
// refused: nothing is done. Trailing backslashes are ignored ("C:\x\\" is
// the folder C:\x).

// Deletes a folder with everything in it, for good (not to the recycle bin).
// A folder that is itself a link loses only the link. False for a null,
// empty, refused or missing folder (nothing is done), and whenever the
// folder is still there afterwards.
bool DeleteFolder(const char* dir);
// Deletes everything inside a folder, as DeleteFolder does, and leaves the
// folder itself. False when anything stays inside, and, with nothing done,
// for a null, empty, refused or missing folder and for a folder that is a
// link.
bool EmptyFolder(const char* dir);
// Copies the contents of folder src, sub folders included, into folder dst.
bool CopyFolder(const char* src, const char* dst);

// Moves the process's current folder to the system folder when it lies in
// folder, so that folder can be deleted.
void LeaveFolder(const std::string& folder);
// Deletes what it can of the folder as DeleteFolder does, and schedules
// everything that stays, contents before their folders, for deletion at the
// next restart; nothing reached through a link is scheduled. True for an
// empty path and for a missing folder (or a path that names a file, which
// is left alone); false for a refused path (nothing is done) and when
// something could be neither deleted nor scheduled.
bool ScheduleTreeDeletionAtRestart(const std::string& folder);

// Tests: called with a folder's path once its contents are listed, before
// any of them is acted on (the moment another user could swap an entry).
using FolderListedHook = void (*)(const std::wstring& folder);
// Sets the hook for its lifetime; none is set outside tests.
class ScopedFolderListedHook {
public:
    explicit ScopedFolderListedHook(FolderListedHook hook);
    ~ScopedFolderListedHook();
    ScopedFolderListedHook(const ScopedFolderListedHook&) = delete;
    ScopedFolderListedHook& operator=(const ScopedFolderListedHook&) = delete;

private:
    FolderListedHook previous_;
};
