// Waiting on the window's thread. A thread that owns windows must keep
// handling messages while it waits: a child that broadcasts a message, or a
// worker that sends one to the window, would otherwise block until the wait
// ends, and the wait would never end.
#pragma once

#include <windows.h>

// Waits until object is signalled or milliseconds have passed (INFINITE:
// no limit), handling the thread's messages meanwhile. A quit message taken
// during the wait is posted again afterwards, so the message loop still ends.
// Returns WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
DWORD WaitWithMessages(HANDLE object, DWORD milliseconds);
