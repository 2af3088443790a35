#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <set>
#include <string>

#include "setup/engine/SetupManager.h"
#include "support/TestSupport.h"
#include "tests/doubles/common/DoubleRecord.h"

namespace {

using testsupport::Narrow;

const char kSuiteKey[] = "SOFTWARE\\ZENTRA\\KORVANE_II";

// Where the demo_stage test (stage-check.sh) staged the suite: beside bin\.
std::string StageFolder() {
    char full[MAX_PATH] = {};
    GetFullPathNameA((testsupport::ProgramFolder() + "..\\demo-stage\\").c_str(), MAX_PATH, full, nullptr);
    return full;
}

std::string ReadSuiteText(const std::string& subKey, const char* name) {
    char buffer[1024] = {};
    DWORD size = sizeof(buffer);
    const std::string key = subKey.empty() ? kSuiteKey : std::string(kSuiteKey) + "\\" + subKey;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, key.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS) {
        return "<missing>";
    }
    return buffer;
}

// A wait without limit is capped, so that a double that does not end fails
// the test instead of hanging it.
DWORD CappedWait(HANDLE object, DWORD ms) { return ::WaitForSingleObject(object, ms == INFINITE ? 30000 : 0); }

// The staged registry file is imported again here, under this program's own
// lock, so that no test run between the staging and this one can change it.
class StagedSuiteTest : public ::testing::Test {
protected:
    const std::string stage = StageFolder();
    testsupport::RecordingSeams seams;

    void SetUp() override {
        seams.waitHandler = CappedWait;
        ASSERT_TRUE(testsupport::FileExists(stage + "suite.reg"))
            << "no demo suite at " << stage << ": the demo_stage test (stage-check.sh) stages it first";
        ASSERT_EQ(0, testsupport::RunAndWait("regedit.exe /S \"" + stage + "suite.reg\"", "", 30000));
    }
    void TearDown() override { RegDeleteTreeA(HKEY_LOCAL_MACHINE, kSuiteKey); }
};

// The install window's three cases, as --window-cases seeds them: the
// package registrations of the update and of the new application, and the
// update's installed copy, which has no uninstall value and so is no entry.
TEST_F(StagedSuiteTest, SuiteKeyNamesEveryApplicationFolderAndUninstallProgram) {
    EXPECT_EQ("Korvane3.exe", ReadSuiteText("", "ExeName"));
    EXPECT_EQ("<missing>", ReadSuiteText("", "RootPath"));
    const std::string apps = stage + "Applications\\";
    const struct {
        const char* subKey;
        std::string appSetup;
        std::string uninstall;
    } rows[] = {
        {"Tarsel", apps + "Tarsel", apps + "Tarsel\\Uninstall.exe"},
        {"Skylet", apps + "Skylet", apps + "Skylet\\Uninstall.exe"},
        {"Farlet", apps + "Farlet", apps + "Farlet\\Uninstall.exe"},
        {"Brimwatch", apps + "Brimwatch", "<missing>"},
        {"BrimwatchPackage", apps + "Brimwatch\\Package", apps + "Brimwatch\\Uninstall.exe"},
        {"QuillfanPackage", apps + "Quillfan\\Package", apps + "Quillfan\\Uninstall.exe"},
        {"Quillfan", "<missing>", "<missing>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.subKey);
        EXPECT_EQ(row.appSetup, ReadSuiteText(row.subKey, "AppSetup"));
        EXPECT_EQ(row.uninstall, ReadSuiteText(row.subKey, "Uninstall"));
    }
}

// The real catalogue over the staged suite: four applications, the core
// kept apart, each in the state the window shows (installed at the package
// version, an update, not installed yet), the package setup program found.
TEST_F(StagedSuiteTest, CatalogueSeesTheWindowsThreeCases) {
    CSetupManager manager;
    EXPECT_FALSE(manager.IsSuiteInstalled());
    ASSERT_EQ(4u, manager.GetAppCount());

    struct Expected {
        std::string name;
        double size;
        int downgradeNotify;
        std::string version;
        std::string installedVersion;
    };
    const std::map<std::string, Expected> expected = {
        {"Skylet", {"Skylet", 35.0, 0, "2.1.0", "2.1.0"}},
        {"Farlet", {"Farlet", 12.5, 1, "1.4.2", "1.4.2"}},
        {"Brimwatch Monitor", {"Brimwatch", 48.0, 0, "3.0.1", "3.0.0"}},
        {"Quillfan Fan Control", {"Quillfan", 7.0, 0, "1.10", ""}}};
    std::set<std::string> seen;
    for (unsigned i = 0; i < manager.GetAppCount(); ++i) {
        const _KORVANE_APP_INFOW info = manager.GetAppInfo(static_cast<int>(i));
        const std::string display = Narrow(info.DisplayName);
        SCOPED_TRACE(display);
        ASSERT_EQ(1u, expected.count(display));
        seen.insert(display);
        const Expected& e = expected.at(display);
        EXPECT_EQ(e.name, Narrow(info.Name));
        EXPECT_DOUBLE_EQ(e.size, info.Size);
        EXPECT_EQ(e.downgradeNotify, info.DowngradeNotify);
        EXPECT_EQ(e.version, Narrow(info.Version));
        EXPECT_EQ(e.installedVersion, Narrow(info.InstalledVersion));
    }
    EXPECT_EQ(4u, seen.size());

    const _KORVANE_APP_INFOW core = manager.GetTarselInfo();
    EXPECT_EQ("Tarsel", Narrow(core.Name));
    EXPECT_DOUBLE_EQ(100.0, core.Size);

    const std::string package = stage + "Suite\\ZentraAPP\\ZentraSetup.exe";
    EXPECT_EQ(package, Narrow(CSetupManager::FindPackageSetupExeIn(stage + "Suite\\")));
    EXPECT_TRUE(testsupport::FileExists(package));
}

// A staged application's uninstall double needs no response file: the
// silent uninstall through the catalogue is done at once.
TEST_F(StagedSuiteTest, StagedUninstallCompletesWithoutResponseFile) {
    const std::string folder = stage + "Applications\\Skylet\\";
    DeleteFileA((folder + "uninstall-record.txt").c_str());
    CSetupManager manager;
    EXPECT_EQ(UNINSTALL_DONE, manager.Execute(L"Skylet", false));
    const auto record = doubles::ReadRecordMap(folder + "uninstall-record.txt");
    EXPECT_EQ(1u, record.count("Arguments"));
    DeleteFileA((folder + "uninstall-record.txt").c_str());
}

}  // namespace
