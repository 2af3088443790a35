// One entry of the file system, opened as itself for a program that acts on
// it with administrator rights where other users may write:
//   OpenedEntry       the held entry and what was seen when it was opened
//   EntryKind         what it turned out to be
//   OpenEntryItself   the open, never through a link
//   KindOfEntry       the kind, given where the entry was expected to lie
//   FinalPathOf       where a handle's object lies
//   SamePath          paths compared as the file system does
//   FileId            which file or folder a handle or path holds
#pragma once

#include <windows.h>

#include <string>

#include "platform/Handles.h"

// An entry of the file system opened as itself (never through a link) and
// checked at that moment; held without sharing delete, so that it can be
// neither renamed nor swapped while the handle is open.
struct OpenedEntry {
    platform::KernelHandle handle;
    bool deletable = false;       // opened with DELETE access
    DWORD attributes = 0;
    std::wstring finalPath;       // where the open went (GetFinalPathNameByHandleW, without "\\?\")
    DWORD error = ERROR_SUCCESS;  // why it could not be opened
};

// What an opened entry turned out to be.
enum class EntryKind { Gone, Unopened, Link, Elsewhere, Directory, File };

// Opens path itself with the rights to list it and read and write its attributes, plus extraAccess,
// and DELETE when that can be had (on a sharing violation it is opened again without DELETE).
OpenedEntry OpenEntryItself(const std::wstring& path, DWORD extraAccess = 0);
// Link: the handle holds the link itself. Elsewhere: the open went through a link (Wine follows links
// on every open), i.e. the final path differs from expectedFinalPath. Gone/Unopened when no handle.
EntryKind KindOfEntry(const OpenedEntry& entry, const std::wstring& expectedFinalPath);
// The path the file system gives the handle's object, without "\\?\"; empty when unknown.
std::wstring FinalPathOf(HANDLE handle);
// Case-insensitive ordinal comparison of two paths.
bool SamePath(const std::wstring& a, const std::wstring& b);

// The identity of a file or folder on its volume: two paths, or a path and a
// handle, name the same object exactly when their identities are equal.
struct FileId {
    DWORD volume = 0;
    DWORD high = 0;
    DWORD low = 0;
    bool operator==(const FileId& other) const {
        return volume == other.volume && high == other.high && low == other.low;
    }
    bool operator!=(const FileId& other) const { return !(*this == other); }
};
bool ReadFileId(HANDLE handle, FileId& id);
// Opened without any right that could keep another program out, links followed.
bool ReadFileIdOf(const std::wstring& path, FileId& id);
