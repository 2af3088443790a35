// Fixtures of the window's tests: the suite's applications in the registry,
// the driver resources next to the test program, the firmware table that
// tells the board's maker, and the main window built as the platform does.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../engine/ManagerTestSupport.h"
#include "support/TestSupport.h"
#include "system/DMI.h"

class TMainForm;

namespace windowtest {

// bin\DrvResource\ with the driver installer doubles, and on request the
// sensor-service library double and its folder; removed afterwards.
class DriverResources {
public:
    DriverResources();
    ~DriverResources();
    DriverResources(const DriverResources&) = delete;
    DriverResources& operator=(const DriverResources&) = delete;

    // "SupportFunc.dll" (or the build without the export) and the folder.
    bool PlaceSensorService(bool withExport, bool withFolder);
    void ClearRecords();

    std::string folder() const { return folder_; }
    std::string ioInstaller() const { return folder_ + "Io\\ZnIoIns.exe"; }
    std::string boardInstaller() const { return folder_ + "QDRV\\qdIns.exe"; }
    std::string supportFunc() const { return folder_ + "SupportFunc.dll"; }
    // What the library double recorded: "name=value" lines in order.
    std::vector<std::string> supportFuncRecord() const;
    // The result the library double's InstallSensorService returns.
    void SetSupportFuncResult(int result) const;
    std::string sensorServiceFolder() const { return folder_ + "SensorService"; }

private:
    std::string folder_;
};

// Makes the board test see the maker's board (or another one) through the
// firmware-table function; puts the real function back afterwards.
class BoardMaker {
public:
    explicit BoardMaker(const std::string& manufacturer);
    ~BoardMaker();
    BoardMaker(const BoardMaker&) = delete;
    BoardMaker& operator=(const BoardMaker&) = delete;

private:
    vq::FirmwareTableFunction saved_;
};

// Runs the disabled test "Probe.<name>" of this program again as a program
// of its own, with the arguments (and copied to folder when given, so that
// it finds that folder's resources); fails with the probe's own report.
void RunProbe(const std::string& name, const std::string& arguments, const std::string& folder = "");

// One application of the suite: its sub key and its "AppSetup.ini" lines.
struct App {
    std::string subKey;
    std::string displayName;
    std::string version;
    std::string installedVersion;  // empty: not installed
    std::string size;
};

// The suite's key with the given applications (and, with rootPath, an
// installed suite); the key as it was comes back afterwards.
class Suite {
public:
    explicit Suite(const std::vector<App>& apps, const std::string& rootPath = "",
                   const std::string& coreSize = "");
    ~Suite() = default;
    Suite(const Suite&) = delete;
    Suite& operator=(const Suite&) = delete;

private:
    // A run makes the lock file and schedules its deletion at restart, the
    // uninstall finish the cache folder's; the list is put back last.
    testsupport::ScopedPendingRenames pendingRenames_;
    enginetest::SuiteKeyGuard guard_;
    testsupport::TempDir dir_;
};

// Builds the main window as the application object does (constructor, then
// OnCreate) with every seam recorded; frees it at the end. The test
// program's command line has arguments, so the window is in install mode.
class MainWindow {
public:
    MainWindow();
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    TMainForm* operator->() const { return form_; }
    TMainForm* get() const { return form_; }
    testsupport::RecordingSeams& seams() { return seams_; }

private:
    testsupport::RecordingSeams seams_;
    TMainForm* form_ = nullptr;
};

// The suite's running programs, as the engine's tests start them.
using SuiteProgram = enginetest::SuiteProgram;

}  // namespace windowtest
