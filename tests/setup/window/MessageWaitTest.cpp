/*
 * Tests WaitWithMessages, which waits on a handle while handling this thread's messages. A
 * message-only window on the test thread counts WM_APP messages in g_handled, which its
 * constructor resets. The tests cover a message sent by the awaited thread, which would block a
 * plain wait, posted messages together with a kept WM_QUIT, and the time limit.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "setup/window/MessageWait.h"

namespace {

// A message-only window of this thread (nothing is shown) that counts the
// WM_APP messages it handles.
LONG g_handled = 0;

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) {
        ++g_handled;
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class ThreadWindow {
public:
    ThreadWindow() {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = CountingProc;
        windowClass.lpszClassName = L"MessageWaitTestWindow";
        // A second registration of the class in the same process fails, but the class stays
        // registered, so window creation still works in later tests.
        RegisterClassW(&windowClass);
        // HWND_MESSAGE makes a message-only window that is never shown yet still takes messages
        // for this thread.
        window_ = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  nullptr, nullptr);
        // Reset after creation, so each test counts only its own WM_APP messages.
        g_handled = 0;
    }
    ~ThreadWindow() {
        if (window_) DestroyWindow(window_);
    }
    ThreadWindow(const ThreadWindow&) = delete;
    ThreadWindow& operator=(const ThreadWindow&) = delete;
    HWND get() const { return window_; }

private:
    HWND window_ = nullptr;
};

struct Thread {
    explicit Thread(LPTHREAD_START_ROUTINE routine, void* parameter)
        : handle(CreateThread(nullptr, 0, routine, parameter, 0, nullptr)) {}
    ~Thread() {
        if (handle) {
            // The thread is given at most five seconds to end before its handle is closed.
            WaitForSingleObject(handle, 5000);
            CloseHandle(handle);
        }
    }
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    HANDLE handle;
};

// SendMessageW blocks until the window's thread has handled the message, so this thread ends only
// if the waiter dispatches sent messages.
DWORD WINAPI SendOne(void* window) {
    SendMessageW(static_cast<HWND>(window), WM_APP, 0, 0);
    return 0;
}

DWORD WINAPI PauseBriefly(void*) {
    Sleep(100);
    return 0;
}

// The classic deadlock: a thread that sends to this thread's window before
// it ends. A plain wait would run into its time-out.
TEST(WaitWithMessagesTest, AnswersMessagesSentByTheAwaitedThread) {
    ThreadWindow window;
    ASSERT_NE(nullptr, window.get());
    Thread sender(SendOne, window.get());
    ASSERT_NE(nullptr, sender.handle);
    EXPECT_EQ(WAIT_OBJECT_0, WaitWithMessages(sender.handle, 10000));
    EXPECT_EQ(1, g_handled);
}

TEST(WaitWithMessagesTest, HandlesPostedMessagesAndKeepsAQuitForTheLoop) {
    ThreadWindow window;
    ASSERT_NE(nullptr, window.get());
    ASSERT_TRUE(PostMessageW(window.get(), WM_APP, 0, 0));
    // The quit is posted before the wait. The wait must handle the WM_APP yet leave the quit, with
    // its code 3, in the queue.
    PostQuitMessage(3);
    // The 100 ms pause keeps the wait running long enough to take in the queued messages.
    Thread pause(PauseBriefly, nullptr);
    EXPECT_EQ(WAIT_OBJECT_0, WaitWithMessages(pause.handle, 10000));
    EXPECT_EQ(1, g_handled);
    MSG message = {};
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(3u, message.wParam);
}

TEST(WaitWithMessagesTest, EndsAtItsTimeLimit) {
    // A manual-reset event that is never set, so only the time limit can end the wait.
    const HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitWithMessages(never, 80));
    // The check allows 70 rather than 80 ms because the tick count has a coarse resolution.
    EXPECT_GE(GetTickCount64() - start, 70u);
    CloseHandle(never);
}

}  // namespace
