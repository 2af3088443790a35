// The figures beside the application list:
//   RequiredSpaceText   "147.5 MB": one decimal, "." as the point
//   AvailableSpaceText  "5120 MB": whole megabytes, the rest dropped
//   FreeBytesOnRootOf   free bytes for the caller on the drive of a folder
//   SuiteRootBelow      the suite's folder below the one a person chose
#pragma once

#include <windows.h>

#include <string>

std::wstring RequiredSpaceText(double megabytes);
// The megabytes as a 32-bit signed number, as the design shows them.
std::wstring AvailableSpaceText(ULONGLONG freeBytes);
// 0 when the drive cannot be asked (a drive that does not exist). Only the
// root counts: a folder longer than the 260-character buffer is cut first.
ULONGLONG FreeBytesOnRootOf(const std::string& folder);

// chosen + "Korvane III\" (a backslash between them where chosen has none);
// empty, for refused, when chosen is null or empty or the result does not
// fit the 260-character buffer.
std::string SuiteRootBelow(const char* chosen);
