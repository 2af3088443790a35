#include "setup/window/MessageWait.h"

namespace {

// Handles every queued message; false when a quit message came, whose exit
// code is then in *quitCode.
bool HandleQueuedMessages(WPARAM* quitCode) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            *quitCode = message.wParam;
            return false;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

}  // namespace

DWORD WaitWithMessages(HANDLE object, DWORD milliseconds) {
    const ULONGLONG start = GetTickCount64();
    bool quit = false;
    WPARAM quitCode = 0;
    DWORD result = WAIT_FAILED;
    for (;;) {
        DWORD remaining = INFINITE;
        if (milliseconds != INFINITE) {
            const ULONGLONG elapsed = GetTickCount64() - start;
            remaining = elapsed >= milliseconds ? 0 : static_cast<DWORD>(milliseconds - elapsed);
        }
        // MWMO_INPUTAVAILABLE: messages that were already queued count too.
        result = MsgWaitForMultipleObjectsEx(1, &object, remaining, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (result != WAIT_OBJECT_0 + 1) break;
        WPARAM code = 0;
        if (!HandleQueuedMessages(&code)) {
            quit = true;
            quitCode = code;
        }
    }
    if (quit) PostQuitMessage(static_cast<int>(quitCode));
    return result;
}
