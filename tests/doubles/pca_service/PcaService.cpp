// A service program that tests register under the name "PcaSvc". It runs
// until it is asked to stop and answers interrogations with its state.
#include <windows.h>

namespace {

// Holds the last reported status, so an interrogation can send it again unchanged.
SERVICE_STATUS_HANDLE g_statusHandle = nullptr;
SERVICE_STATUS g_status = {};
HANDLE g_stopEvent = nullptr;

void Report(DWORD state) {
    g_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    g_status.dwCurrentState = state;
    // Stop is accepted only while running; stop-pending and stopped accept no controls.
    g_status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    g_status.dwWin32ExitCode = NO_ERROR;
    SetServiceStatus(g_statusHandle, &g_status);
}

// Runs on the dispatcher's thread. A stop reports stop-pending, then sets the event that
// ServiceMain waits on.
DWORD WINAPI Handler(DWORD control, DWORD, void*, void*) {
    switch (control) {
    case SERVICE_CONTROL_STOP:
        Report(SERVICE_STOP_PENDING);
        SetEvent(g_stopEvent);
        return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
        SetServiceStatus(g_statusHandle, &g_status);
        return NO_ERROR;
    default:
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

void WINAPI ServiceMain(DWORD, LPWSTR*) {
    // Made manual-reset and unsignaled before the handler is registered, so a stop can never
    // arrive before the event exists.
    g_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_statusHandle = RegisterServiceCtrlHandlerExW(L"PcaSvc", Handler, nullptr);
    if (!g_statusHandle) return;
    Report(SERVICE_RUNNING);
    WaitForSingleObject(g_stopEvent, INFINITE);
    Report(SERVICE_STOPPED);
}

}  // namespace

int main() {
    wchar_t name[] = L"PcaSvc";
    const SERVICE_TABLE_ENTRYW table[] = {{name, ServiceMain}, {nullptr, nullptr}};
    // Blocks until the service has stopped; fails, giving exit code 1, when the service control
    // manager did not start the program.
    return StartServiceCtrlDispatcherW(table) ? 0 : 1;
}
