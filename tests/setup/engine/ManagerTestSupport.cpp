/*
 * Test fixtures that put the machine into a known state for the engine tests and restore it
 * afterwards. SuiteKeyGuard moves the suite's HKEY_LOCAL_MACHINE key to a sibling backup key on
 * construction and copies it back on destruction, so the helpers that create keys and values in
 * between work on an empty suite key. The setup-engine double reports its process id through a
 * "<program>.pid" file, which ReadEnginePid polls and EndEngine uses to terminate it.
 * PcaServiceRegistration and SuiteProgram wrap a service double and a started program double, each
 * removed or terminated by its destructor.
 */
#include "ManagerTestSupport.h"

#include <cstdlib>

#include "setup/engine/RunSteps.h"
#include "tests/doubles/common/DoubleRecord.h"

namespace enginetest {

const char kSuiteKey[] = "SOFTWARE\\ZENTRA\\KORVANE_II";

namespace {

const char kZentraKey[] = "SOFTWARE\\ZENTRA";
// Sibling of the suite key that holds its saved copy; its name differs from the suite key's, so
// the copy survives DeleteTree(kSuiteKey).
const char kSavedSuiteKey[] = "SOFTWARE\\ZENTRA\\KORVANE_II.saved-by-engine-tests";

bool KeyExists(const char* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// Creates the target key if needed and copies every value and sub key into it; false when either
// key cannot be opened or the copy fails, and both handles are closed on every path.
bool CopyTree(const char* from, const char* to) {
    HKEY source = nullptr;
    HKEY target = nullptr;
    bool copied = false;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, from, 0, KEY_READ, &source) == ERROR_SUCCESS &&
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, to, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &target, nullptr) ==
            ERROR_SUCCESS) {
        copied = RegCopyTreeA(source, nullptr, target) == ERROR_SUCCESS;
    }
    if (source) RegCloseKey(source);
    if (target) RegCloseKey(target);
    return copied;
}

// The result is ignored: a missing key is the normal case before a test.
void DeleteTree(const char* path) { RegDeleteTreeA(HKEY_LOCAL_MACHINE, path); }

// Example: "App" gives "SOFTWARE\ZENTRA\KORVANE_II\App"; an empty subKey gives the suite key
// itself.
std::string FullSuitePath(const std::string& subKey) {
    return subKey.empty() ? std::string(kSuiteKey) : std::string(kSuiteKey) + "\\" + subKey;
}

SC_HANDLE OpenManager() { return OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS); }

}  // namespace

// Any backup left by an earlier run is deleted first, so the copy holds only the current suite
// key; zentraExisted_ is read before anything is created under the parent.
SuiteKeyGuard::SuiteKeyGuard() {
    zentraExisted_ = KeyExists(kZentraKey);
    DeleteTree(kSavedSuiteKey);
    if (KeyExists(kSuiteKey)) {
        saved_ = CopyTree(kSuiteKey, kSavedSuiteKey);
        DeleteTree(kSuiteKey);
    }
}

// Order matters: the test's own key is deleted before the backup is copied back, so none of its
// keys mix with the restored ones; the backup is removed only when it was made.
SuiteKeyGuard::~SuiteKeyGuard() {
    DeleteTree(kSuiteKey);
    if (saved_) {
        CopyTree(kSavedSuiteKey, kSuiteKey);
        DeleteTree(kSavedSuiteKey);
    }
    if (!zentraExisted_) RegDeleteKeyA(HKEY_LOCAL_MACHINE, kZentraKey);  // only when empty
}

bool SuiteKeyExists() { return KeyExists(kSuiteKey); }

void CreateSuiteKey(const std::string& subKey) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, FullSuitePath(subKey).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) == ERROR_SUCCESS) {
        RegCloseKey(key);
    }
}

void SetSuiteValue(const std::string& subKey, const std::string& name, const std::string& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, FullSuitePath(subKey).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return;
    }
    // The size includes the terminating null, as REG_SZ data expects; "abc" is written as 4 bytes.
    RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

void WriteAppSetupIni(const std::string& path, const std::string& setupLines) {
    testsupport::WriteFileBytes(path, "[Setup]\r\n" + setupLines);
}

// Without an appSetupValue the AppSetup value points at the created folder; the Uninstall path is
// written, but no program is placed there.
void RegisterApp(const testsupport::TempDir& dir, const std::string& subKey, const std::string& setupLines,
                 const std::string& appSetupValue) {
    const std::string folder = dir / subKey;
    CreateDirectoryA(folder.c_str(), nullptr);
    WriteAppSetupIni(folder + "\\AppSetup.ini", setupLines);
    SetSuiteValue(subKey, "AppSetup", appSetupValue.empty() ? folder : appSetupValue);
    SetSuiteValue(subKey, "Uninstall", folder + "\\Uninstall.exe");
}

// folder must end in a backslash, since the file names are appended directly.
std::string InstallUninstallDouble(const std::string& folder, const std::string& behaviourLines) {
    const std::string program = folder + "Uninstall.exe";
    testsupport::CopyFileTo(testsupport::DoublesFolder() + "Uninstall.exe", program);
    testsupport::WriteFileBytes(folder + "uninstall-behaviour.ini", "[Behaviour]\r\n" + behaviourLines);
    return program;
}

std::map<std::string, std::string> ReadUninstallRecord(const std::string& folder) {
    return doubles::ReadRecordMap(folder + "uninstall-record.txt");
}

// A .pid file from an earlier run is deleted, so ReadEnginePid sees only the id written by the
// next start.
std::string InstallSetupEngine(const std::string& folder, const std::string& name) {
    const std::string program = folder + name;
    testsupport::CopyFileTo(testsupport::DoublesFolder() + "SetupEngine.exe", program);
    DeleteFileA((program + ".pid").c_str());
    return program;
}

// Polls every 20 ms until the file has text, then parses it as a decimal id; with waitMs 0 it
// reads once, and with 5000 it reads at most 251 times.
DWORD ReadEnginePid(const std::string& programPath, DWORD waitMs) {
    const std::string pidFile = programPath + ".pid";
    for (DWORD waited = 0;; waited += 20) {
        const std::string text = testsupport::ReadFileBytes(pidFile);
        if (!text.empty()) return static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, 10));
        if (waited >= waitMs) return 0;
        Sleep(20);
    }
}

// Reads the id without waiting; the process is terminated only when its image path equals
// programPath ignoring case, so an id reused by another program is left alone.
void EndEngine(const std::string& programPath) {
    const DWORD pid = ReadEnginePid(programPath, 0);
    if (pid == 0) return;
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return;
    char image[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (QueryFullProcessImageNameA(process, 0, image, &size) && lstrcmpiA(image, programPath.c_str()) == 0) {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, 5000);
    }
    CloseHandle(process);
}

RunningEngine::RunningEngine(const std::string& folder, const std::string& name, DWORD lingerMs)
    : program_(InstallSetupEngine(folder, name)) {
    const std::string& program = program_;
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // The linger time is passed as the double's only argument, after the quoted program path.
    std::string commandLine = "\"" + program + "\" " + std::to_string(lingerMs);
    if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return;
    }
    // No handle is kept: the code under test must see an ordinary process.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Waits up to the default 5 s for the double to write its id; pid_ stays 0 when it does not.
    pid_ = ReadEnginePid(program);
}

RunningEngine::~RunningEngine() { EndEngine(program_); }

// Asks the service to stop, then polls up to 250 times at 20 ms (about 5 s) until it reports
// stopped or the query fails, before deleting it.
void RemovePcaService() {
    SC_HANDLE manager = OpenManager();
    if (!manager) return;
    SC_HANDLE service = OpenServiceW(manager, L"PcaSvc", SERVICE_ALL_ACCESS);
    if (service) {
        SERVICE_STATUS status = {};
        ControlService(service, SERVICE_CONTROL_STOP, &status);
        for (int i = 0; i < 250 && QueryServiceStatus(service, &status) &&
                        status.dwCurrentState != SERVICE_STOPPED;
             ++i) {
            Sleep(20);
        }
        DeleteService(service);
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
}

// Any left-over registration is removed first, so CreateServiceW does not meet an existing PcaSvc;
// the binary path is quoted because the doubles folder may contain spaces.
PcaServiceRegistration::PcaServiceRegistration() {
    RemovePcaService();
    SC_HANDLE manager = OpenManager();
    if (!manager) return;
    const std::wstring path = L"\"" + testsupport::Widen(testsupport::DoublesFolder() + "PcaService.exe") + L"\"";
    SC_HANDLE service = CreateServiceW(manager, L"PcaSvc", L"PcaSvc", SERVICE_ALL_ACCESS,
                                       SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                                       path.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    registered_ = service != nullptr;
    if (service) CloseServiceHandle(service);
    CloseServiceHandle(manager);
}

PcaServiceRegistration::~PcaServiceRegistration() { RemovePcaService(); }

bool PcaServiceRegistration::Start() {
    SC_HANDLE manager = OpenManager();
    if (!manager) return false;
    SC_HANDLE service = OpenServiceW(manager, L"PcaSvc", SERVICE_ALL_ACCESS);
    // started is false when the service cannot be opened or started; WaitForState then requires
    // SERVICE_RUNNING within 5 s.
    const bool started = service && StartServiceW(service, 0, nullptr);
    if (service) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return started && WaitForState(SERVICE_RUNNING);
}

bool PcaServiceRegistration::Stop() {
    SC_HANDLE manager = OpenManager();
    if (!manager) return false;
    SC_HANDLE service = OpenServiceW(manager, L"PcaSvc", SERVICE_ALL_ACCESS);
    SERVICE_STATUS status = {};
    if (service) {
        ControlService(service, SERVICE_CONTROL_STOP, &status);
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    // The result comes only from the wait, so a service that was already stopped also gives true.
    return WaitForState(SERVICE_STOPPED);
}

// Opens fresh manager and service handles on each call, the service with query rights only.
DWORD PcaServiceRegistration::State() const {
    SC_HANDLE manager = OpenManager();
    if (!manager) return 0;
    SC_HANDLE service = OpenServiceW(manager, L"PcaSvc", SERVICE_QUERY_STATUS);
    SERVICE_STATUS status = {};
    const bool asked = service && QueryServiceStatus(service, &status);
    if (service) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return asked ? status.dwCurrentState : 0;
}

// Checks once at once, then every 20 ms until waited reaches waitMs.
bool PcaServiceRegistration::WaitForState(DWORD state, DWORD waitMs) const {
    for (DWORD waited = 0;; waited += 20) {
        if (State() == state) return true;
        if (waited >= waitMs) return false;
        Sleep(20);
    }
}

void RemoveSuiteDataFolder() {
    const std::string folder = GetSuiteDataFolder();
    DeleteFileA((folder + "lock").c_str());
    RemoveDirectoryA(folder.c_str());
    // Example: for "C:\Data\ZENTRA\KORVANE_II\" the search starts before the trailing backslash
    // and finds the one before "KORVANE_II", leaving "C:\Data\ZENTRA\".
    RemoveDirectoryA(folder.substr(0, folder.rfind('\\', folder.size() - 2) + 1).c_str());  // "ZENTRA", when empty
}

// An old record file is deleted before the start, so WaitForRecord sees only this run's Ready
// entry; ready_ is false when the process could not be created.
SuiteProgram::SuiteProgram(const std::string& program, const std::string& options, const std::string& record)
    : record_(record) {
    DeleteFileA(record.c_str());
    std::string commandLine = "\"" + program + "\" " + options + " --record=\"" + record + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    if (CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        CloseHandle(info.hThread);
        process_ = info.hProcess;
    }
    ready_ = process_ != nullptr && doubles::WaitForRecord(record, "Ready", "1");
}

SuiteProgram::~SuiteProgram() {
    if (process_ != nullptr) {
        TerminateProcess(process_, 0);
        ::WaitForSingleObject(process_, 5000);
        CloseHandle(process_);
    }
    // The record file is deleted even when the process never started.
    DeleteFileA(record_.c_str());
}

// A zero-timeout wait returns WAIT_TIMEOUT only while the process has not exited.
bool SuiteProgram::Running() const { return process_ != nullptr && ::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

std::vector<std::string> SuiteProgram::Messages() const {
    return doubles::RecordValues(doubles::ReadRecordLines(record_), "Message");
}

}  // namespace enginetest
