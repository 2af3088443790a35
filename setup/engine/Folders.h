// Folder operations of the finishing steps:
//   DeleteFolder, CopyFolder                    folder delete and copy
//   LeaveFolder, ScheduleTreeDeletionAtRestart  what lets the cache folder go
//                                               while Setup runs in it
//   WithBackslash                               a folder path ending with one
#pragma once

#include <string>

// folder with a trailing backslash added when it has none (an empty one
// becomes "\\").
std::string WithBackslash(std::string folder);

// Deletes a folder with everything in it, for good (not to the recycle bin).
// A link inside (junction or symbolic link) is removed as a link and never
// entered, so what it points to stays; a folder that is itself a link loses
// only the link. False for a null, empty or missing folder (nothing is
// done), and whenever the folder is still there afterwards.
bool DeleteFolder(const char* dir);
// Deletes everything inside the folder and leaves the folder; false when
// anything stays or the folder is missing.
bool EmptyFolder(const char* dir);
// Copies the contents of folder src, sub folders included, into folder dst.
bool CopyFolder(const char* src, const char* dst);

// Moves the process's current folder to the system folder when it lies in
// folder, so that folder can be deleted.
void LeaveFolder(const std::string& folder);
// Deletes what it can of the folder as DeleteFolder does, and schedules
// everything that stays, contents before their folders, for deletion at the
// next restart. True for an empty or missing folder; false when something
// could be neither deleted nor scheduled.
bool ScheduleTreeDeletionAtRestart(const std::string& folder);
