// The board-maker test of the driver set-up thread:
//   MapPhysMemThunk, UnmapPhysMemThunk  physical memory for the SMBIOS reader
//   GetBoardVendor, IsVendorBoard       the base-board manufacturer and the test
//   ToUpper                             upper-case copy of a text
#pragma once

#include <windows.h>

#include <string>

// The port-I/O library's map and unmap, in the form the SMBIOS reader takes
// them; a missing entry point maps nothing and releases nothing.
void* MapPhysMemThunk(DWORD physicalAddress, DWORD length);
void UnmapPhysMemThunk(void* mapping);

// The base-board manufacturer from the SMBIOS tables; "" when there is none.
std::string GetBoardVendor();
// Whether the base-board manufacturer names the suite's maker.
bool IsVendorBoard();

std::string ToUpper(const char* text);
