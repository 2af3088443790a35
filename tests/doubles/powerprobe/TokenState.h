// Reads and sets a privilege of the process token directly, for the power
// tests and their probe program.
#pragma once

#include <windows.h>

#include <string>

namespace powerprobe {

enum class PrivilegeState { Missing, Disabled, Enabled };

inline const char* StateName(PrivilegeState state) {
    switch (state) {
        case PrivilegeState::Missing:
            return "missing";
        case PrivilegeState::Disabled:
            return "disabled";
        case PrivilegeState::Enabled:
            return "enabled";
    }
    // Reached only for a value outside the three named states.
    return "?";
}

// Opens the current process token for query and adjustment and closes it once on destruction; the
// handle stays null when opening fails.
class ProcessToken {
public:
    ProcessToken() {
        OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &handle_);
    }
    ~ProcessToken() {
        if (handle_) CloseHandle(handle_);
    }
    ProcessToken(const ProcessToken&) = delete;
    ProcessToken& operator=(const ProcessToken&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_ = nullptr;
};

// Missing also when the name is unknown or the token cannot be read.
inline PrivilegeState StateOfPrivilege(const char* name) {
    LUID luid{};
    if (!LookupPrivilegeValueA(nullptr, name, &luid)) return PrivilegeState::Missing;
    ProcessToken token;
    DWORD size = 0;
    // This first call only learns the needed size; a size of 0 means the token could not be read.
    GetTokenInformation(token.get(), TokenPrivileges, nullptr, 0, &size);
    std::string buffer(size, '\0');
    if (size == 0 || !GetTokenInformation(token.get(), TokenPrivileges, &buffer[0], size, &size)) {
        return PrivilegeState::Missing;
    }
    const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
        const LUID_AND_ATTRIBUTES& entry = privileges->Privileges[i];
        // The two LUID halves are compared one by one.
        if (entry.Luid.LowPart == luid.LowPart && entry.Luid.HighPart == luid.HighPart) {
            return (entry.Attributes & SE_PRIVILEGE_ENABLED) ? PrivilegeState::Enabled
                                                             : PrivilegeState::Disabled;
        }
    }
    return PrivilegeState::Missing;
}

// attributes: SE_PRIVILEGE_ENABLED, 0, or SE_PRIVILEGE_REMOVED (for good).
inline bool SetPrivilegeDirectly(const char* name, DWORD attributes) {
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = attributes;
    if (!LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid)) return false;
    ProcessToken token;
    // AdjustTokenPrivileges can succeed yet set ERROR_NOT_ALL_ASSIGNED when the token lacks the
    // privilege. Clearing the error first lets that case count as failure.
    SetLastError(ERROR_SUCCESS);
    return AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr) &&
           GetLastError() == ERROR_SUCCESS;
}

}  // namespace powerprobe
