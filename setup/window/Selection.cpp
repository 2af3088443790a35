#include "setup/window/Selection.h"

#include <shlwapi.h>

#include <cstdio>
#include <cstring>
#include <limits>

#include "setup/engine/Suite.h"
#include "system/IniAccess.h"

// Room for any double in "%.1f" (sign, up to 309 digits, the point and one
// decimal) with the unit and the terminator: a figure is never cut.
constexpr int kRequiredSpaceTextSize = 1 + std::numeric_limits<double>::max_exponent10 + 1 + 2 + 3 + 1;

std::wstring RequiredSpaceText(double megabytes) {
    char text[kRequiredSpaceTextSize];
    std::snprintf(text, sizeof(text), "%.1f MB", megabytes);
    return vq::AnsiToWide(text);
}

std::wstring AvailableSpaceText(ULONGLONG freeBytes) {
    char text[64];
    std::snprintf(text, sizeof(text), "%d MB", static_cast<int>(freeBytes / 1048576ULL));
    return vq::AnsiToWide(text);
}

ULONGLONG FreeBytesOnRootOf(const std::string& folder) {
    char root[MAX_PATH] = {};
    std::strncpy(root, folder.c_str(), MAX_PATH - 1);
    PathStripToRootA(root);
    ULARGE_INTEGER available = {};
    if (!GetDiskFreeSpaceExA(root, &available, nullptr, nullptr)) return 0;
    return available.QuadPart;
}

std::string SuiteRootBelow(const char* chosen) {
    std::string path = chosen != nullptr ? chosen : "";
    if (path.empty()) return std::string();
    if (path.back() != '\\') path += '\\';
    path += suite::kFolderName;
    path += '\\';
    // The design's buffer holds MAX_PATH characters with the terminator.
    if (path.size() >= MAX_PATH) return std::string();
    return path;
}
