// Benchmark of the silent uninstall of the demo suite: the demo's
// applications in the registry, each with the uninstall double (no response
// file), the silent run's selection (Skylet and Farlet beside the default
// one), run as the silent mode runs it, on a worker. The pauses the design
// prescribes (the engine's settling pause and service polls, the closing
// step's pauses) are counted, not slept, so what is measured is the time
// the run costs beyond them.
//   bash tools/bench-uninstall [--rounds N]   (runs bin/UninstallBench.exe [rounds])
// Prints one line per round and a summary; every figure line ends in "ms".
// The last line is the verdict on the goal: at most 50 ms per application.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/Verdict.h"
#include "platform/Seams.h"
#include "platform/vcl/Forms.h"
#include "setup/engine/SetupManager.h"
#include "setup/window/Runs.h"

namespace {

const char kSuiteKey[] = "SOFTWARE\\ZENTRA\\KORVANE_II";
// What one application's silent uninstall may cost beyond its prescribed pauses.
const double kGoalMsPerApp = 50.0;

struct DemoApp {
    const char* name;
    const char* displayName;
};
// As tools/stage-demo-suite seeds them; every one installed at its version.
const DemoApp kApps[] = {{"Tarsel", "Korvane III"},
                         {"Skylet", "Skylet"},
                         {"Farlet", "Farlet"},
                         {"Brimwatch", "Brimwatch Monitor"},
                         {"Quillfan", "Quillfan Fan Control"}};

DWORD g_pausedMs = 0;
void CountPause(DWORD ms) { g_pausedMs += ms; }
int NoBox(HWND, const wchar_t*, const wchar_t*, UINT) { return IDOK; }

std::string ProgramFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

void SetValue(const std::string& subKey, const char* name, const std::string& value) {
    HKEY key = nullptr;
    const std::string path = subKey.empty() ? kSuiteKey : std::string(kSuiteKey) + "\\" + subKey;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

void WriteText(const std::string& path, const std::string& text) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

void SeedSuite(const std::string& folder) {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kSuiteKey);
    CreateDirectoryA(folder.c_str(), nullptr);
    for (const DemoApp& app : kApps) {
        const std::string appFolder = folder + app.name;
        CreateDirectoryA(appFolder.c_str(), nullptr);
        CopyFileA((ProgramFolder() + "doubles\\Uninstall.exe").c_str(), (appFolder + "\\Uninstall.exe").c_str(), FALSE);
        WriteText(appFolder + "\\AppSetup.ini", std::string("[Setup]\r\nName=") + app.name + "\r\nDisplayName=" +
                                                    app.displayName + "\r\nVersion=1.0\r\nSize=10MB\r\n");
        SetValue(app.name, "AppSetup", appFolder);
        SetValue(app.name, "Uninstall", appFolder + "\\Uninstall.exe");
    }
}

// The silent run's view: the catalogue's entries, checked as the silent
// selection checks them, no controls.
class SilentView : public RunView {
public:
    explicit SilentView(const CSetupManager& manager) {
        for (unsigned i = 0; i < manager.GetAppCount(); ++i) {
            const std::wstring name = manager.GetAppInfo(static_cast<int>(i)).DisplayName;
            checked_.push_back(name == L"Skylet" || name == L"Farlet");
            states_.emplace_back(L"Installed");
        }
    }
    int Selected() const { return static_cast<int>(std::count(checked_.begin(), checked_.end(), true)); }
    int EntryCount() override { return static_cast<int>(checked_.size()); }
    bool EntryChecked(int index) override { return checked_[static_cast<size_t>(index)]; }
    UnicodeString EntryText(int index, int) override { return states_[static_cast<size_t>(index)]; }
    void SetEntryText(int index, int, const UnicodeString& text) override {
        TThread::Synchronize([&] { states_[static_cast<size_t>(index)] = text; });
    }
    void SetStatusText(const UnicodeString&) override {}
    void SetPercentText(const UnicodeString&) override {}
    void SetProgressRange(int, int) override {}
    void StepProgress(int&, int&) override {}
    void ReportSuiteRunning(bool) override {}
    bool ReportComplete(bool) override { return false; }

private:
    std::vector<bool> checked_;
    std::vector<UnicodeString> states_;
};

class NoFinishing : public RunFinishing {
public:
    bool InstallComplete(const std::string&, const std::string&) override { return true; }
    bool UninstallComplete(const std::string&) override { return true; }
    void RemoveCacheFolder(const std::string&) override {}
};

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    Application->Initialize();
    platform::seams().sleep = CountPause;
    platform::seams().messageBoxW = NoBox;

    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + "korvane-uninstall-bench\\";
    std::vector<double> perApp;
    for (int round = 0; round < rounds; ++round) {
        SeedSuite(folder);
        CSetupManager manager;
        SilentView view(manager);
        NoFinishing finishing;
        SetupRun run(view, manager, finishing, RunMode{true, true, true});
        g_pausedMs = 0;
        LARGE_INTEGER frequency, start, end;
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&start);
        RunOnWorker([&] { run.UninstallSelected(false); });
        QueryPerformanceCounter(&end);
        const double ms = 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                          static_cast<double>(frequency.QuadPart);
        const double each = ms / std::max(1, view.Selected());
        perApp.push_back(each);
        std::printf("round %d: %d applications, pauses counted %lu ms, run %.1f ms, per application %.1f ms\n",
                    round + 1, view.Selected(), static_cast<unsigned long>(g_pausedMs), ms, each);
    }
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kSuiteKey);
    std::sort(perApp.begin(), perApp.end());
    const double median = perApp[perApp.size() / 2];
    std::printf("silent uninstall, median per application (goal 50 ms): %.1f ms\n", median);
    bench::PrintVerdict("silent uninstall, median per application", median, kGoalMsPerApp, " ms");
    return 0;
}
