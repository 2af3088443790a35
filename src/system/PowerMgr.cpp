/*
 * Restarts the computer with the shutdown privilege of the process token switched on for the
 * request, and switches the privilege off again whatever the outcome. Each privilege change opens
 * the process token, looks up the privilege's LUID and adjusts that one privilege. On systems
 * outside the NT family the shutdown wrappers skip these steps and report success. The restart
 * request itself goes through the platform layer's RequestSystemShutdownA.
 */
#include "system/PowerMgr.h"

#include <windows.h>

#include "platform/Handles.h"
#include "platform/Seams.h"

namespace {

const char kShutdownPrivilege[] = "SeShutdownPrivilege";

using TokenHandle = platform::KernelHandle;

bool SetPrivilegeAttributes(const char* privilegeName, const char* systemName, DWORD attributes) {
    TokenHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY,
                          token.receive())) {
        return false;
    }
    // Each early return leaves the privilege unchanged and reports false.
    LUID luid{};
    if (!LookupPrivilegeValueA(systemName, privilegeName, &luid)) return false;

    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Luid = luid;
    privileges.Privileges[0].Attributes = attributes;
    // The call succeeds also when the token lacks the privilege; only the
    // last error (ERROR_NOT_ALL_ASSIGNED) tells.
    SetLastError(ERROR_SUCCESS);
    AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr);
    return GetLastError() == ERROR_SUCCESS;
}

}  // namespace

bool IsWinNT() {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof(version);
    // A failed version query counts as not NT, so the privilege steps are then skipped.
    if (!GetVersionExA(&version)) return false;
    return version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

bool EnablePrivilege(const char* privilegeName, const char* systemName) {
    return SetPrivilegeAttributes(privilegeName, systemName, SE_PRIVILEGE_ENABLED);
}

bool DisablePrivilege(const char* privilegeName, const char* systemName) {
    return SetPrivilegeAttributes(privilegeName, systemName, 0);
}

bool EnableShutdownPrivilege() {
    return IsWinNT() ? EnablePrivilege(kShutdownPrivilege, nullptr) : true;
}

bool DisableShutdownPrivilege() {
    return IsWinNT() ? DisablePrivilege(kShutdownPrivilege, nullptr) : true;
}

bool RebootSystem() {
    // A failed enable is still followed by a disable, so neither path ends with the privilege left
    // on.
    if (!EnableShutdownPrivilege()) {
        DisableShutdownPrivilege();
        return false;
    }
    // Local computer, no message, no delay, applications not forced, restart.
    const BOOL requested = platform::RequestSystemShutdownA(nullptr, nullptr, 0, FALSE, TRUE);
    // Switched off right after the request, whether or not the request was accepted.
    DisableShutdownPrivilege();
    return requested != FALSE;
}
