#include "setup/window/Entry.h"

const char kSetupMutexName[] = "6A1F0C3B-9E47-4D28-B5C1-E27D0A8F4396";

namespace {
const char kSuiteKey[] = "SOFTWARE\\ZENTRA\\KORVANE_II\\";
}  // namespace

bool CountProgramStart(tessa::RegAccessor& key) {
    if (!key.Open(HKEY_LOCAL_MACHINE, kSuiteKey, true)) return false;
    DWORD count = 0;
    if (!key.ReadDword("PCA", &count)) count = 0;
    key.WriteDword("PCA", count + 1);
    key.Flush();
    return true;
}

SingleInstance::~SingleInstance() {
    if (mutex_ != nullptr) CloseHandle(mutex_);
}

bool SingleInstance::Claim() {
    if (mutex_ != nullptr) return true;
    mutex_ = CreateMutexA(nullptr, TRUE, kSetupMutexName);
    if (mutex_ != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex_);
        mutex_ = nullptr;
        return false;
    }
    // A name taken by another kind of object gives no handle: go on, as a
    // start that found no other Setup.
    return true;
}
