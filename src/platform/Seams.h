// The few calls that block on a person, stop the process, change the machine
// or wait for minutes go through this table, so that a test can replace them.
// So does the mouse tracking request: on a hidden window Wine arms nothing
// that TME_QUERY could show, so tests read what was asked instead; and a
// folder's owner and access list, which Wine does not keep (it shows rights
// made from the Unix mode): tests read the rights a folder is created with
// and choose the rights an existing one shows.
// The defaults are the real calls; production code behaves the same whether
// or not anything is replaced.
#pragma once

#include <windows.h>
#include <aclapi.h>

namespace platform {

struct Seams {
    int (*messageBoxA)(HWND owner, const char* text, const char* caption, UINT type);
    int (*messageBoxW)(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);
    void (*sleep)(DWORD milliseconds);
    DWORD (*waitForSingleObject)(HANDLE object, DWORD milliseconds);
    // Must not return in production; a test replacement may throw instead.
    void (*exitProcess)(UINT exitCode);
    void (*outputDebugStringA)(const char* text);
    void (*outputDebugStringW)(const wchar_t* text);
    BOOL (*initiateSystemShutdownA)(char* machine, char* message, DWORD timeout,
                                    BOOL forceAppsClosed, BOOL rebootAfterShutdown);
    BOOL (*trackMouseEvent)(TRACKMOUSEEVENT* event);
    BOOL (*createDirectoryW)(const wchar_t* path, SECURITY_ATTRIBUTES* attributes);
    // As GetSecurityInfo: *descriptor is freed with LocalFree.
    DWORD (*getSecurityInfo)(HANDLE object, SE_OBJECT_TYPE type, SECURITY_INFORMATION what, PSID* owner,
                             PSID* group, PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor);
};

// The process-wide table.
Seams& seams();
// The table as it is at start-up: every entry the real call.
const Seams& defaultSeams();

// Restores the table to what it was when the object was made (tests).
class ScopedSeams {
public:
    ScopedSeams() : saved_(seams()) {}
    ~ScopedSeams() { seams() = saved_; }
    ScopedSeams(const ScopedSeams&) = delete;
    ScopedSeams& operator=(const ScopedSeams&) = delete;

private:
    Seams saved_;
};

inline int ShowMessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
    return seams().messageBoxA(owner, text, caption, type);
}
inline int ShowMessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
    return seams().messageBoxW(owner, text, caption, type);
}
inline void Pause(DWORD milliseconds) { seams().sleep(milliseconds); }
inline DWORD WaitForObject(HANDLE object, DWORD milliseconds) {
    return seams().waitForSingleObject(object, milliseconds);
}
[[noreturn]] void EndProcess(UINT exitCode);
inline void DebugOutputA(const char* text) { seams().outputDebugStringA(text); }
inline void DebugOutputW(const wchar_t* text) { seams().outputDebugStringW(text); }
inline BOOL RequestSystemShutdownA(char* machine, char* message, DWORD timeout,
                                   BOOL forceAppsClosed, BOOL rebootAfterShutdown) {
    return seams().initiateSystemShutdownA(machine, message, timeout, forceAppsClosed,
                                           rebootAfterShutdown);
}

inline BOOL TrackMouse(TRACKMOUSEEVENT* event) { return seams().trackMouseEvent(event); }

inline BOOL CreateFolder(const wchar_t* path, SECURITY_ATTRIBUTES* attributes) {
    return seams().createDirectoryW(path, attributes);
}
inline DWORD ReadObjectSecurity(HANDLE object, SE_OBJECT_TYPE type, SECURITY_INFORMATION what, PSID* owner,
                                PSID* group, PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor) {
    return seams().getSecurityInfo(object, type, what, owner, group, dacl, sacl, descriptor);
}

}  // namespace platform
