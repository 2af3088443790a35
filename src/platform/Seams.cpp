/*
 * Holds the process-wide table of replaceable calls, whose defaults are thin wrappers around the
 * real Windows and C runtime functions. seams() hands out a mutable copy that tests may overwrite,
 * while defaultSeams() keeps the untouched constants. EndProcess goes through the table's exit
 * entry and then calls ExitProcess, so it cannot return even when a replacement does.
 */
#include "platform/Seams.h"

#include <cstdlib>

namespace platform {
namespace {

int RealMessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
    return ::MessageBoxA(owner, text, caption, type);
}
int RealMessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
    return ::MessageBoxW(owner, text, caption, type);
}
void RealSleep(DWORD milliseconds) { ::Sleep(milliseconds); }
DWORD RealWaitForSingleObject(HANDLE object, DWORD milliseconds) {
    return ::WaitForSingleObject(object, milliseconds);
}
// The orderly end: static objects are destroyed, as after a return from main.
void RealExit(UINT exitCode) { std::exit(static_cast<int>(exitCode)); }
void RealOutputDebugStringA(const char* text) { ::OutputDebugStringA(text); }
void RealOutputDebugStringW(const wchar_t* text) { ::OutputDebugStringW(text); }
BOOL RealInitiateSystemShutdownA(char* machine, char* message, DWORD timeout,
                                 BOOL forceAppsClosed, BOOL rebootAfterShutdown) {
    return ::InitiateSystemShutdownA(machine, message, timeout, forceAppsClosed,
                                     rebootAfterShutdown);
}

BOOL RealTrackMouseEvent(TRACKMOUSEEVENT* event) { return ::TrackMouseEvent(event); }
BOOL RealCreateDirectoryW(const wchar_t* path, SECURITY_ATTRIBUTES* attributes) {
    return ::CreateDirectoryW(path, attributes);
}
// Unlike the BOOL wrappers, this passes on GetSecurityInfo's own Win32 error code, ERROR_SUCCESS
// on success.
DWORD RealGetSecurityInfo(HANDLE object, SE_OBJECT_TYPE type, SECURITY_INFORMATION what, PSID* owner, PSID* group,
                          PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor) {
    return ::GetSecurityInfo(object, type, what, owner, group, dacl, sacl, descriptor);
}

// Aggregate initialisation is positional, so this order must follow the members of Seams one for
// one.
const Seams kDefaults = {
    RealMessageBoxA,        RealMessageBoxW,        RealSleep,
    RealWaitForSingleObject, RealExit,              RealOutputDebugStringA,
    RealOutputDebugStringW, RealInitiateSystemShutdownA, RealTrackMouseEvent, RealCreateDirectoryW,
    RealGetSecurityInfo,
};

}  // namespace

Seams& seams() {
    // Filled from kDefaults on the first call; later writes change only this copy, so defaultSeams
    // still returns the real calls.
    static Seams table = kDefaults;
    return table;
}

const Seams& defaultSeams() { return kDefaults; }

// With the default entry std::exit never returns, so the ExitProcess below runs only after a test
// replacement that returns.
void EndProcess(UINT exitCode) {
    seams().exitProcess(exitCode);
    // A replacement that returns still must not let the caller go on.
    ::ExitProcess(exitCode);
}

}  // namespace platform
