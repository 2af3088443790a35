#include <windows.h>

#include <cstdio>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/HandleCheck.h"

namespace {

// A crash ends the program at once, saying what and where, instead of
// leaving it to a debugger (which would wait until the ctest time-out).
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    void* address = record->ExceptionAddress;
    char module[MAX_PATH] = "?";
    HMODULE base = nullptr;
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCSTR>(address), &base)) {
        GetModuleFileNameA(base, module, sizeof(module));
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::fprintf(stderr,
                 "\nUnhandled exception 0x%08lx at %p (%s+0x%llx)%s%s%s%s\n",
                 static_cast<unsigned long>(record->ExceptionCode), address, module,
                 static_cast<unsigned long long>(static_cast<const char*>(address) -
                                                 reinterpret_cast<const char*>(base)),
                 test != nullptr ? " in test " : "", test != nullptr ? test->test_suite_name() : "",
                 test != nullptr ? "." : "", test != nullptr ? test->name() : "");
    if (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2) {
        std::fprintf(stderr, "  %s of address %p\n",
                     record->ExceptionInformation[0] == 0 ? "read" : record->ExceptionInformation[0] == 1 ? "write" : "execution",
                     reinterpret_cast<void*>(record->ExceptionInformation[1]));
    }
    std::fflush(stderr);
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), record->ExceptionCode != 0 ? record->ExceptionCode : 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

int main(int argc, char** argv) {
    SetUnhandledExceptionFilter(ReportCrash);
    ::testing::InitGoogleMock(&argc, argv);
    // Death tests re-run this program; "threadsafe" is the only style Windows has.
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    testsupport::InstallHandleCheck();
    return RUN_ALL_TESTS();
}
