// The binding happens once per process, so each scenario runs in a fresh
// child process (a death-test child that is expected to exit with 0); the
// child prints every failed check to its error output, which the test shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "system/DMI.h"
#include "system/DmiFixtures.h"
#include "system/Iohelp.h"

namespace {

// Counts failed checks in the child and prints each one to the error output, because the parent
// sees only the exit code and that output.
class ChildChecks {
public:
    // A passing check does nothing. A failing one prints the caller's line and the condition as
    // text, e.g. "IohelpTest.cpp(116): check failed: PortIoLibrary == nullptr".
    void Expect(bool ok, const char* what, int line) {
        if (ok) return;
        std::fprintf(stderr, "IohelpTest.cpp(%d): check failed: %s\n", line, what);
        ++failures_;
    }
    int failures() const { return failures_; }

private:
    int failures_ = 0;
};

// The preprocessor both evaluates the condition and turns it into text, and __LINE__ gives the
// line of the check itself rather than of Expect.
#define CHILD_EXPECT(checks, condition) (checks).Expect((condition), #condition, __LINE__)

// Runs the scenario inside EXPECT_EXIT, so it executes in a new process that has not yet bound the
// library. The child exits with 0 only when no check failed, and the empty pattern accepts any
// error output.
void InFreshProcess(void (*scenario)(ChildChecks&)) {
    EXPECT_EXIT(
        {
            int failures = 0;
            {
                ChildChecks checks;
                scenario(checks);
                failures = checks.failures();
            }
            std::fflush(stderr);
            std::exit(failures == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The full path of the library in the system folder; PresentLibrary checks that the loaded module
// is the one at this path.
std::wstring InstalledLibraryPath() {
    wchar_t folder[MAX_PATH] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder) + L"\\ZnIO.dll";
}

// Copies a prebuilt double from the doubles folder over the system-folder library, replacing any
// earlier copy, and reports whether the copy succeeded.
bool InstallDouble(const char* fileName) {
    const std::wstring from = testsupport::Widen(testsupport::DoublesFolder() + fileName);
    return CopyFileW(from.c_str(), InstalledLibraryPath().c_str(), FALSE) != FALSE;
}

// Keeps the system folder free of the double before and after a scenario.
class SystemFolderCleaner {
public:
    // The constructor removes a copy left by an earlier run, and the destructor removes the one
    // this test's child installed. Both ignore a missing file.
    SystemFolderCleaner() { DeleteFileW(InstalledLibraryPath().c_str()); }
    ~SystemFolderCleaner() { DeleteFileW(InstalledLibraryPath().c_str()); }
    SystemFolderCleaner(const SystemFolderCleaner&) = delete;
    SystemFolderCleaner& operator=(const SystemFolderCleaner&) = delete;
};

// The double's own exports that tell what it was asked.
template <typename Function>
Function DoubleExport(const char* name) {
    // Looks the name up in whatever PortIoLibrary holds at call time and casts through a plain
    // function pointer to the requested type; a missing export gives null.
    const FARPROC found = GetProcAddress(PortIoLibrary, name);
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

// Asks the double how often its open export was called, passing on the pointer that receives the
// last argument; -1 means the double lacks that export.
LONG OpenCalls(DWORD* lastArgument = nullptr) {
    auto openCalls = DoubleExport<LONG(WINAPI*)(DWORD*)>("TestOpenCalls");
    return openCalls ? openCalls(lastArgument) : -1;
}

struct EntryPoint {
    const char* name;
    void* bound;
};

// Pairs each export name with the current value of its bound pointer. The values are read at call
// time, so a call before LoadPortIoLibrary and one after it see different values. The lambda turns
// any function pointer into void* so the pointers can be compared.
std::vector<EntryPoint> BoundEntryPoints() {
    auto erase = [](auto function) { return reinterpret_cast<void*>(reinterpret_cast<void (*)()>(function)); };
    return {{"ZNIO_Open", erase(ZNIO_Open)},
            {"ZNIO_ReadMSR", erase(ZNIO_ReadMSR)},
            {"ZNIO_WriteMSR", erase(ZNIO_WriteMSR)},
            {"ZNIO_InPortB", erase(ZNIO_InPortB)},
            {"ZNIO_OutPortB", erase(ZNIO_OutPortB)},
            {"ZNIO_InPortD", erase(ZNIO_InPortD)},
            {"ZNIO_OutPortD", erase(ZNIO_OutPortD)},
            {"MapPhysToLin", erase(MapPhysToLin)},
            {"UnmapPhysicalMemory", erase(UnmapPhysicalMemory)},
            {"ZNIO_MapMem", erase(ZNIO_MapMem)},
            {"ZNIO_UnmapMem", erase(ZNIO_UnmapMem)}};
}

// Every entry point bound to the export of its own name (null when missing).
void CheckBinding(ChildChecks& checks) {
    // A wrong binding prints its name before the generic check, so the child's output shows which
    // entry point failed.
    for (const EntryPoint& entry : BoundEntryPoints()) {
        const FARPROC exported = GetProcAddress(PortIoLibrary, entry.name);
        const bool same = entry.bound == reinterpret_cast<void*>(reinterpret_cast<void (*)()>(exported));
        if (!same) std::fprintf(stderr, "entry point %s bound wrongly\n", entry.name);
        CHILD_EXPECT(checks, same);
    }
}

// ---- Scenarios (each in its own process) -----------------------------------

void AbsentLibrary(ChildChecks& checks) {
    // Message boxes are recorded instead of shown; the one the reader raises is checked below.
    testsupport::RecordingSeams seams;
    // The test cleared the system folder, so there is nothing to load.
    LoadPortIoLibrary();
    CHILD_EXPECT(checks, PortIoLibrary == nullptr);
    for (const EntryPoint& entry : BoundEntryPoints()) CHILD_EXPECT(checks, entry.bound == nullptr);
    // Mapping through an unbound library yields null.
    CHILD_EXPECT(checks, PortIoMapMemory(0xF0000, 0xFFFE) == nullptr);
    int local = 0;
    PortIoUnmapMemory(&local);  // nothing to forward to

    // The memory scan then finds no search area.
    dmifixtures::ScopedFirmwareTableFunction forceScan(nullptr);
    {
        // A null firmware-table function forces the scan through the mapping functions. These give
        // nothing, so Open fails, the reader is already done, and exactly one box is raised.
        vq::DmiReader reader(PortIoMapMemory, PortIoUnmapMemory);
        CHILD_EXPECT(checks, !reader.Open());
        CHILD_EXPECT(checks, reader.IsDone());
    }
    CHILD_EXPECT(checks, seams.boxes.size() == 1 && seams.boxes[0].text == "Can not find SMBIOS Header");

    // A later call tries again.
    CHILD_EXPECT(checks, InstallDouble("ZnIO.dll"));
    // A load after a failed one tries again; with the double now installed it binds and calls open
    // once.
    LoadPortIoLibrary();
    CHILD_EXPECT(checks, PortIoLibrary != nullptr);
    CHILD_EXPECT(checks, OpenCalls() == 1);
}

void PresentLibrary(ChildChecks& checks) {
    CHILD_EXPECT(checks, InstallDouble("ZnIO.dll"));
    LoadPortIoLibrary();
    const HMODULE first = PortIoLibrary;
    // Loading again keeps the same handle and does not call open a second time.
    LoadPortIoLibrary();
    CHILD_EXPECT(checks, first != nullptr);
    CHILD_EXPECT(checks, PortIoLibrary == first);
    CHILD_EXPECT(checks, GetModuleHandleW(InstalledLibraryPath().c_str()) == first);
    // Starting from all ones shows that the double really received 0 from the open call.
    DWORD argument = 0xFFFFFFFF;
    CHILD_EXPECT(checks, OpenCalls(&argument) == 1);
    CHILD_EXPECT(checks, argument == 0);
    for (const EntryPoint& entry : BoundEntryPoints()) CHILD_EXPECT(checks, entry.bound != nullptr);
    CheckBinding(checks);
    PortIoUnmapMemory(nullptr);  // not forwarded
    // A bad-unmap count of zero shows the null pointer was not passed on to the double.
    auto badUnmaps = DoubleExport<LONG(WINAPI*)()>("TestBadUnmaps");
    CHILD_EXPECT(checks, badUnmaps && badUnmaps() == 0);
    // Loaded once: one release unloads it.
    FreeLibrary(first);
    CHILD_EXPECT(checks, GetModuleHandleW(InstalledLibraryPath().c_str()) == nullptr);
}

// One scan: the memory image the double serves, and the map calls expected in order as address and
// length pairs.
struct ScanCase {
    const char* name;
    std::vector<fixturememory::Segment> image;
    std::vector<DWORD> requests;  // address, length, address, length, ...
};

// Reads the double's log of map calls into the flat address, length layout of ScanCase::requests,
// reading count() again on each pass. The result is empty if either export is missing, which then
// fails any non-empty expectation.
std::vector<DWORD> MapRequests() {
    auto count = DoubleExport<LONG(WINAPI*)()>("TestMapRequestCount");
    auto request = DoubleExport<BOOL(WINAPI*)(LONG, DWORD*, DWORD*)>("TestMapRequest");
    std::vector<DWORD> requests;
    if (!count || !request) return requests;
    for (LONG i = 0; i < count(); ++i) {
        DWORD address = 0, length = 0;
        request(i, &address, &length);
        requests.push_back(address);
        requests.push_back(length);
    }
    return requests;
}

// Reads the base-board manufacturer through the bound library for each image.
void ScanThroughLibrary(ChildChecks& checks, const std::vector<ScanCase>& cases) {
    // The folder, the seams and the forced scan last for all cases; each case only rewrites the
    // image file.
    testsupport::TempDir folder;
    const std::string imagePath = folder / "memory.bin";
    // The image path is given through the environment, set before the library is loaded.
    SetEnvironmentVariableW(L"ZNIO_DOUBLE_MEMORY", testsupport::Widen(imagePath).c_str());
    testsupport::RecordingSeams seams;
    dmifixtures::ScopedFirmwareTableFunction forceScan(nullptr);
    LoadPortIoLibrary();
    CHILD_EXPECT(checks, ZNIO_MapMem != nullptr && ZNIO_UnmapMem != nullptr);
    auto clearRequests = DoubleExport<void(WINAPI*)()>("TestClearMapRequests");
    auto liveMappings = DoubleExport<LONG(WINAPI*)()>("TestLiveMappings");
    auto badUnmaps = DoubleExport<LONG(WINAPI*)()>("TestBadUnmaps");
    // Without these exports no case can be checked, so the scenario records one failure and stops.
    if (!clearRequests || !liveMappings || !badUnmaps) {
        checks.Expect(false, "the double's test exports are there", __LINE__);
        return;
    }
    for (const ScanCase& c : cases) {
        std::fprintf(stderr, "case: %s\n", c.name);
        testsupport::WriteFileBytes(imagePath, fixturememory::SerializeImage(c.image));
        // Clearing the log for each case makes MapRequests compare only this case's calls.
        clearRequests();
        std::string manufacturer;
        {
            vq::DmiReader reader(PortIoMapMemory, PortIoUnmapMemory);
            CHILD_EXPECT(checks, reader.Open());
            for (; !reader.IsDone(); reader.Next()) {
                // SMBIOS type 2 is the base board, and the byte at offset 4 of its formatted area
                // is the string number of its manufacturer.
                if (reader.GetType() == 2) {
                    manufacturer = reader.GetString(reader.GetData()[4]);
                    break;
                }
            }
            // Two mappings stay open while the reader is alive. After its scope ends the count
            // must be 0, so the reader released everything it mapped.
            CHILD_EXPECT(checks, liveMappings() == 2);
        }
        CHILD_EXPECT(checks, manufacturer == "ZENTRA Computer");
        CHILD_EXPECT(checks, MapRequests() == c.requests);
        CHILD_EXPECT(checks, liveMappings() == 0);
    }
    // Across all cases no unmap was refused and no message box appeared.
    CHILD_EXPECT(checks, badUnmaps() == 0);
    CHILD_EXPECT(checks, seams.boxes.empty());
}

// Pads the typical table with zero bytes up to 0x200, the table length every entry area below
// gives. It assumes the typical table is no longer than that.
std::string PaddedTable() {
    std::string table = dmifixtures::TypicalTable();
    return table + std::string(0x200 - table.size(), '\0');
}

void MemoryScan(ChildChecks& checks) {
    CHILD_EXPECT(checks, InstallDouble("ZnIO.dll"));
    // The first request always maps 0xFFFE bytes from 0xF0000. In the first case the table at
    // 0xE0234 with length 0x200 ends at 0xE0434, so the second request starts at the 64 KB
    // boundary 0xE0000 and runs for 0x434 bytes.
    const std::string table = PaddedTable();
    // The middle case's image holds only the table segment, and the scan also maps exactly 0xE0234
    // for 0x200. In the last case the entry area at 0xFFFF0 needs 0x1C bytes, which runs past the
    // first window's end at 0xFFFFE, so it gets a mapping of its own.
    ScanThroughLibrary(
        checks,
        {{"from the 64 KB boundary",
          {dmifixtures::EntryArea(0x40, 0xE0234, 0x200), dmifixtures::TableSegment(0xE0234, table, true)},
          {0xF0000, 0xFFFE, 0xE0000, 0x434}},
         {"the table alone",
          {dmifixtures::EntryArea(0x40, 0xE0234, 0x200), dmifixtures::TableSegment(0xE0234, table, false)},
          {0xF0000, 0xFFFE, 0xE0000, 0x434, 0xE0234, 0x200}},
         {"anchor at 0xFFF0",
          {dmifixtures::EntryArea(0xFFF0, 0xE0234, 0x200), dmifixtures::TableSegment(0xE0234, table, true)},
          {0xF0000, 0xFFFE, 0xFFFF0, 0x1C, 0xE0000, 0x434}}});
}

// A double without the open export is still loaded and its other entry points are bound. Open is
// never called, and the scan maps just as it does with the full double.
void LibraryWithoutOpen(ChildChecks& checks) {
    CHILD_EXPECT(checks, InstallDouble("ZnIO-noopen.dll"));
    LoadPortIoLibrary();
    CHILD_EXPECT(checks, PortIoLibrary != nullptr);
    CHILD_EXPECT(checks, ZNIO_Open == nullptr);
    CHILD_EXPECT(checks, OpenCalls() == 0);
    CheckBinding(checks);
    const std::string table = PaddedTable();
    ScanThroughLibrary(
        checks,
        {{"from the 64 KB boundary",
          {dmifixtures::EntryArea(0x40, 0xE0234, 0x200), dmifixtures::TableSegment(0xE0234, table, true)},
          {0xF0000, 0xFFFE, 0xE0000, 0x434}}});
}

// ---- Tests -----------------------------------------------------------------

TEST(PortIoBindingDeathTest, AbsentLibraryBindsNothingAndMapsNothing) {
    // The cleaner runs in the parent around the child, so a copy left by any scenario is gone both
    // before and after.
    SystemFolderCleaner cleaner;
    InFreshProcess(AbsentLibrary);
}

TEST(PortIoBindingDeathTest, PresentLibraryIsLoadedAndOpenedOnce) {
    SystemFolderCleaner cleaner;
    InFreshProcess(PresentLibrary);
}

TEST(PortIoBindingDeathTest, MemoryScanMapsThroughTheLibrary) {
    SystemFolderCleaner cleaner;
    InFreshProcess(MemoryScan);
}

TEST(PortIoBindingDeathTest, LibraryWithoutOpenIsBoundAndMaps) {
    SystemFolderCleaner cleaner;
    InFreshProcess(LibraryWithoutOpen);
}

// The death-test scenarios bind only in their children, so this parent process still has no
// library, and both calls, the null unmap included, must do nothing.
TEST(PortIoBinding, UnboundMapAndUnmapDoNothing) {
    // This process never binds the library.
    ASSERT_EQ(nullptr, PortIoLibrary);
    EXPECT_EQ(nullptr, PortIoMapMemory(0xF0000, 0x10));
    int local = 0;
    PortIoUnmapMemory(&local);
    PortIoUnmapMemory(nullptr);
}

}  // namespace
