/*
 * Gathers what the setup program knows about the installed suite and runs the uninstall of its
 * applications. CSetupManager's constructor reads the -u switch and the suite's RootPath, falling
 * back to a Program Files default. It then reads the AppSetup.ini of every sub key of the suite's
 * registry key that has an AppSetup folder and an Uninstall value into a _KORVANE_APP_INFOW
 * record, keeping the core application apart; a missing suite key ends the process.
 * UnInstallOperation stops a system service, starts an application's registered uninstall program
 * hidden with a response file beside it, then waits for that program, any setup-engine processes
 * and the response file to go.
 */
#include "setup/engine/SetupManager.h"

#include <psapi.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstring>
#include <cwchar>

#include "fileutl/WinFileFind.h"
#include "platform/Handles.h"
#include "platform/Seams.h"
#include "setup/engine/Folders.h"
#include "setup/engine/Suite.h"
#include "system/IniAccess.h"
#include "system/WinRegistry.h"

namespace {

// Section of every INI read here.
const char kSetupSection[] = "Setup";
const wchar_t kPcaServiceName[] = L"PcaSvc";

// Pause before the first look at the processes.
const DWORD kEngineSettleMs = 3000;
// Each engine process found gets up to three minutes; one that outlives it fails the wait.
const DWORD kEngineProcessWaitMs = 180000;
// Together with kFileGonePauses: 300 pauses of one second give the response file about five
// minutes to disappear.
const DWORD kFileGonePauseMs = 1000;
const int kFileGonePauses = 300;
// Polled every 500 ms up to 2000 ms, so the stop loop runs at most four times.
const DWORD kServicePollMs = 500;
const DWORD kServicePollLimitMs = 2000;

using ScopedKey = platform::RegKey;
using ScopedHandle = platform::KernelHandle;
using ScopedServiceHandle = platform::ServiceHandle;

// ---- application record ---------------------------------------------------

bool IsExistingFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Converts an ANSI text into a zero-filled scratch area of the record's text
// size: at most KORVANE_APP_TEXT_LIMIT characters are kept, and a text that
// the code page rejects leaves the area empty.
void ConvertToScratch(const std::string& text, wchar_t (&scratch)[KORVANE_APP_TEXT_SIZE]) {
    // Cleared first, so an empty text leaves an all-zero area.
    std::wmemset(scratch, L'\0', KORVANE_APP_TEXT_SIZE);
    if (text.empty()) return;
    const int length = static_cast<int>(text.size());
    // The length excludes the terminator, so only characters are converted and the zeros already
    // in the area follow them.
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), length, scratch,
                            KORVANE_APP_TEXT_LIMIT) > 0) {
        return;
    }
    // Read at once: this error decides between a text too long, kept in part, and one the code
    // page rejects, left empty.
    const bool tooLong = GetLastError() == ERROR_INSUFFICIENT_BUFFER;
    // What a failed conversion leaves in the area is not defined.
    std::wmemset(scratch, L'\0', KORVANE_APP_TEXT_SIZE);
    if (!tooLong) return;
    // Measures the whole conversion, then cuts it: a text of 300 characters keeps its first
    // KORVANE_APP_TEXT_LIMIT of them.
    const int needed = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (needed <= 0) return;
    std::wstring whole(static_cast<size_t>(needed), L'\0');
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), length, &whole[0], needed);
    // copy adds no terminator; the zeros from the clearing follow the copied characters.
    whole.copy(scratch, KORVANE_APP_TEXT_LIMIT);
}

void ConvertInto(const std::string& text, wchar_t (&field)[KORVANE_APP_TEXT_SIZE]) {
    wchar_t scratch[KORVANE_APP_TEXT_SIZE];
    ConvertToScratch(text, scratch);
    // The whole area is copied, so nothing of the field's earlier text survives behind the new
    // one.
    std::wmemcpy(field, scratch, KORVANE_APP_TEXT_SIZE);
}

// "35MB" -> 35.0: 'M' and 'B' are trimmed at both ends, the rest is read as
// far as it forms a number.
double ParseSize(const std::string& text) {
    wchar_t scratch[KORVANE_APP_TEXT_SIZE];
    ConvertToScratch(text, scratch);
    std::wstring number = scratch;
    const size_t first = number.find_first_not_of(L"MB");
    // An empty text, or one of M and B letters only, gives 0.0.
    if (first == std::wstring::npos) return 0.0;
    // Example: "35MB" keeps indices 0 to 1, "35"; "1.5 MB" keeps "1.5 ". Only upper-case M and B
    // are trimmed.
    number = number.substr(first, number.find_last_not_of(L"MB") - first + 1);
    // wcstod stops at the first character that cannot continue a number, and gives 0.0 when none
    // starts one.
    return std::wcstod(number.c_str(), nullptr);
}

std::string ToAnsi(const wchar_t* text) {
    const int length = static_cast<int>(std::wcslen(text));
    if (length == 0) return std::string();
    // The explicit length leaves out the terminator, so the result holds exactly the converted
    // bytes; a failed measure gives an empty string.
    const int needed = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return std::string();
    std::string result(static_cast<size_t>(needed), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, length, &result[0], needed, nullptr, nullptr);
    return result;
}

std::string ReadIniText(vq::IniAccessor& ini, const char* key, const std::string& defaultText) {
    std::string value;
    // defaultText is passed to the reader as the value for a missing key.
    ini.ReadString(kSetupSection, key, defaultText.c_str(), value);
    return value;
}

int ReadIniNumber(vq::IniAccessor& ini, const char* key) {
    int value = 0;
    // Both the default passed and value's start are 0, so an absent number reads as 0.
    ini.ReadInt(kSetupSection, key, 0, &value);
    return value;
}

// ---- catalogue ------------------------------------------------------------

std::wstring LowerAsciiLetters(std::wstring text) {
    // Only A to Z are lowered, independent of locale, enough to match -U as -u.
    for (wchar_t& c : text) {
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return text;
}

bool HasUninstallArgument() {
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!args) return false;
    bool found = false;
    // Starts at 1 to skip the program's own path; any argument equal to -u in either case sets the
    // flag.
    for (int i = 1; i < count; ++i) {
        if (LowerAsciiLetters(args[i]) == L"-u") found = true;
    }
    // The array from CommandLineToArgvW is freed with LocalFree.
    LocalFree(args);
    return found;
}

std::string DefaultRootPath() {
    char programFiles[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathA(nullptr, programFiles, CSIDL_PROGRAM_FILES, FALSE)) return std::string();
    return WithBackslash(programFiles) + "ZENTRA\\" + suite::kFolderName + "\\";
}

bool IsResourceFolderName(const char* name) {
    return std::strcmp(name, "DrvResource") == 0 || std::strcmp(name, "ImageResource") == 0;
}

bool IsPackageFolderEntry(const WIN32_FIND_DATAA& entry) {
    const char* name = entry.cFileName;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    if (IsResourceFolderName(name)) return false;
    // strstr is case-sensitive: a name with "app" in lower case does not count.
    return std::strstr(name, "APP") != nullptr;
}

// ---- uninstall ------------------------------------------------------------

// The registered uninstall program of an application; false, with the last
// error set, when it cannot be read or is empty.
bool ReadUninstallProgram(const wchar_t* key, std::wstring& program) {
    // key is appended as given, directly after kRegistryKeyW.
    const std::wstring path = std::wstring(suite::kRegistryKeyW) + key;
    ScopedKey appKey;
    LONG status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, appKey.receive());
    if (status != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(status));
        return false;
    }
    wchar_t buffer[MAX_PATH] = {};
    // Size in bytes, as RegQueryValueExW expects, not characters.
    DWORD size = sizeof(buffer);
    status = RegQueryValueExW(appKey.get(), L"Uninstall", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer),
                              &size);
    if (status != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(status));
        return false;
    }
    // A value that fills the whole buffer carries no terminator of its own.
    if (buffer[MAX_PATH - 1] != L'\0') {
        SetLastError(ERROR_MORE_DATA);
        return false;
    }
    // An empty path would make the shell open something else entirely.
    if (buffer[0] == L'\0') {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    program = buffer;
    return true;
}

std::wstring FolderPart(const std::wstring& path) {
    // Cuts after the last backslash or colon: C:\Apps\Un.exe gives C:\Apps\, and a bare file name
    // gives an empty folder.
    const size_t end = path.find_last_of(L"\\:");
    return end == std::wstring::npos ? std::wstring() : path.substr(0, end + 1);
}

std::wstring UninstallParameters(const std::wstring& responseFile, bool removeAll) {
    std::wstring parameters = L"-s -u ";
    if (removeAll) parameters += L"-removeall ";
    // Example with removeAll: -s -u -removeall -f1"C:\Apps\setup.iss".
    return parameters + L"-f1\"" + responseFile + L"\"";
}


// One look over the running processes: waits for each setup-engine process.
// found tells whether there was one; false when one outlived its wait.
bool WaitForEngineProcessesOnce(bool& found) {
    // A fixed list of 1024 slots: processes beyond it are not looked at in this pass.
    DWORD ids[1024] = {};
    DWORD bytes = 0;
    found = false;
    // A failed listing counts as a pass with nothing found, which ends WaitForInstallerProcesses
    // with success.
    if (!EnumProcesses(ids, sizeof(ids), &bytes)) return true;
    const DWORD count = bytes / sizeof(DWORD);
    for (DWORD i = 0; i < count; ++i) {
        if (ids[i] == 0) continue;
        ScopedHandle process(OpenProcess(PROCESS_ALL_ACCESS, FALSE, ids[i]));
        if (!process.get()) continue;
        if (!IsSetupEngineProcessName(ProcessModuleName(process.get()).c_str())) continue;
        found = true;
        // Only a timeout fails; any other wait result moves on to the next process.
        if (platform::WaitForObject(process.get(), kEngineProcessWaitMs) == WAIT_TIMEOUT) return false;
    }
    return true;
}

// Text for debug output; states not listed give null and are not reported.
const wchar_t* ServiceStateText(DWORD state) {
    switch (state) {
    case SERVICE_STOPPED: return L"STOP";
    case SERVICE_START_PENDING: return L"START_PENDING";
    case SERVICE_STOP_PENDING: return L"STOP_PENDING";
    case SERVICE_RUNNING: return L"RUNNING";
    case SERVICE_CONTINUE_PENDING: return L"CONTINUE_PENDING";
    case SERVICE_PAUSE_PENDING: return L"PAUSE_PENDING";
    case SERVICE_PAUSED: return L"PAUSED";
    default: return nullptr;
    }
}

}  // namespace

SHELLEXECUTEINFOW HiddenStart(const std::wstring& program, const std::wstring& parameters, const wchar_t* verb) {
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    // SEE_MASK_NOCLOSEPROCESS makes ShellExecuteExW return the process handle in hProcess, which
    // the caller then closes; SEE_MASK_FLAG_NO_UI suppresses error dialogs.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.hwnd = nullptr;
    info.lpVerb = verb;
    // The structure keeps pointers into program and parameters, so both strings must outlive it.
    info.lpFile = program.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = nullptr;
    info.nShow = SW_HIDE;
    return info;
}

std::wstring ProcessModuleName(HANDLE process) {
    HMODULE module = nullptr;
    DWORD needed = 0;
    // Only the first module, the executable, is asked for; a process whose modules cannot be
    // listed gets <unknown>.
    if (EnumProcessModules(process, &module, sizeof(module), &needed)) {
        wchar_t name[MAX_PATH] = {};
        if (GetModuleBaseNameW(process, module, name, MAX_PATH) > 0) return name;
    }
    return L"<unknown>";
}

// ---- UnInstallOperation ---------------------------------------------------

int UnInstallOperation::Execute(std::wstring key, bool removeAll) {
    // An empty key would read the Uninstall value of the suite key itself.
    if (key.empty()) return UNINSTALL_EMPTY_KEY;
    return RunUninstall(key.c_str(), removeAll);
}

int UnInstallOperation::RunUninstall(const wchar_t* key, bool removeAll) {
    // Stopped first, whatever follows, with the result unchecked; StartPcaService is the separate
    // step that starts it again.
    StopPcaService();
    std::wstring program;
    if (!ReadUninstallProgram(key, program)) return UNINSTALL_NO_PROGRAM;
    // The response file lies beside the uninstall program: its folder plus setup.iss.
    const std::wstring responseFile = FolderPart(program) + L"setup.iss";
    const std::wstring parameters = UninstallParameters(responseFile, removeAll);
    SHELLEXECUTEINFOW start = HiddenStart(program, parameters, L"Open");
    if (!ShellExecuteExW(&start)) return UNINSTALL_START_FAILED;
    {
        // Closed when this block ends, before the slower waits below.
        ScopedHandle process(start.hProcess);
        if (!process.get()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return UNINSTALL_WAIT_FAILED;
        }
        // No time limit: the uninstall program is waited for however long it runs.
        if (platform::WaitForObject(process.get(), INFINITE) != WAIT_OBJECT_0) return UNINSTALL_WAIT_FAILED;
    }
    // Then engine processes are waited out, and last the response file must disappear.
    if (!WaitForInstallerProcesses()) return UNINSTALL_ENGINE_STILL_RUNNING;
    if (!WaitUntilFileGone(responseFile.c_str())) return UNINSTALL_RESPONSE_FILE_STAYED;
    return UNINSTALL_DONE;
}

bool UnInstallOperation::WaitUntilFileGone(const wchar_t* path) {
    int pauses = 0;
    // Checked before each pause, so a file already gone returns true at once; after the 300th
    // pause it fails without a further check.
    while (PathFileExistsW(path)) {
        ++pauses;
        platform::Pause(kFileGonePauseMs);
        if (pauses >= kFileGonePauses) return false;
    }
    return true;
}

bool UnInstallOperation::StopPcaService() {
    ScopedServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (!manager.get()) return false;
    // When the service cannot be opened, status stays zero, which is not SERVICE_STOPPED, so the
    // loop still runs its four pauses.
    ScopedServiceHandle service(OpenServiceW(manager.get(), kPcaServiceName, SERVICE_ALL_ACCESS));
    SERVICE_STATUS status = {};
    if (service.get()) ControlService(service.get(), SERVICE_CONTROL_STOP, &status);
    for (DWORD elapsed = 0; status.dwCurrentState != SERVICE_STOPPED && elapsed < kServicePollLimitMs;
         elapsed += kServicePollMs) {
        // INTERROGATE refreshes status with the current state; a stopped service ends the loop
        // early.
        if (service.get()) ControlService(service.get(), SERVICE_CONTROL_INTERROGATE, &status);
        if (const wchar_t* text = ServiceStateText(status.dwCurrentState)) platform::DebugOutputW(text);
        platform::Pause(kServicePollMs);
    }
    platform::DebugOutputW(L"Finish STOP");
    platform::Pause(kServicePollMs);
    // True even when the service did not reach the stopped state within the limit.
    return true;
}

bool WaitForInstallerProcesses() {
    platform::Pause(kEngineSettleMs);
    for (;;) {
        bool found = false;
        // Passes repeat until one finds no engine process, since a process may start while another
        // is waited for.
        if (!WaitForEngineProcessesOnce(found)) return false;
        if (!found) return true;
    }
}

bool IsSetupEngineProcessName(const wchar_t* moduleName) {
    // Example: Setabcd.tmp matches (11 characters, Set at 0, .tmp at 7); Setup.exe does not. The
    // comparison is case-sensitive.
    if (std::wcscmp(moduleName, L"IKernel.exe") == 0) return true;
    return std::wcslen(moduleName) >= 11 && std::wcsncmp(moduleName, L"Set", 3) == 0 &&
           std::wcsncmp(moduleName + 7, L".tmp", 4) == 0;
}

bool StartPcaService() {
    ScopedServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (!manager.get()) return false;
    ScopedServiceHandle service(OpenServiceW(manager.get(), kPcaServiceName, SERVICE_ALL_ACCESS));
    // The start is tried without checking its result; true as long as the manager opened.
    if (service.get()) StartServiceW(service.get(), 0, nullptr);
    return true;
}

// ---- CSetupManager --------------------------------------------------------

CSetupManager::CSetupManager() {
    m_bUninstall = HasUninstallArgument();
    m_RootPath = ReadRootPath();
    // A RootPath in the suite key is what marks the suite installed; the Program Files default is
    // used only without one.
    if (!m_RootPath.empty()) {
        m_bSuiteInstalled = true;
    } else {
        m_RootPath = DefaultRootPath();
    }
    // Shows a message box and calls platform::EndProcess when the suite key cannot be opened.
    LoadRegisteredApps();
    m_Operation = std::make_unique<UnInstallOperation>();
}

CSetupManager::~CSetupManager() { m_Operation.reset(); }

// flag is the removeAll switch of UnInstallOperation::Execute.
int CSetupManager::Execute(std::wstring key, bool flag) { return m_Operation->Execute(key, flag); }

std::string CSetupManager::GetRootPath() const { return m_RootPath; }

void CSetupManager::SetRootPath(std::string path) { m_RootPath = std::move(path); }

bool CSetupManager::IsSuiteInstalled() const { return m_bSuiteInstalled; }

bool CSetupManager::IsUninstallRequested() const { return m_bUninstall; }

_KORVANE_APP_INFOW CSetupManager::GetAppInfo(int index) const {
    // index is not checked here: it must be below GetAppCount.
    return m_AppInfos[static_cast<size_t>(index)];
}

_KORVANE_APP_INFOW CSetupManager::GetTarselInfo() const { return m_TarselInfo; }

unsigned CSetupManager::GetAppCount() const { return static_cast<unsigned>(m_AppInfos.size()); }

bool CSetupManager::ReadAppInfo(const std::string& iniPath, _KORVANE_APP_INFOW* info) {
    if (!IsExistingFile(iniPath)) return false;
    vq::IniAccessor ini;
    if (!ini.Open(iniPath.c_str())) return false;  // out of memory: the record stays untouched
    const std::string name = ReadIniText(ini, "Name", "");
    ConvertInto(name, info->Name);
    // DisplayName falls back to Name when the key is missing.
    ConvertInto(ReadIniText(ini, "DisplayName", name), info->DisplayName);
    ConvertInto(ReadIniText(ini, "Version", ""), info->Version);
    ConvertInto(ReadIniText(ini, "IsSupported", ""), info->IsSupported);
    // DowngradeNotify is set only by exactly 1, Reboot and UninstallReboot by any non-zero number:
    // 2 in each gives 0, 1, 1.
    info->DowngradeNotify = ReadIniNumber(ini, "DowngradeNotify") == 1 ? 1 : 0;
    info->Reboot = ReadIniNumber(ini, "Reboot") != 0 ? 1 : 0;
    info->UninstallReboot = ReadIniNumber(ini, "UninstallReboot") != 0 ? 1 : 0;
    info->AppID = ReadIniNumber(ini, "AppID");
    info->Size = ParseSize(ReadIniText(ini, "Size", ""));
    ConvertInto(ReadIniText(ini, "SetupIcon", ""), info->SetupIcon);

    // The installed folder is looked up in the registry by the record's own Name, converted back
    // to ANSI.
    const std::string installedFolder = GetAppSetupPath(ToAnsi(info->Name).c_str());
    // A folder of three characters or fewer, such as C:\, is not used, and InstalledVersion is
    // then not written.
    if (installedFolder.size() > 3) {
        const std::string installedIni = installedFolder + "\\AppSetup.ini";
        std::string installedVersion;
        if (IsExistingFile(installedIni)) {
            vq::IniAccessor installed;
            if (installed.Open(installedIni.c_str())) installedVersion = ReadIniText(installed, "Version", "");
        }
        // An installed folder without a readable AppSetup.ini gives an empty InstalledVersion.
        ConvertInto(installedVersion, info->InstalledVersion);
    }
    return true;
}

std::string CSetupManager::ReadRootPath() {
    tessa::RegAccessor suiteKey;
    if (!suiteKey.Open(HKEY_LOCAL_MACHINE, suite::kRegistryKey, true)) return std::string();
    std::string rootPath;
    if (!suiteKey.ReadString("RootPath", rootPath)) return std::string();
    return rootPath;
}

bool CSetupManager::LoadRegisteredApps() {
    ScopedKey suiteKey;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, suite::kRegistryKey, 0, KEY_READ, suiteKey.receive()) != ERROR_SUCCESS) {
        platform::ShowMessageBoxA(nullptr, "Korvane III is not installed yet...", "Uninstall Failed", MB_OK);
        platform::EndProcess(0);
    }
    char className[MAX_PATH] = {};
    DWORD classLength = MAX_PATH;
    DWORD subKeyCount = 0;
    if (RegQueryInfoKeyA(suiteKey.get(), className, &classLength, nullptr, &subKeyCount, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
        // A failed query leaves both lists empty and still returns true.
        return true;
    }
    // The count is taken once; a sub key that fails to enumerate is skipped.
    for (DWORD index = 0; index < subKeyCount; ++index) {
        char subKey[256] = {};
        DWORD subKeyLength = sizeof(subKey);
        if (RegEnumKeyExA(suiteKey.get(), index, subKey, &subKeyLength, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            continue;
        }
        std::string folder = GetAppSetupPath(subKey);
        // Only sub keys with both an AppSetup folder and a non-empty Uninstall value are read.
        if (folder.empty()) continue;
        std::string uninstall;
        ReadSuiteRegValue(subKey, "Uninstall", uninstall);
        if (uninstall.empty()) continue;
        _KORVANE_APP_INFOW info;
        if (!ReadAppInfo(WithBackslash(folder) + "AppSetup.ini", &info)) continue;
        // A record named kCoreAppName goes to m_TarselInfo, a later one replacing an earlier; all
        // others are appended in enumeration order.
        if (std::wcscmp(info.Name, suite::kCoreAppName) == 0) {
            m_TarselInfo = info;
        } else {
            m_AppInfos.push_back(info);
        }
    }
    return true;
}

void CSetupManager::ReadSuiteRegValue(std::string subKey, std::string valueName, std::string& out) {
    out.clear();
    ScopedKey key;
    // subKey is appended directly to kRegistryKey.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (suite::kRegistryKey + subKey).c_str(), 0, KEY_QUERY_VALUE, key.receive()) !=
        ERROR_SUCCESS) {
        return;
    }
    char buffer[MAX_BUFFER] = {};
    DWORD type = REG_SZ;
    DWORD size = MAX_BUFFER;
    if (RegQueryValueExA(key.get(), valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                         &size) != ERROR_SUCCESS ||
        size >= MAX_BUFFER) {
        return;
    }
    out = buffer;
}

std::string CSetupManager::GetAppSetupPath(const char* subKey) {
    std::string folder;
    ReadSuiteRegValue(subKey, "AppSetup", folder);
    return folder;
}

std::wstring CSetupManager::FindPackageSetupExe() {
    // An unknown folder is not searched: "" would be the current folder.
    const std::string folder = suite::ProgramFolderAnsi();
    return folder.empty() ? std::wstring() : FindPackageSetupExeIn(folder);
}

// Only the entry's own name is searched for "APP": the program's folder may
// carry those letters itself.
std::wstring CSetupManager::FindPackageSetupExeIn(const std::string& folder) {
    tessa::WinDirTraverser walker;
    walker.Open(folder.c_str(), false);
    for (; !walker.IsDone(); walker.Next()) {
        const WIN32_FIND_DATAA& entry = *walker.GetFindData();
        // The first matching entry in enumeration order wins; the returned path is not checked to
        // exist.
        if (IsPackageFolderEntry(entry)) return vq::AnsiToWide(folder + entry.cFileName) + L"\\ZentraSetup.exe";
    }
    // No matching folder gives an empty path.
    return std::wstring();
}
