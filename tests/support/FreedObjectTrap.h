// Use of an object after it was freed, made to fail fast and say why.
//   KeptAfterDelete   base of a test class whose objects keep their memory
//                     when deleted, filled with 0xDD, so that any later
//                     virtual call through them faults at once
//   FreedObjectTrap   while it lives, such a fault ends the test program
//                     with the given reason (a plain crash would wait for
//                     the debugger until ctest's time-out)
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

namespace testsupport {

struct KeptAfterDelete {
    static void* operator new(std::size_t size) { return ::operator new(size); }
    // Kept on purpose: a few bytes per test, and a later use must find poison.
    static void operator delete(void* memory, std::size_t size) { std::memset(memory, 0xDD, size); }
};

class FreedObjectTrap {
public:
    explicit FreedObjectTrap(const char* reason) {
        Reason() = reason;
        handler_ = AddVectoredExceptionHandler(1, &FreedObjectTrap::OnException);
    }
    ~FreedObjectTrap() {
        RemoveVectoredExceptionHandler(handler_);
        Reason() = nullptr;
    }
    FreedObjectTrap(const FreedObjectTrap&) = delete;
    FreedObjectTrap& operator=(const FreedObjectTrap&) = delete;

private:
    static const char*& Reason() {
        static const char* reason = nullptr;
        return reason;
    }
    static LONG CALLBACK OnException(EXCEPTION_POINTERS* info) {
        if (info->ExceptionRecord->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || Reason() == nullptr) {
            return EXCEPTION_CONTINUE_SEARCH;
        }
        std::fprintf(stderr, "\nFAILED: access violation: %s\n", Reason());
        std::fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 3);
        return EXCEPTION_CONTINUE_SEARCH;
    }

    void* handler_ = nullptr;
};

}  // namespace testsupport
