// Fixtures of the engine tests: the suite's registry key, "AppSetup.ini"
// files, the uninstall and setup-engine doubles, and the "PcaSvc" service.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace enginetest {

extern const char kSuiteKey[];  // "SOFTWARE\ZENTRA\KORVANE_II" under HKEY_LOCAL_MACHINE

// Gives a test an empty machine: moves an existing suite key aside and puts
// it back afterwards; removes whatever the test created under it.
class SuiteKeyGuard {
public:
    SuiteKeyGuard();
    ~SuiteKeyGuard();
    SuiteKeyGuard(const SuiteKeyGuard&) = delete;
    SuiteKeyGuard& operator=(const SuiteKeyGuard&) = delete;

private:
    bool saved_ = false;
    bool zentraExisted_ = false;
};

bool SuiteKeyExists();
// Writes a REG_SZ value; an empty subKey means the suite key itself.
void SetSuiteValue(const std::string& subKey, const std::string& name, const std::string& value);
void CreateSuiteKey(const std::string& subKey = "");

// Writes "AppSetup.ini" with a "Setup" section of the given lines.
void WriteAppSetupIni(const std::string& path, const std::string& setupLines);
// A folder holding an "AppSetup.ini", registered as a sub key with "AppSetup"
// and "Uninstall" values.
void RegisterApp(const testsupport::TempDir& dir, const std::string& subKey, const std::string& setupLines,
                 const std::string& appSetupValue = "");

// The uninstall double copied into a folder, with its behaviour file.
std::string InstallUninstallDouble(const std::string& folder, const std::string& behaviourLines);
// "name=value" lines of the uninstall double's record; empty when none.
std::map<std::string, std::string> ReadUninstallRecord(const std::string& folder);

// Copies the setup-engine double under a name into a folder.
std::string InstallSetupEngine(const std::string& folder, const std::string& name);
// The id that a started setup-engine double wrote next to itself; 0 if none.
DWORD ReadEnginePid(const std::string& programPath, DWORD waitMs = 5000);
// Ends the setup-engine double started from that path, found by the id it
// wrote; nothing when that id now belongs to another program.
void EndEngine(const std::string& programPath);

// A setup-engine double started by the test itself and ended by its id.
class RunningEngine {
public:
    RunningEngine(const std::string& folder, const std::string& name, DWORD lingerMs);
    ~RunningEngine();
    RunningEngine(const RunningEngine&) = delete;
    RunningEngine& operator=(const RunningEngine&) = delete;
    DWORD pid() const { return pid_; }

private:
    std::string program_;
    DWORD pid_ = 0;
};

// Registers the service double as "PcaSvc"; stops and deletes it afterwards.
class PcaServiceRegistration {
public:
    PcaServiceRegistration();
    ~PcaServiceRegistration();
    PcaServiceRegistration(const PcaServiceRegistration&) = delete;
    PcaServiceRegistration& operator=(const PcaServiceRegistration&) = delete;
    bool registered() const { return registered_; }
    bool Start();
    bool Stop();
    // SERVICE_STOPPED, SERVICE_RUNNING, ...; 0 when it cannot be asked.
    DWORD State() const;
    // Waits up to waitMs for the state.
    bool WaitForState(DWORD state, DWORD waitMs = 5000) const;

private:
    bool registered_ = false;
};

// Removes a left-over "PcaSvc" so that a test sees none.
void RemovePcaService();

// The runs make the suite's data folder with its lock file; this leaves the
// machine without them (and without "ZENTRA" when that is empty), as the
// other tests expect it.
void RemoveSuiteDataFolder();

// A stand-in for one of the suite's running programs (bin\doubles\Korvane3.exe,
// EcorShortcut.exe or a copy), started with its options ("--title=...") and
// ended with the object; ready() once its window (or process) is there.
class SuiteProgram {
public:
    SuiteProgram(const std::string& program, const std::string& options, const std::string& record);
    ~SuiteProgram();
    SuiteProgram(const SuiteProgram&) = delete;
    SuiteProgram& operator=(const SuiteProgram&) = delete;
    bool ready() const { return ready_; }
    // The close messages it received, in order ("0x401", ...).
    std::vector<std::string> Messages() const;
    // Whether the process has not ended yet.
    bool Running() const;

private:
    std::string record_;
    HANDLE process_ = nullptr;
    bool ready_ = false;
};

}  // namespace enginetest
