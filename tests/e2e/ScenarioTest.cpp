// The three modes of Setup.exe, each in a machine of its own (run-e2e.sh):
// the demo suite staged, Setup.exe started as a user or the uninstall entry
// would start it, driven through clicks, and the machine compared before
// and after.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Snapshot.h"
#include "support/TestSupport.h"

namespace {

using e2e::Expected;
using e2e::Narrow;
using e2e::Widen;

const wchar_t kSuiteKey[] = L"SOFTWARE\\ZENTRA";
const std::wstring kEntryKey = Widen(testsupport::kUninstallEntryKey);
// The restart's list as the snapshot names a single value: "key|value".
const std::wstring kPendingValue =
    std::wstring(testsupport::kRestartListKey) + L"|" + testsupport::kRestartListValue;

std::wstring Stage() {
    const char* stage = std::getenv("E2E_STAGE");
    return stage ? Widen(stage) : std::wstring();
}

std::wstring DataFolder() { return e2e::SpecialFolder(CSIDL_COMMON_APPDATA) + L"\\ZENTRA"; }
std::wstring MenuFolder() { return e2e::SpecialFolder(CSIDL_COMMON_PROGRAMS) + L"\\ZENTRA"; }

e2e::Roots SuiteRoots() {
    return e2e::Roots{{kSuiteKey, kEntryKey},
                      {kPendingValue},
                      {DataFolder(), MenuFolder(), e2e::SpecialFolder(CSIDL_PROGRAM_FILES) + L"\\ZENTRA", Stage()}};
}

// A regular expression matching a path literally.
std::string Literal(const std::wstring& path) {
    std::string out;
    for (char c : Narrow(path)) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

// The snapshot's line of the restart's list, as a regular expression.
std::string PendingLine() {
    return "reg HKLM\\\\" + Literal(testsupport::kRestartListKey) + ":" + Literal(testsupport::kRestartListValue);
}

std::string Report(const std::vector<std::string>& problems, const std::vector<std::string>& diff) {
    std::string text;
    for (const std::string& p : problems) text += p + "\n";
    text += "-- the whole diff --\n";
    for (const std::string& line : diff) text += line + "\n";
    return text;
}

// ---- the program and its windows --------------------------------------------

class SetupProcess {
public:
    // Never without arguments: that is the silent uninstall.
    SetupProcess(const std::wstring& program, const std::wstring& arguments) {
        if (arguments.empty()) return;
        std::wstring commandLine = L"\"" + program + L"\" " + arguments;
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info = {};
        const std::wstring folder = program.substr(0, program.find_last_of(L'\\'));
        if (CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                           &info)) {
            CloseHandle(info.hThread);
            process_ = info.hProcess;
            pid_ = info.dwProcessId;
        }
    }
    ~SetupProcess() {
        if (process_ == nullptr) return;
        if (::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) TerminateProcess(process_, 99);
        CloseHandle(process_);
    }
    SetupProcess(const SetupProcess&) = delete;
    SetupProcess& operator=(const SetupProcess&) = delete;

    bool started() const { return process_ != nullptr; }
    DWORD pid() const { return pid_; }
    bool Ended(DWORD waitMs) const { return ::WaitForSingleObject(process_, waitMs) == WAIT_OBJECT_0; }
    DWORD ExitCode() const {
        DWORD code = 0;
        GetExitCodeProcess(process_, &code);
        return code;
    }

private:
    HANDLE process_ = nullptr;
    DWORD pid_ = 0;
};

struct WindowSearch {
    DWORD pid;
    std::set<HWND> exclude;
    bool formsOnly;
    HWND found;
};

BOOL CALLBACK FindVisible(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<WindowSearch*>(parameter);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != search->pid || !IsWindowVisible(window) || search->exclude.count(window)) return TRUE;
    // The program's own forms, not the tooltips its buttons show on hover.
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    if (search->formsOnly && std::wstring(className) != L"KorvaneVclControl") return TRUE;
    search->found = window;
    return FALSE;
}

// formsOnly false: any visible window at all (the silent run shows none).
HWND VisibleWindowOf(DWORD pid, const std::set<HWND>& exclude = {}, bool formsOnly = true) {
    WindowSearch search{pid, exclude, formsOnly, nullptr};
    EnumWindows(FindVisible, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForWindow(const SetupProcess& setup, DWORD waitMs, const std::set<HWND>& exclude = {}) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < waitMs) {
        if (HWND window = VisibleWindowOf(setup.pid(), exclude)) return window;
        if (setup.Ended(0)) return nullptr;
        Sleep(20);
    }
    return nullptr;
}

bool WaitUntilHidden(HWND window, DWORD waitMs) {
    const DWORD start = GetTickCount();
    while (IsWindow(window) && IsWindowVisible(window)) {
        if (GetTickCount() - start >= waitMs) return false;
        Sleep(20);
    }
    return true;
}

// A left click at (x, y) of the window, through the input queue as a
// person's click arrives.
void Click(HWND window, int x, int y) {
    RECT frame = {};
    GetWindowRect(window, &frame);
    SetForegroundWindow(window);
    SetCursorPos(frame.left + x, frame.top + y);
    Sleep(100);  // the hover state first, as with a person's mouse
    INPUT input[2] = {};
    input[0].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].type = INPUT_MOUSE;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &input[0], sizeof(INPUT));
    Sleep(50);
    SendInput(1, &input[1], sizeof(INPUT));
}

// Whether every entry of the main window's list is checked (read across
// the process boundary: the state needs no memory of ours).
int CheckedEntries(HWND main, int* count) {
    HWND list = FindWindowExW(main, nullptr, L"SysListView32", nullptr);
    *count = list ? static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)) : -1;
    int checked = 0;
    for (int i = 0; i < *count; ++i) {
        const LRESULT state = SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_STATEIMAGEMASK);
        if ((state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2)) ++checked;
    }
    return checked;
}

// What the screen shows of a window, as 32-bit pixels.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<DWORD> pixels;

    bool operator==(const Picture& other) const {
        return width == other.width && height == other.height && pixels == other.pixels;
    }
    // Whether the two pictures agree in the rectangle (window coordinates).
    bool SameIn(const Picture& other, const RECT& area) const { return DifferencesIn(other, area).empty(); }
    // "" when alike in the rectangle; else how many pixels differ, and where.
    std::string DifferencesIn(const Picture& other, const RECT& area) const {
        if (width != other.width || height != other.height) {
            return std::to_string(width) + " x " + std::to_string(height) + " against " +
                   std::to_string(other.width) + " x " + std::to_string(other.height);
        }
        size_t count = 0;
        RECT box = {LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
        for (LONG y = area.top; y < area.bottom && y < height; ++y) {
            for (LONG x = area.left; x < area.right && x < width; ++x) {
                if (pixels[y * width + x] == other.pixels[y * width + x]) continue;
                ++count;
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                       std::max(box.bottom, y + 1)};
            }
        }
        if (count == 0) return std::string();
        return std::to_string(count) + " pixels differ within (" + std::to_string(box.left) + ", " +
               std::to_string(box.top) + ") - (" + std::to_string(box.right) + ", " + std::to_string(box.bottom) +
               ")";
    }
};

Picture Capture(HWND window) {
    Picture picture;
    RECT frame = {};
    GetWindowRect(window, &frame);
    picture.width = frame.right - frame.left;
    picture.height = frame.bottom - frame.top;
    if (picture.width <= 0 || picture.height <= 0) return Picture();
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, picture.width, picture.height, screen, frame.left, frame.top, SRCCOPY);
    GdiFlush();
    const DWORD* pixels = static_cast<const DWORD*>(bits);
    picture.pixels.assign(pixels, pixels + static_cast<size_t>(picture.width) * picture.height);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return picture;
}

// The window once it is painted and no button is hovered: the cursor away,
// and the picture the same for a second. A loaded machine may take a while
// to finish showing a box: up to 30 s; `steady` says whether it settled.
Picture SteadyPicture(HWND window, bool* steady) {
    SetCursorPos(0, 0);
    Picture last = Capture(window);
    int unchanged = 0;
    const DWORD start = GetTickCount();
    while (unchanged < 10 && GetTickCount() - start < 30000) {
        Sleep(100);
        Picture now = Capture(window);
        unchanged = now == last ? unchanged + 1 : 0;
        last = std::move(now);
    }
    *steady = unchanged >= 10;
    return last;
}

// The two message boxes of a run as the user saw them.
struct RunBoxes {
    Picture completion;
    Picture restart;
    bool completionSteady = false;
    bool restartSteady = false;
};

// Places of the window's buttons (their images are 120 x 30): the middle.
const POINT kSelectAll = {174 + 60, 402 + 15};
const POINT kInstall = {473 + 60, 506 + 15};
// The message box's right button: OK alone, or NO beside YES.
const POINT kBoxRightButton = {245 + 60, 156 + 15};

// Select All, Install (or Uninstall), OK to the completion message and NO to
// the restart question, then the program's end.
void RunThroughClicks(const std::wstring& program, const std::wstring& arguments, DWORD runMs,
                      RunBoxes* boxes = nullptr) {
    SetupProcess setup(program, arguments);
    ASSERT_TRUE(setup.started()) << Narrow(program);
    const HWND main = WaitForWindow(setup, 15000);
    ASSERT_NE(nullptr, main) << "no window of " << Narrow(program) << " " << Narrow(arguments);

    int count = 0;
    const DWORD start = GetTickCount();
    do {
        Click(main, kSelectAll.x, kSelectAll.y);
        Sleep(200);
    } while (CheckedEntries(main, &count) != count && GetTickCount() - start < 5000);
    ASSERT_GT(count, 0);
    ASSERT_EQ(count, CheckedEntries(main, &count)) << "Select All did not check every entry";

    Click(main, kInstall.x, kInstall.y);
    const HWND completion = WaitForWindow(setup, runMs, {main});
    ASSERT_NE(nullptr, completion) << "no completion message";
    if (boxes) boxes->completion = SteadyPicture(completion, &boxes->completionSteady);
    Click(completion, kBoxRightButton.x, kBoxRightButton.y);
    ASSERT_TRUE(WaitUntilHidden(completion, 5000));
    // Away before the restart question shows its NO where OK was: a button
    // that first sees the cursor after it has gone again arms a leave that
    // Wine never sends, and would stay hovered in the picture.
    SetCursorPos(0, 0);
    const HWND restart = WaitForWindow(setup, 5000, {main});
    ASSERT_NE(nullptr, restart) << "no restart question";
    if (boxes) boxes->restart = SteadyPicture(restart, &boxes->restartSteady);
    Click(restart, kBoxRightButton.x, kBoxRightButton.y);
    ASSERT_TRUE(setup.Ended(30000)) << "Setup did not end after the restart question";
    EXPECT_EQ(0u, setup.ExitCode());
}

// The arguments the package setup double was last started with, from its
// record in folder.
std::string PackageSetupArgumentsIn(const std::wstring& folder) {
    const HANDLE file = CreateFileW((folder + L"\\ZentraSetup.record").c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<not started>";
    std::wstring text(65536, L'\0');
    DWORD got = 0;
    ReadFile(file, &text[0], static_cast<DWORD>(text.size() * sizeof(wchar_t)), &got, nullptr);
    CloseHandle(file);
    text.resize(got / sizeof(wchar_t));
    std::string arguments = "<none>";
    const std::wstring key = L"\nArguments=";
    for (size_t at = text.find(key); at != std::wstring::npos; at = text.find(key, at + 1)) {
        const size_t end = text.find(L'\r', at + key.size());
        arguments = Narrow(text.substr(at + key.size(), end - at - key.size()));
    }
    return arguments;
}

// The same for the suite's own package folder.
std::string PackageSetupArguments(const std::wstring& suite) {
    return PackageSetupArgumentsIn(suite + L"\\ZentraAPP");
}

std::wstring SuiteSetup() { return Stage() + L"\\Suite\\Setup.exe"; }

// What every start of Setup changes: the start counter, and the records of
// the driver installer doubles that run at each start.
std::vector<Expected> EveryStart(const std::wstring& suite) {
    return {
        {"~ reg HKLM\\\\SOFTWARE\\\\ZENTRA\\\\KORVANE_II:PCA = dword:\\d+ -> dword:\\d+"},
        {"[+~] file " + Literal(suite) + "\\\\DrvResource\\\\Io\\\\ZnIoIns\\.exe\\.record = .*"},
    };
}

std::vector<Expected> Join(std::vector<Expected> a, const std::vector<Expected>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string ReadEntryValue(const wchar_t* name) {
    wchar_t buffer[1024] = {};
    DWORD size = sizeof(buffer);
    const LONG status = RegGetValueW(HKEY_LOCAL_MACHINE, kEntryKey.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size);
    if (status != ERROR_SUCCESS) return std::string();
    return Narrow(buffer);
}

// The install through the window, as the demo suite's first install.
std::vector<Expected> InstallChanges() {
    const std::wstring suite = Stage() + L"\\Suite";
    const std::string cache = Literal(DataFolder() + L"\\Korvane III");
    const std::string menu = Literal(MenuFolder());
    return Join(EveryStart(suite),
                {
                    {"\\+ reg HKLM\\\\SOFTWARE\\\\ZENTRA\\\\KORVANE_II:RootPath = sz:.*\\\\ZENTRA\\\\Korvane III\\\\"},
                    {"\\+ reg HKLM\\\\SOFTWARE\\\\ZENTRA\\\\KORVANE_II:Model Type WMI = dword:5"},
                    {"[+~] file " + Literal(suite) + "\\\\DrvResource\\\\BoardWmi\\.record = .*"},
                    {"\\+ key HKLM\\\\" + Literal(kEntryKey) + " = "},
                    {"\\+ reg HKLM\\\\" + Literal(kEntryKey) +
                         ":(DisplayName|UninstallString|DisplayIcon|Publisher|DisplayVersion) = .*",
                     5},
                    {"[+~] " + PendingLine() + " = .*" + cache + "\\\\lock.*"},
                    {"\\+ dir " + Literal(DataFolder()) + " = ", 0},
                    {"\\+ dir " + cache + " = ", 0},
                    {"\\+ file " + cache + "\\\\lock = 0"},
                    {"\\+ file " + cache + "\\\\Setup\\.exe = \\d+"},
                    {"\\+ (file|dir) " + cache + "\\\\.*", 10},
                    {"\\+ dir " + menu + "(\\\\Korvane 3)? = ", 0},
                    {"\\+ file " + menu + "\\\\Korvane 3\\\\(Uninstall )?Korvane 3\\.lnk = \\d+", 2},
                    {"\\+ file " + Literal(suite) + "\\\\ZentraAPP\\\\ZentraSetup\\.record = \\d+"},
                });
}

// The service double registered as "PcaSvc" in this machine, running.
class PcaService {
public:
    PcaService() {
        wchar_t self[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring program = self;
        program = L"\"" + program.substr(0, program.find_last_of(L'\\') + 1) + L"doubles\\PcaService.exe\"";
        manager_ = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        if (!manager_) return;
        service_ = CreateServiceW(manager_, L"PcaSvc", L"PcaSvc", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                  SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, program.c_str(), nullptr, nullptr,
                                  nullptr, nullptr, nullptr);
        if (service_ && StartServiceW(service_, 0, nullptr)) WaitRunning(5000);
    }
    ~PcaService() {
        if (service_) {
            SERVICE_STATUS status = {};
            ControlService(service_, SERVICE_CONTROL_STOP, &status);
            DeleteService(service_);
            CloseServiceHandle(service_);
        }
        if (manager_) CloseServiceHandle(manager_);
    }
    PcaService(const PcaService&) = delete;
    PcaService& operator=(const PcaService&) = delete;

    // The running service's process; 0 when it does not run.
    DWORD WaitRunning(DWORD waitMs) const {
        const DWORD start = GetTickCount();
        for (;;) {
            SERVICE_STATUS_PROCESS status = {};
            DWORD needed = 0;
            if (service_ && QueryServiceStatusEx(service_, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                                                 sizeof(status), &needed) &&
                status.dwCurrentState == SERVICE_RUNNING) {
                return status.dwProcessId;
            }
            if (GetTickCount() - start >= waitMs) return 0;
            Sleep(20);
        }
    }

private:
    SC_HANDLE manager_ = nullptr;
    SC_HANDLE service_ = nullptr;
};

TEST(Scenario, Install) {
    ASSERT_FALSE(Stage().empty()) << "run through run-e2e.sh";
    const e2e::Snapshot before = e2e::Take(SuiteRoots());
    RunThroughClicks(SuiteSetup(), L"-i", 30000);
    const std::vector<std::string> diff = e2e::Diff(before, e2e::Take(SuiteRoots()));
    const std::vector<std::string> problems = e2e::CheckDiff(diff, InstallChanges());
    EXPECT_TRUE(problems.empty()) << Report(problems, diff);
    // The uninstall entry points at the cache copy in uninstall mode.
    EXPECT_EQ("\"" + Narrow(DataFolder()) + "\\Korvane III\\Setup.exe\" -u", ReadEntryValue(L"UninstallString"));
}

// Installed first, then removed the way the list of installed programs does
// it: the cached Setup.exe with "-u", every entry checked.
TEST(Scenario, Uninstall) {
    ASSERT_FALSE(Stage().empty()) << "run through run-e2e.sh";
    // The service lets the engine's stop end at once; the end starts it again.
    PcaService pca;
    ASSERT_NE(0u, pca.WaitRunning(0)) << "the PcaSvc double does not run";
    RunBoxes installBoxes;
    RunThroughClicks(SuiteSetup(), L"-i", 30000, &installBoxes);
    const std::string entry = ReadEntryValue(L"UninstallString");
    const std::string suffix = "\" -u";
    ASSERT_TRUE(entry.size() > suffix.size() + 1 && entry[0] == '"') << entry;
    const std::wstring cached = Widen(entry.substr(1, entry.size() - 1 - suffix.size()));
    // The cached package setup program records outside the cache, which
    // goes at the end of the run.
    const std::wstring cachedPackage = cached.substr(0, cached.find_last_of(L'\\') + 1) + L"ZentraAPP\\";
    const std::wstring packageRecords = L"C:\\cached-package";
    CreateDirectoryW(packageRecords.c_str(), nullptr);
    DeleteFileW((packageRecords + L"\\ZentraSetup.record").c_str());
    ASSERT_TRUE(WritePrivateProfileStringW(L"Behaviour", L"RecordFolder", packageRecords.c_str(),
                                           (cachedPackage + L"ZentraSetup.ini").c_str()));

    const e2e::Snapshot before = e2e::Take(SuiteRoots());
    // Five uninstalls, each with the engine's prescribed pauses of about 5.5 s.
    RunBoxes uninstallBoxes;
    RunThroughClicks(cached, L"-u", 60000, &uninstallBoxes);
    const std::vector<std::string> diff = e2e::Diff(before, e2e::Take(SuiteRoots()));

    const std::wstring suite = Stage() + L"\\Suite";
    const std::string cache = Literal(DataFolder() + L"\\Korvane III");
    const std::string apps = Literal(Stage() + L"\\Applications");
    const std::vector<Expected> expected = {
        // The whole suite key goes, the start counter with it.
        {"- (key|reg) HKLM\\\\SOFTWARE\\\\ZENTRA(\\\\.*)? = .*", 10},
        {"- (key|reg) HKLM\\\\" + Literal(kEntryKey) + ".*", 6},
        // The link folder and its two links; the maker folder goes only when
        // nothing else is in it.
        {"- (file|dir) " + Literal(MenuFolder()) + "\\\\Korvane 3.*", 3},
        {"- dir " + Literal(MenuFolder()) + " = ", 0},
        // Everything of the cache but the running program goes now, that
        // one and its folders at the next restart.
        {"- (file|dir) " + cache + "\\\\.*", 10},
        {"~ " + PendingLine() + " = .* -> .*" + cache + "\\\\Setup\\.exe.*"},
        {"\\+ file " + apps + "\\\\(Tarsel|Skylet|Farlet|Brimwatch|Quillfan)\\\\uninstall-record\\.txt = \\d+", 5},
        {"[+~] file " + Literal(DataFolder()) + "\\\\Korvane III\\\\DrvResource\\\\Io\\\\ZnIoIns\\.exe\\.record = .*",
         0},
    };
    const std::vector<std::string> problems = e2e::CheckDiff(diff, expected);
    EXPECT_TRUE(problems.empty()) << Report(problems, diff);
    EXPECT_EQ("-s", PackageSetupArguments(suite));
    // The cached copy's package setup program ran before its folder went.
    EXPECT_EQ("-s", PackageSetupArgumentsIn(packageRecords));

    // The boxes' texts come from the cache's language files, which must
    // still be there: the restart question looks as the install's did
    // (title, both lines, YES and NO), and the completion message has the
    // same title and the start its text shares with the install's ("The
    // selected applications have been "), but not its end. Bare keys
    // differ from the first letter on. The corners, where the window
    // behind may show, are left out.
    ASSERT_TRUE(installBoxes.completionSteady && installBoxes.restartSteady) << "the install's boxes never settled";
    ASSERT_TRUE(uninstallBoxes.completionSteady && uninstallBoxes.restartSteady)
        << "the uninstall's boxes never settled";
    ASSERT_GT(installBoxes.restart.width, 200);
    ASSERT_GT(installBoxes.restart.height, 150);
    const RECT inner = {10, 10, installBoxes.restart.width - 10, installBoxes.restart.height - 10};
    EXPECT_EQ("", uninstallBoxes.restart.DifferencesIn(installBoxes.restart, inner)) << "the restart question differs";
    const RECT title = {10, 4, 340, 40};
    EXPECT_EQ("", uninstallBoxes.completion.DifferencesIn(installBoxes.completion, title))
        << "the completion title differs";
    const RECT sharedStart = {15, 42, 122, 150};
    EXPECT_EQ("", uninstallBoxes.completion.DifferencesIn(installBoxes.completion, sharedStart))
        << "the completion message does not start as the install's";
    const RECT message = {15, 42, 390, 150};
    EXPECT_FALSE(uninstallBoxes.completion.SameIn(installBoxes.completion, message))
        << "the completion message is the install's";
}

// "-s": the default selection with Skylet and Farlet is removed, no window
// is ever shown, the suite stays registered.
TEST(Scenario, Silent) {
    ASSERT_FALSE(Stage().empty()) << "run through run-e2e.sh";
    PcaService pca;
    const DWORD pcaBefore = pca.WaitRunning(0);
    ASSERT_NE(0u, pcaBefore) << "the PcaSvc double does not run";
    const e2e::Snapshot before = e2e::Take(SuiteRoots());
    {
        SetupProcess setup(SuiteSetup(), L"-s");
        ASSERT_TRUE(setup.started());
        const DWORD start = GetTickCount();
        HWND shown = nullptr;
        while (!setup.Ended(20)) {
            if (!shown) shown = VisibleWindowOf(setup.pid(), {}, false);
            ASSERT_LT(GetTickCount() - start, 90000u) << "the silent run did not end";
        }
        EXPECT_EQ(nullptr, shown) << "the silent run showed a window";
        EXPECT_EQ(0u, setup.ExitCode());
    }
    // The uninstalls stopped the service; the end of the run started it again.
    const DWORD pcaAfter = pca.WaitRunning(5000);
    EXPECT_NE(0u, pcaAfter) << "PcaSvc was not started again";
    EXPECT_NE(pcaBefore, pcaAfter) << "PcaSvc was never stopped";
    const std::vector<std::string> diff = e2e::Diff(before, e2e::Take(SuiteRoots()));
    const std::wstring suite = Stage() + L"\\Suite";
    const std::string cache = Literal(DataFolder() + L"\\Korvane III");
    const std::vector<Expected> expected = Join(
        EveryStart(suite),
        {
            {"\\+ file " + Literal(Stage() + L"\\Applications") + "\\\\(Skylet|Farlet)\\\\uninstall-record\\.txt = \\d+",
             2},
            {"[+~] " + PendingLine() + " = .*" + cache + "\\\\lock.*"},
            // The data folder may be there from before (the template machine's).
            {"\\+ dir " + Literal(DataFolder()) + " = ", 0},
            {"\\+ dir " + cache + " = ", 0},
            {"\\+ file " + cache + "\\\\lock = 0"},
            {"\\+ file " + Literal(suite) + "\\\\ZentraAPP\\\\ZentraSetup\\.record = \\d+"},
        });
    const std::vector<std::string> problems = e2e::CheckDiff(diff, expected);
    EXPECT_TRUE(problems.empty()) << Report(problems, diff);
    EXPECT_EQ("-s", PackageSetupArguments(suite));
}

}  // namespace
