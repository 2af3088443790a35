#include <windows.h>

#include <cstdio>
#include <cstdlib>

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

// Every process this program starts, and every process those start, joins
// one job that is killed when this program ends: nothing a test started
// (programs under test, doubles, servers) outlives the result and holds a
// name the next test program needs. The handle is kept on purpose until the
// process ends; closing it is what ends the others, and this program with
// them: it is protected from a CloseHandle of a stray handle value (Wine
// hands one back for a host program's thread), which ended the program with
// 0 and crashed Wine's server.
void KillDescendantsAtExit() {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job == nullptr ||
        !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits)) ||
        !SetHandleInformation(job, HANDLE_FLAG_PROTECT_FROM_CLOSE, HANDLE_FLAG_PROTECT_FROM_CLOSE) ||
        !AssignProcessToJobObject(job, GetCurrentProcess())) {
        std::fprintf(stderr, "test main: no job for the processes of the tests (%lu)\n", GetLastError());
        std::fflush(stderr);
        std::exit(3);
    }
}

}  // namespace

int main(int argc, char** argv) {
    SetUnhandledExceptionFilter(ReportCrash);
    KillDescendantsAtExit();
    ::testing::InitGoogleMock(&argc, argv);
    // Death tests re-run this program; "threadsafe" is the only style Windows has.
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    testsupport::InstallHandleCheck();
    const int result = RUN_ALL_TESTS();
    // Every check has run by now. End here rather than through the library
    // detach and exit handlers: under a loaded Wine those have been seen to
    // keep a finished program alive until the ctest time-out.
    std::fflush(stdout);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
    return result;
}
