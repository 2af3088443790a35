// The setup engine's catalogue of the suite's registered applications and
// the silent uninstall of one application.
//
//   _KORVANE_APP_INFOW   one application, read from its "AppSetup.ini"
//   BasicSetupOperation  one setup action: key and flag in, result code out
//   UnInstallOperation   runs an application's uninstall program silently
//                        and waits until it and everything it left are gone
//   CSetupManager        the catalogue: the applications found under the
//                        suite's registry key, the core application kept
//                        apart, the install root and the owned operation
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

// Capacity of every text field of the record, and how much of it is filled.
constexpr int KORVANE_APP_TEXT_SIZE = 260;
constexpr int KORVANE_APP_TEXT_LIMIT = 255;

// Plain, fixed-size and pointer-free, so it is copied by value.
struct _KORVANE_APP_INFOW {
    _KORVANE_APP_INFOW() = default;

    int Spare = 0;
    int Reboot = 0;
    int UninstallReboot = 0;
    double Size = 0.0;  // megabytes
    int AppID = 0;
    wchar_t SpareText1[KORVANE_APP_TEXT_SIZE] = {};
    wchar_t Name[KORVANE_APP_TEXT_SIZE] = {};  // the application's sub key name
    wchar_t DisplayName[KORVANE_APP_TEXT_SIZE] = {};
    wchar_t Version[KORVANE_APP_TEXT_SIZE] = {};
    wchar_t InstalledVersion[KORVANE_APP_TEXT_SIZE] = {};  // empty: not installed
    wchar_t IsSupported[KORVANE_APP_TEXT_SIZE] = {};
    wchar_t SetupIcon[KORVANE_APP_TEXT_SIZE] = {};
    wchar_t InstallKey[KORVANE_APP_TEXT_SIZE] = {};  // never filled
    wchar_t SpareText2[KORVANE_APP_TEXT_SIZE] = {};
    int DowngradeNotify = 0;
};

class BasicSetupOperation {
public:
    virtual ~BasicSetupOperation() = default;
    virtual int Execute(std::wstring key, bool flag) = 0;
};

// Result codes of UnInstallOperation::Execute. The caller reports every code
// but UNINSTALL_DONE as a failed uninstall, together with the last error code,
// which the failing step leaves set for codes 4 to 6.
enum UninstallResult : int {
    UNINSTALL_EMPTY_KEY = 0,             // nothing was done
    UNINSTALL_DONE = 1,                  // program, engine processes and response file gone
    UNINSTALL_ENGINE_STILL_RUNNING = 2,  // a setup-engine process outlived its wait
    UNINSTALL_RESPONSE_FILE_STAYED = 3,  // "setup.iss" still there after the last pause
    UNINSTALL_NO_PROGRAM = 4,            // sub key or its "Uninstall" value unreadable or empty
    UNINSTALL_START_FAILED = 5,          // the uninstall program could not be started
    UNINSTALL_WAIT_FAILED = 6,           // no process to wait for, or the wait itself failed
};

class UnInstallOperation : public BasicSetupOperation {
public:
    ~UnInstallOperation() override = default;
    // key: the application's Name (its sub key); removeAll: its DowngradeNotify.
    int Execute(std::wstring key, bool removeAll) override;

    int RunUninstall(const wchar_t* key, bool removeAll);
    bool StopPcaService();
    bool WaitUntilFileGone(const wchar_t* path);
};

// Waits for every running setup-engine process, pass after pass, until a
// pass finds none; false when one of them outlives its wait.
bool WaitForInstallerProcesses();
// "IKernel.exe", or "Set" followed at characters 7 to 10 by ".tmp".
bool IsSetupEngineProcessName(const wchar_t* moduleName);
// Starts "PcaSvc" again; false only when the service manager cannot be opened.
bool StartPcaService();
// A hidden start of program with a process handle to wait for, and without
// the shell's error box, so that a failed start never waits for a person.
// The texts must outlive the start.
SHELLEXECUTEINFOW HiddenStart(const std::wstring& program, const std::wstring& parameters, const wchar_t* verb);
// The base name of the process's first module; "<unknown>" when it cannot
// be asked.
std::wstring ProcessModuleName(HANDLE process);

class CSetupManager : public BasicSetupOperation {
public:
    // The size in bytes of the buffer of one registry value read.
    static constexpr DWORD MAX_BUFFER = 1024;

    // Ends the program after a message box when the suite key cannot be read.
    CSetupManager();
    ~CSetupManager() override;
    CSetupManager(const CSetupManager&) = delete;
    CSetupManager& operator=(const CSetupManager&) = delete;

    int Execute(std::wstring key, bool flag) override;

    std::string GetRootPath() const;
    void SetRootPath(std::string path);
    bool IsSuiteInstalled() const;
    // True when the program was started with "-u" (in any letter case).
    bool IsUninstallRequested() const;

    _KORVANE_APP_INFOW GetAppInfo(int index) const;  // index below GetAppCount()
    _KORVANE_APP_INFOW GetTarselInfo() const;
    unsigned GetAppCount() const;

    // Reads one "AppSetup.ini" into a zero-filled record; false, with the
    // record untouched, when the file does not exist.
    bool ReadAppInfo(const std::string& iniPath, _KORVANE_APP_INFOW* info);

    std::string ReadRootPath();
    bool LoadRegisteredApps();
    void ReadSuiteRegValue(std::string subKey, std::string valueName, std::string& out);
    std::string GetAppSetupPath(const char* subKey);

    // The package setup program in the running program's folder, or "".
    std::wstring FindPackageSetupExe();
    // The same search in a given folder (ending with a backslash).
    static std::wstring FindPackageSetupExeIn(const std::string& folder);

private:
    _KORVANE_APP_INFOW m_TarselInfo;
    std::vector<_KORVANE_APP_INFOW> m_AppInfos;
    std::unique_ptr<BasicSetupOperation> m_Operation;
    bool m_bUninstall = false;
    std::string m_RootPath;
    bool m_bSuiteInstalled = false;
};
