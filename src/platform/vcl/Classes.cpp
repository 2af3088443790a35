/*
 * Implements two things: the assignment protocol of TPersistent and the main-thread calls of
 * TThread. Assign hands the copy to the source's AssignTo, and the base AssignTo throws
 * EAssignError naming both classes. Synchronize runs a procedure directly on the first thread.
 * Elsewhere it sends a message carrying a SyncCall to a hidden window made on the main thread;
 * that window's procedure runs the call and stores any exception for the sender to rethrow.
 * PrepareSynchronize must have run on the main thread before another thread synchronises.
 */
#include "platform/vcl/Classes.h"

#include <atomic>
#include <exception>
#include <stdexcept>

// A null source throws at once, since AssignError does not return, with "nil" as the source's
// name.
void TPersistent::Assign(TPersistent* source) {
    if (source == nullptr) {
        AssignError(nullptr);
    }
    source->AssignTo(this);
}

// The error is raised by dest, so the message reads "Cannot assign a <this> to a <dest>".
void TPersistent::AssignTo(TPersistent* dest) { dest->AssignError(this); }

void TPersistent::AssignError(const TPersistent* source) const {
    const std::string sourceName = source != nullptr ? source->ClassName() : "nil";
    throw EAssignError("Cannot assign a " + sourceName + " to a " + ClassName());
}

// ---------------------------------------------------------------- TThread

namespace {

// Taken during static initialisation, which runs on the process's first thread.
const DWORD mainThreadId = GetCurrentThreadId();

const wchar_t kSyncClassName[] = L"KorvaneVclSynchronize";
const UINT kSyncMessage = WM_APP + 1;

// Lives on the calling thread's stack; SendMessageW returns only after the window procedure has
// filled ran and error.
struct SyncCall {
    const TThread::TProcedure* method;
    bool ran;
    std::exception_ptr error;
};

// Runs on the main thread, within whatever message handling that thread is doing.
LRESULT CALLBACK SyncWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != kSyncMessage) return DefWindowProcW(window, msg, wParam, lParam);
    auto* call = reinterpret_cast<SyncCall*>(lParam);
    // ran is set before the call, so a call that threw still counts as delivered.
    call->ran = true;
    try {
        (*call->method)();
    } catch (...) {
        call->error = std::current_exception();
    }
    return 0;
}

// The main thread's window for synchronised calls; gone at program end.
class SyncWindow {
public:
    ~SyncWindow() {
        if (window_ != nullptr) DestroyWindow(window_);
    }
    // Only the first call registers the class and makes the message-only window. ready_ publishes
    // the handle with release order, so a thread reading it through Ready's acquire load sees a
    // finished window.
    void Make() {
        if (window_ != nullptr) return;
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = SyncWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kSyncClassName;
        RegisterClassExW(&windowClass);
        window_ = CreateWindowExW(0, kSyncClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        ready_.store(window_, std::memory_order_release);
    }
    HWND Ready() const { return ready_.load(std::memory_order_acquire); }

private:
    HWND window_ = nullptr;
    std::atomic<HWND> ready_{nullptr};
};

SyncWindow syncWindow;

}  // namespace

DWORD TThread::MainThreadID() { return mainThreadId; }

void TThread::PrepareSynchronize() {
    // Nothing happens on other threads, because the window must belong to the thread that runs the
    // calls.
    if (GetCurrentThreadId() == mainThreadId) syncWindow.Make();
}

void TThread::Synchronize(const TProcedure& method) {
    if (GetCurrentThreadId() == mainThreadId) {
        method();
        return;
    }
    const HWND window = syncWindow.Ready();
    if (window == nullptr) {
        throw std::logic_error("The main thread takes no synchronised calls yet");
    }
    SyncCall call{&method, false, nullptr};
    SendMessageW(window, kSyncMessage, 0, reinterpret_cast<LPARAM>(&call));
    // ran stays false when the message never reached the procedure, as after the window is
    // destroyed.
    if (!call.ran) throw std::runtime_error("The main thread's window is gone");
    if (call.error) std::rethrow_exception(call.error);
}
