#include <gtest/gtest.h>
#include <windows.h>
#include <shlwapi.h>
#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ManagerTestSupport.h"
#include "setup/engine/RunSteps.h"
#include "support/TestSupport.h"
#include "tests/doubles/common/DoubleRecord.h"

namespace {

using enginetest::RemoveSuiteDataFolder;
using testsupport::DoublesFolder;
using testsupport::Narrow;
using testsupport::Widen;

// The paths of PendingFileRenameOperations that are to be deleted, in order.
std::vector<std::string> PendingDeletions() {
    std::vector<std::string> paths;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return paths;
    }
    DWORD size = 0;
    if (RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS &&
        size > 0) {
        std::wstring data(size / sizeof(wchar_t) + 2, L'\0');
        RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr, reinterpret_cast<BYTE*>(&data[0]),
                         &size);
        // Pairs of source and target; an empty target deletes the source.
        std::vector<std::wstring> items;
        size_t start = 0;
        const size_t end = size / sizeof(wchar_t);
        while (start < end) {
            const size_t stop = data.find(L'\0', start);
            items.push_back(data.substr(start, stop - start));
            start = stop + 1;
        }
        for (size_t i = 0; i + 1 < items.size(); i += 2) {
            if (items[i + 1].empty() && !items[i].empty()) {
                std::wstring path = items[i];
                if (path.compare(0, 4, L"\\??\\") == 0) path.erase(0, 4);
                paths.push_back(Narrow(path));
            }
        }
    }
    RegCloseKey(key);
    return paths;
}

size_t PendingIndex(const std::vector<std::string>& pending, const std::string& path) {
    for (size_t i = 0; i < pending.size(); ++i) {
        if (lstrcmpiA(pending[i].c_str(), path.c_str()) == 0) return i;
    }
    return std::string::npos;
}

// ---- the suite's running programs -----------------------------------------------

// Each program and each answer: the messages and pauses of the table, a
// hung window counting as one that did not close.
TEST(CloseRunningSuite, EachProgramAndAnswer) {
    testsupport::TempDir dir;
    struct Case {
        const char* what;
        const char* program;
        const char* options;
        bool closes;
        std::vector<std::string> messages;
        std::vector<DWORD> sleeps;
    };
    const Case cases[] = {
        {"nothing runs", nullptr, "", true, {}, {}},
        {"main program closes on its message", "Korvane3.exe", "--title=KorvaneIIITarsel --mode=close", true,
         {"0x401"}, {3000}},
        {"main program ignores its message", "Korvane3.exe", "--title=KorvaneIIITarsel --mode=ignore", false,
         {"0x401"}, {3000}},
        {"main program without a window", "Korvane3.exe", "", false, {}, {}},
        {"splash window of another program", "Splash.exe", "--title=Splash --mode=close", true, {"0x7E8"}, {3000}},
        {"shortcut program closes its window but runs on", "EcorShortcut.exe", "--title=EcorShortCut --mode=close "
         "--exit-delay-ms=20000", false, {"0x7E9"}, {3000}},
        {"hung main program", "Korvane3.exe", "--title=KorvaneIIITarsel --mode=hang --life-ms=8000", false, {"0x401"},
         {}},
    };
    // Another program with a window of the table: only its message counts.
    const std::string splash = dir / "Splash.exe";
    testsupport::CopyFileTo(DoublesFolder() + "Korvane3.exe", splash);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::RecordingSeams seams;
        // The main program's wait of 10 s: a program that ends within it
        // (closes) is seen to end, one that runs on is not waited for here.
        seams.waitHandler = [](HANDLE object, DWORD ms) { return ::WaitForSingleObject(object, ms == 10000 ? 1000 : 0); };
        std::unique_ptr<enginetest::SuiteProgram> program;
        if (c.program) {
            const std::string path = std::string(c.program) == "Splash.exe" ? splash : DoublesFolder() + c.program;
            program = std::make_unique<enginetest::SuiteProgram>(path, c.options, dir / "suite.record");
            ASSERT_TRUE(program->ready());
        }
        const DWORD start = GetTickCount();
        EXPECT_EQ(c.closes, CloseRunningSuite(500));
        EXPECT_LT(GetTickCount() - start, 5000u);
        if (program) {
            EXPECT_EQ(c.messages, program->Messages());
        }
        EXPECT_EQ(c.sleeps, seams.sleeps);
    }
}

// Only a program that did not answer in time, or a window that is still
// there, counts as not closed; one that went by itself before the message
// reached it did what was asked.
TEST(CloseRunningSuite, OnlyATimeOutOrAStayingWindowCountsAsNotClosed) {
    testsupport::TempDir dir;
    enginetest::SuiteProgram answering(DoublesFolder() + "Korvane3.exe", "--title=KorvaneIIITarsel --mode=ignore",
                                       dir / "answering.record");
    ASSERT_TRUE(answering.ready());
    const HWND live = FindWindowA("TMainForm", "KorvaneIIITarsel");
    ASSERT_NE(nullptr, live);
    EXPECT_TRUE(AskSuiteWindowToClose(live, WM_USER + 1, 500));

    HWND gone = CreateWindowExW(0, L"STATIC", L"closed by itself", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                nullptr);
    ASSERT_NE(nullptr, gone);
    DestroyWindow(gone);
    ASSERT_FALSE(IsWindow(gone));
    EXPECT_TRUE(AskSuiteWindowToClose(gone, WM_USER + 1, 500));

    enginetest::SuiteProgram hung(DoublesFolder() + "Korvane3.exe", "--title=KorvaneIIITarsel --mode=hang --life-ms=8000",
                                  dir / "hung.record");
    ASSERT_TRUE(hung.ready());
    HWND hungWindow = nullptr;
    for (HWND w = nullptr; (w = FindWindowExA(nullptr, w, "TMainForm", "KorvaneIIITarsel")) != nullptr;) {
        if (w != live) hungWindow = w;
    }
    ASSERT_NE(nullptr, hungWindow);
    EXPECT_FALSE(AskSuiteWindowToClose(hungWindow, WM_USER + 1, 500));
}

// The process list is read whole, however many processes run: the buffer
// grows until the ids fit.
TEST(CloseRunningSuite, ProcessListGrowsUntilEveryIdFits) {
    std::vector<DWORD> whole;
    ASSERT_TRUE(ListProcessIds(whole));
    ASSERT_GT(whole.size(), 2u) << "Wine's own services run beside this program";
    std::vector<DWORD> fromOne;
    ASSERT_TRUE(ListProcessIds(fromOne, 1));
    EXPECT_GT(fromOne.size(), 2u);
    EXPECT_NE(fromOne.end(), std::find(fromOne.begin(), fromOne.end(), GetCurrentProcessId()));
}

// ---- lock file, registry records ---------------------------------------------------

TEST(LockFile, CreatedOnceAndDeletedAtRestart) {
    const std::string path = GetLockFilePath();
    ASSERT_EQ(GetSuiteDataFolder() + "lock", path);
    DeleteFileA(path.c_str());
    ASSERT_FALSE(LockFileExists());
    EXPECT_TRUE(CreateLockFile());
    EXPECT_TRUE(LockFileExists());
    EXPECT_NE(std::string::npos, PendingIndex(PendingDeletions(), path));
    // One of an earlier run stays as it is.
    testsupport::WriteFileBytes(path, "earlier");
    EXPECT_TRUE(CreateLockFile());
    EXPECT_EQ("earlier", testsupport::ReadFileBytes(path));
    RemoveSuiteDataFolder();
}

TEST(WriteModelTypeWmi, StatusOnlyWhenOpenedAndRead) {
    enginetest::SuiteKeyGuard guard;
    testsupport::TempDir dir;
    const std::string library = dir / "BoardWmi.dll";
    testsupport::CopyFileTo(DoublesFolder() + "BoardWmi.dll", library);
    struct Case {
        const char* behaviour;
        DWORD written;  // 0: no value
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"Status=5\r\n", 5, {"ZnWMI_Open", "ZnWMI_GetDeviceStatus", "ZnWMI_Close"}},
        {"StatusResult=0\r\n", 0, {"ZnWMI_Open", "ZnWMI_GetDeviceStatus", "ZnWMI_Close"}},
        {"Open=0\r\n", 0, {"ZnWMI_Open"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, enginetest::kSuiteKey, "Model Type WMI");
        DeleteFileA((dir / "BoardWmi.record").c_str());
        testsupport::WriteFileBytes(dir / "BoardWmi.ini", std::string("[Behaviour]\r\n") + c.behaviour);
        WriteModelTypeWmiFrom(Widen(library));
        DWORD value = 0;
        DWORD size = sizeof(value);
        const bool present = RegGetValueA(HKEY_LOCAL_MACHINE, enginetest::kSuiteKey, "Model Type WMI", RRF_RT_REG_DWORD,
                                          nullptr, &value, &size) == ERROR_SUCCESS;
        EXPECT_EQ(c.written != 0, present);
        if (present) {
            EXPECT_EQ(c.written, value);
        }
        const auto lines = doubles::ReadRecordLines(dir / "BoardWmi.record");
        EXPECT_EQ(c.calls, doubles::RecordValues(lines, "Call"));
        if (c.calls.size() > 1) {
            EXPECT_EQ("0xA0000000", doubles::ReadRecordMap(dir / "BoardWmi.record")["Device"]);
        }
    }
    // A missing library writes nothing and shows nothing.
    testsupport::RecordingSeams seams;
    WriteModelTypeWmiFrom(Widen(dir / "Missing.dll"));
    EXPECT_TRUE(seams.boxes.empty());
    // The library stays loaded in the program; the test lets it go to clean up.
    while (HMODULE module = GetModuleHandleW(Widen(library).c_str())) FreeLibrary(module);
}

// Without the program's folder the path would be relative, and the loader
// would take a library of that name from wherever its search finds one
// (here: the current folder). Such a path is never loaded.
TEST(WriteModelTypeWmi, NeverLoadsARelativePath) {
    enginetest::SuiteKeyGuard guard;
    testsupport::TempDir dir;
    CreateDirectoryA((dir / "DrvResource").c_str(), nullptr);
    const std::string library = dir / "DrvResource\\BoardWmi.dll";
    testsupport::CopyFileTo(DoublesFolder() + "BoardWmi.dll", library);
    testsupport::WriteFileBytes(dir / "DrvResource\\BoardWmi.ini", "[Behaviour]\r\nStatus=5\r\n");
    char saved[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, saved);
    ASSERT_TRUE(SetCurrentDirectoryA(dir.path().c_str()));
    WriteModelTypeWmiFrom(L"DrvResource\\BoardWmi.dll");
    WriteModelTypeWmiFrom(L"");
    SetCurrentDirectoryA(saved);
    EXPECT_EQ(nullptr, GetModuleHandleW(Widen(library).c_str()));
    EXPECT_TRUE(doubles::ReadRecordLines(dir / "DrvResource\\BoardWmi.record").empty());
    EXPECT_NE(ERROR_SUCCESS, RegGetValueA(HKEY_LOCAL_MACHINE, enginetest::kSuiteKey, "Model Type WMI",
                                          RRF_RT_REG_DWORD, nullptr, nullptr, nullptr));
    while (HMODULE module = GetModuleHandleW(Widen(library).c_str())) FreeLibrary(module);
}

// ---- letting the cache folder go ----------------------------------------------------

// What can go goes now; a file in use and the folders above it are left to
// the restart, contents before their folder.
TEST(ScheduleTreeDeletionAtRestart, DeletesWhatItCanAndSchedulesTheRest) {
    testsupport::TempDir dir;
    const std::string cache = dir / "cache\\";
    CreateDirectoryA(cache.c_str(), nullptr);
    CreateDirectoryA((cache + "Sub").c_str(), nullptr);
    testsupport::WriteFileBytes(cache + "free.txt", "x");
    testsupport::WriteFileBytes(cache + "Sub\\busy.exe", "x");
    HANDLE busy = CreateFileA((cache + "Sub\\busy.exe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, busy);
    ScheduleTreeDeletionAtRestart(cache);
    CloseHandle(busy);

    EXPECT_FALSE(testsupport::FileExists(cache + "free.txt"));
    const std::vector<std::string> pending = PendingDeletions();
    const size_t file = PendingIndex(pending, cache + "Sub\\busy.exe");
    const size_t sub = PendingIndex(pending, cache + "Sub");
    const size_t top = PendingIndex(pending, cache.substr(0, cache.size() - 1));
    ASSERT_NE(std::string::npos, file);
    ASSERT_NE(std::string::npos, sub);
    ASSERT_NE(std::string::npos, top);
    EXPECT_LT(file, sub);
    EXPECT_LT(sub, top);
}

// The host's path of a Windows path under Wine; empty elsewhere.
std::string UnixPath(const std::string& path) {
    using UnixName = char*(CDECL*)(const wchar_t*);
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (unixName == nullptr) return std::string();
    char* name = unixName(Widen(path).c_str());
    const std::string result = name ? name : "";
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

// A directory link at link to target: a junction where the file system
// takes one; under Wine, which refuses reparse data (error 50), a link of
// the host's file system, which Wine shows as a directory reparse point.
// False when neither can be made.
bool MakeDirectoryLink(const std::string& link, const std::string& target) {
    CreateDirectoryA(link.c_str(), nullptr);
    HANDLE handle = CreateFileA(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        const std::wstring substitute = L"\\??\\" + Widen(target);
        const WORD bytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
        std::vector<BYTE> data(8 + 8 + bytes + 2 * sizeof(wchar_t), 0);
        const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
        const WORD length = static_cast<WORD>(data.size() - 8);
        const WORD offsets[4] = {0, bytes, static_cast<WORD>(bytes + sizeof(wchar_t)), 0};
        std::memcpy(&data[0], &tag, 4);
        std::memcpy(&data[4], &length, 2);
        std::memcpy(&data[8], offsets, 8);
        std::memcpy(&data[16], substitute.data(), bytes);
        DWORD returned = 0;
        const BOOL set = DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, data.data(), static_cast<DWORD>(data.size()),
                                         nullptr, 0, &returned, nullptr);
        CloseHandle(handle);
        if (set) return true;
    }
    RemoveDirectoryA(link.c_str());
    const std::string unixTarget = UnixPath(target);
    const std::string unixLink = UnixPath(link);
    if (unixTarget.empty() || unixLink.empty()) return false;
    testsupport::RunAndWait("Z:\\bin\\ln -s \"" + unixTarget + "\" \"" + unixLink + "\"", "", 10000);
    for (int i = 0; i < 250; ++i) {
        const DWORD attributes = GetFileAttributesA(link.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
        Sleep(20);
    }
    return false;
}

// A link inside the cache folder, to a folder outside it: the link goes (or
// is scheduled to go) as itself, and nothing of its target is deleted or
// scheduled. The same for a cache folder that is itself a link.
TEST(ScheduleTreeDeletionAtRestart, RemovesLinksWithoutEnteringThem) {
    testsupport::TempDir dir;
    const std::string outside = dir / "outside";
    CreateDirectoryA(outside.c_str(), nullptr);
    testsupport::WriteFileBytes(outside + "\\keep.txt", "keep");
    const std::string cache = dir / "cache\\";
    CreateDirectoryA(cache.c_str(), nullptr);
    testsupport::WriteFileBytes(cache + "free.txt", "x");
    if (!MakeDirectoryLink(cache + "link", outside)) GTEST_SKIP() << "no directory link can be made here";
    const std::string linkedCache = dir / "linked-cache";
    ASSERT_TRUE(MakeDirectoryLink(linkedCache, outside));

    EXPECT_TRUE(ScheduleTreeDeletionAtRestart(cache));
    EXPECT_TRUE(ScheduleTreeDeletionAtRestart(linkedCache + "\\"));

    EXPECT_EQ("keep", testsupport::ReadFileBytes(outside + "\\keep.txt"));
    EXPECT_FALSE(testsupport::FileExists(cache + "free.txt"));
    const std::vector<std::string> pending = PendingDeletions();
    for (const std::string& path : pending) {
        EXPECT_NE(0, lstrcmpiA(path.c_str(), (cache + "link\\keep.txt").c_str()));
        EXPECT_NE(0, lstrcmpiA(path.c_str(), (linkedCache + "\\keep.txt").c_str()));
        EXPECT_NE(0, lstrcmpiA(path.c_str(), outside.c_str()));
    }
    for (const std::string& link : {cache + "link", linkedCache}) {
        const bool gone = GetFileAttributesA(link.c_str()) == INVALID_FILE_ATTRIBUTES;
        EXPECT_TRUE(gone || PendingIndex(pending, link) != std::string::npos) << link;
        // Whatever stays of a link is taken away here, before the folder's
        // own clean-up could enter it.
        if (!gone && !RemoveDirectoryA(link.c_str()) && !UnixPath(link).empty()) {
            testsupport::RunAndWait("Z:\\bin\\rm -f \"" + UnixPath(link) + "\"", "", 10000);
        }
    }
}

TEST(LeaveFolder, MovesOutOnlyFromInside) {
    testsupport::TempDir dir;
    char saved[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, saved);
    const std::string inside = dir / "cache\\Io";
    CreateDirectoryA((dir / "cache").c_str(), nullptr);
    CreateDirectoryA(inside.c_str(), nullptr);

    SetCurrentDirectoryA(dir.path().c_str());
    LeaveFolder(dir / "cache\\");
    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, current);
    EXPECT_EQ(0, lstrcmpiA((dir.path().substr(0, dir.path().size() - 1)).c_str(), current)) << current;

    SetCurrentDirectoryA(inside.c_str());
    LeaveFolder(dir / "CACHE\\");
    GetCurrentDirectoryA(MAX_PATH, current);
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, MAX_PATH);
    EXPECT_EQ(0, lstrcmpiA(system, current)) << current;
    EXPECT_TRUE(RemoveDirectoryA(inside.c_str())) << "the folder is no longer in use";
    SetCurrentDirectoryA(saved);
}

}  // namespace
