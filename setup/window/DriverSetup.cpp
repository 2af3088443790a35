/*
 * Runs the driver steps in a fixed order. The port-I/O driver and library come first; then, only
 * on a vendor board, come the board driver and the sensor service. The sensor service's entry
 * point is borrowed from a library loaded for one call. The program name is also recorded in the
 * suite key.
 */
#include "setup/window/DriverSetup.h"

#include <shlwapi.h>

#include <string>

#include "platform/Handles.h"
#include "setup/engine/BoardVendor.h"
#include "setup/engine/DriverInstallers.h"
#include "setup/engine/Suite.h"
#include "system/Iohelp.h"
#include "system/WinRegistry.h"

namespace {

// The design's path buffers hold MAX_PATH characters with the terminator; a
// path that would not fit is refused rather than cut.
template <class Text>
bool FitsPathBuffer(const Text& path) {
    // A size below MAX_PATH leaves room for the terminator: 259 characters fit, 260 are refused.
    return !path.empty() && path.size() < MAX_PATH;
}

}  // namespace

int SetupDriverSteps(InstallSensorServiceFunction& entry) {
    InstallIoDriver();
    // The board test may need the library's physical-memory entries.
    LoadPortIoLibrary();
    if (!IsVendorBoard()) return 0;
    InstallBoardDriver();
    // The service step's result is not passed on: the return value tells only whether the board
    // matched.
    RunSensorServiceStep(entry);
    return 1;
}

int RunSensorServiceStep(InstallSensorServiceFunction& entry) {
    const std::wstring programFolderW = suite::ProgramFolder();
    const std::string programFolderA = suite::ProgramFolderAnsi();
    if (programFolderW.empty() || programFolderA.empty()) return -1;
    const std::wstring libPath = programFolderW + L"DrvResource\\SupportFunc.dll";
    const std::string folder = programFolderA + "DrvResource\\SensorService";
    // Both forms are checked because the library is opened by its wide path while the export takes
    // the folder as ANSI text.
    if (!FitsPathBuffer(libPath) || !FitsPathBuffer(folder)) return -1;
    if (!PathFileExistsW(libPath.c_str()) || !PathFileExistsA(folder.c_str())) return -1;

    const platform::Module library(LoadLibraryW(libPath.c_str()));
    if (library) {
        entry = reinterpret_cast<InstallSensorServiceFunction>(
            reinterpret_cast<void (*)()>(GetProcAddress(library.get(), "InstallSensorService")));
    }
    if (entry == nullptr) return -1;
    const int result = entry(folder.c_str());
    entry = nullptr;  // gone with the library
    return result;
}

void RecordProgramName() {
    tessa::RegAccessor key;
    if (key.Open(HKEY_LOCAL_MACHINE, suite::kRegistryKey, true)) {
        key.WriteString("ExeName", suite::kCoreProgramFile);
        key.Flush();
    }
}
