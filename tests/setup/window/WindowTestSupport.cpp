/*
 * Sets up what the window tests run against: a fake firmware-table function that serves a board
 * table built from a manufacturer name, a runner that starts this test program again for one
 * disabled probe test, a folder of driver-installer and library doubles, the suite's registry
 * entries with package folders in a temporary folder, and the main form built and published as the
 * application's form. Each fixture undoes its work in its destructor, so a test keeps them as
 * locals and they unwind in the reverse of their declaration.
 */
#include "WindowTestSupport.h"

#include <cstring>

#include <gtest/gtest.h>

#include "setup/window/Main.h"
#include "tests/doubles/common/DoubleRecord.h"


namespace windowtest {

namespace {

// ---- SMBIOS: one base-board structure with the manufacturer, then the end.
std::string g_boardTable;

// Answers the table request for one provider only, and 0 for any other. The reply is a fixed
// four-byte header, then the table's length as four bytes in the machine's byte order, then
// g_boardTable as the last BoardMaker set it.
UINT WINAPI FakeFirmwareTable(DWORD provider, DWORD, PVOID buffer, DWORD size) {
    if (provider != 0x52534D42) return 0;
    std::string data("\x00\x02\x07\x00", 4);
    const DWORD length = static_cast<DWORD>(g_boardTable.size());
    data.append(reinterpret_cast<const char*>(&length), 4);
    data += g_boardTable;
    // With no buffer, or one too small, nothing is copied and the needed size comes back, so a
    // caller asks once for the size and again with a buffer of that size.
    if (!buffer || size < data.size()) return static_cast<UINT>(data.size());
    std::memcpy(buffer, data.data(), data.size());
    return static_cast<UINT>(data.size());
}

// Lays out one structure: its fixed bytes, then the manufacturer text as its only string; the six
// trailing bytes close the table.
std::string BaseBoardTable(const std::string& manufacturer) {
    std::string table;
    table += '\x02';
    table += '\x08';
    table += std::string("\x20\x00\x01\x00", 4);  // handle, manufacturer string 1, product none
    table += std::string(2, '\0');
    // One NUL ends the manufacturer text and the second ends the structure's set of strings.
    table += manufacturer + '\0' + '\0';
    table += std::string("\x7F\x04\xFF\xFE\x00\x00", 6);
    return table;
}

}  // namespace

void RunProbe(const std::string& name, const std::string& arguments, const std::string& folder) {
    const std::string self = testsupport::ProgramFolder() + "window_tests.exe";
    std::string program = self;
    // With a folder, the probe runs from a copy placed there, so paths taken relative to its own
    // folder lead to that folder's resources.
    if (!folder.empty()) {
        program = folder + "window_tests.exe";
        ASSERT_TRUE(testsupport::CopyFileTo(self, program));
    }
    testsupport::TempDir out;
    const std::string report = out / "report.xml";
    const int code = testsupport::RunAndWait("\"" + program + "\" --gtest_also_run_disabled_tests --gtest_filter=Probe." +
                                             name + " --gtest_output=xml:" + report + " " + arguments);
    EXPECT_EQ(0, code) << testsupport::ReadFileBytes(report);
    // A filter that matches no test still ends with 0; only a report that counts one test shows
    // the probe itself ran.
    EXPECT_NE(std::string::npos, testsupport::ReadFileBytes(report).find("tests=\"1\"")) << "probe did not run";
}

DriverResources::DriverResources() : folder_(testsupport::ProgramFolder() + "DrvResource\\") {
    // Leftovers of an earlier run are removed first, so every test starts with just the two
    // installer doubles.
    testsupport::RemoveTree(folder_);
    CreateDirectoryA(folder_.c_str(), nullptr);
    // The subfolders are made before the copies, since CopyFileA does not create folders.
    CreateDirectoryA((folder_ + "Io").c_str(), nullptr);
    CreateDirectoryA((folder_ + "QDRV").c_str(), nullptr);
    testsupport::CopyFileTo(testsupport::DoublesFolder() + "ZnIoIns.exe", ioInstaller());
    testsupport::CopyFileTo(testsupport::DoublesFolder() + "qdIns.exe", boardInstaller());
}

DriverResources::~DriverResources() {
    // The driver installers move the process's current folder into here.
    SetCurrentDirectoryA(testsupport::ProgramFolder().c_str());
    testsupport::RemoveTree(folder_);
}

bool DriverResources::PlaceSensorService(bool withExport, bool withFolder) {
    // Either build is copied under the same name, so the code under test finds the library at one
    // path and only the export differs.
    const std::string library = withExport ? "SupportFunc.dll" : "SupportFunc-noexport.dll";
    if (withFolder) CreateDirectoryA(sensorServiceFolder().c_str(), nullptr);
    return testsupport::CopyFileTo(testsupport::DoublesFolder() + library, supportFunc());
}

void DriverResources::ClearRecords() {
    // The doubles write a record file next to themselves; deleting those files lets a later check
    // see only what happened after this call.
    for (const std::string& file : {ioInstaller(), boardInstaller()}) DeleteFileA((file + ".record").c_str());
    DeleteFileA((folder_ + "SupportFunc.record").c_str());
}

std::vector<std::string> DriverResources::supportFuncRecord() const {
    std::vector<std::string> lines;
    // Each recorded pair becomes one line; for example, the pair a and 1 reads "a=1".
    for (const auto& line : doubles::ReadRecordLines(folder_ + "SupportFunc.record")) {
        lines.push_back(line.first + "=" + line.second);
    }
    return lines;
}

void DriverResources::SetSupportFuncResult(int result) const {
    // The library double reads this INI from its own folder; for example, 5 writes "[Behaviour]"
    // and then "Result=5", each line ending in CRLF.
    testsupport::WriteFileBytes(folder_ + "SupportFunc.ini", "[Behaviour]\r\nResult=" + std::to_string(result) + "\r\n");
}

// The function in place before is kept for the destructor. All BoardMakers share g_boardTable, so
// the one constructed last decides what the fake returns.
BoardMaker::BoardMaker(const std::string& manufacturer)
    : saved_(vq::ReplaceSystemFirmwareTableFunction(FakeFirmwareTable)) {
    g_boardTable = BaseBoardTable(manufacturer);
}

BoardMaker::~BoardMaker() { vq::ReplaceSystemFirmwareTableFunction(saved_); }

// The members (pending renames, registry guard, temporary folder) are built before this body runs,
// so the former state of the key and of the restart list is saved before anything is written.
Suite::Suite(const std::vector<App>& apps, const std::string& rootPath, const std::string& coreSize) {
    enginetest::CreateSuiteKey();
    // RootPath goes into the suite key itself, under the empty sub key.
    if (!rootPath.empty()) enginetest::SetSuiteValue("", "RootPath", rootPath);
    std::vector<App> all = apps;
    // A core size adds the Tarsel application with that size, as a package like the others.
    if (!coreSize.empty()) all.push_back(App{"Tarsel", "Tarsel", "1.0", "", coreSize});
    for (const App& app : all) {
        // The record's Name differs from its sub key, so that the installed
        // copy is the one registered under the Name.
        const std::string name = app.subKey == "Tarsel" ? "Tarsel" : app.subKey + ".name";
        // Each application gets a package folder in the temporary folder; for example, sub key "a"
        // gives <dir>\a with an AppSetup.ini whose Name is "a.name".
        const std::string package = dir_ / app.subKey;
        CreateDirectoryA(package.c_str(), nullptr);
        enginetest::WriteAppSetupIni(package + "\\AppSetup.ini", "Name=" + name + "\r\nDisplayName=" +
                                                                     app.displayName + "\r\nVersion=" +
                                                                     app.version + "\r\nSize=" + app.size + "\r\n");
        // The sub key points at the package and at its uninstaller path; no uninstaller file is
        // made here.
        enginetest::SetSuiteValue(app.subKey, "AppSetup", package);
        enginetest::SetSuiteValue(app.subKey, "Uninstall", package + "\\Uninstall.exe");
        // Tarsel's name equals its sub key, so it never gets an installed copy. For the others,
        // the installed copy's folder holds only its version and is registered under the Name, for
        // example "a.name".
        if (!app.installedVersion.empty() && name != app.subKey) {
            const std::string installed = dir_ / (app.subKey + ".installed");
            CreateDirectoryA(installed.c_str(), nullptr);
            enginetest::WriteAppSetupIni(installed + "\\AppSetup.ini", "Version=" + app.installedVersion + "\r\n");
            enginetest::SetSuiteValue(name, "AppSetup", installed);
        }
    }
}

// seams_ is declared before form_, so the seams already record while the form is built and still
// record while it is deleted.
MainWindow::MainWindow() {
    form_ = new TMainForm(nullptr);
    // The global is set before AfterConstruction, so code run from OnCreate that reads MainForm
    // finds this form.
    MainForm = form_;
    form_->AfterConstruction();
}

MainWindow::~MainWindow() {
    delete form_;
    // The global is cleared only if it still names this form; a form put there in the meantime is
    // left alone.
    if (MainForm == form_) MainForm = nullptr;
}

}  // namespace windowtest
