// The catalogue: the suite key, the applications under it, the core
// application, the install root and the package setup program.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>
#include <shlobj.h>

#include <cstdlib>
#include <memory>
#include <set>

#include "ManagerTestSupport.h"
#include "setup/engine/SetupManager.h"

namespace {

using enginetest::CreateSuiteKey;
using enginetest::RegisterApp;
using enginetest::SetSuiteValue;

// Collects the listed names into a set, so tests compare which applications are listed without
// depending on enumeration order; the count is unsigned while GetAppInfo takes an int, hence the
// cast.
std::set<std::wstring> ListedNames(const CSetupManager& manager) {
    std::set<std::wstring> names;
    for (unsigned i = 0; i < manager.GetAppCount(); ++i) names.insert(manager.GetAppInfo(static_cast<int>(i)).Name);
    return names;
}

class SetupManagerTest : public ::testing::Test {
protected:
    enginetest::SuiteKeyGuard suite_;
    testsupport::TempDir apps_;
};

// With a suite key that has no sub keys, nothing is listed and the core application's info carries
// an empty name.
TEST_F(SetupManagerTest, EmptySuiteKeyGivesAnEmptyCatalogue) {
    CreateSuiteKey();
    CSetupManager manager;
    EXPECT_EQ(0u, manager.GetAppCount());
    EXPECT_STREQ(L"", manager.GetTarselInfo().Name);
}

// The constructor itself creates the suite key when it is absent, and a key created that way lists
// no applications.
TEST_F(SetupManagerTest, ConstructionCreatesAMissingSuiteKey) {
    ASSERT_FALSE(enginetest::SuiteKeyExists());
    CSetupManager manager;
    EXPECT_TRUE(enginetest::SuiteKeyExists());
    EXPECT_EQ(0u, manager.GetAppCount());
}

// Gamma has no Version line and is still listed, so a version is not needed for an entry to count
// as complete.
TEST_F(SetupManagerTest, ListsEveryCompleteSubKeyInEnumerationOrder) {
    RegisterApp(apps_, "Alpha", "Name=Alpha\r\nVersion=1\r\n");
    // Folder given with a trailing backslash: the same file is read.
    RegisterApp(apps_, "Beta", "Name=Beta\r\nVersion=2\r\n", apps_ / "Beta\\");
    RegisterApp(apps_, "Gamma", "Name=Gamma\r\n");
    CSetupManager manager;
    ASSERT_EQ(3u, manager.GetAppCount());
    // Wine enumerates sorted; Windows does too for keys.
    EXPECT_STREQ(L"Alpha", manager.GetAppInfo(0).Name);
    EXPECT_STREQ(L"Beta", manager.GetAppInfo(1).Name);
    EXPECT_STREQ(L"2", manager.GetAppInfo(1).Version);
    EXPECT_STREQ(L"Gamma", manager.GetAppInfo(2).Name);
}

// Each skipped key lacks one thing: an empty Uninstall value, an empty AppSetup value, a missing
// AppSetup.ini, or no values at all ("Bare"); only Listed has every part.
TEST_F(SetupManagerTest, IncompleteSubKeysAreSkipped) {
    RegisterApp(apps_, "Listed", "Name=Listed\r\n");
    RegisterApp(apps_, "NoUninstall", "Name=NoUninstall\r\n");
    SetSuiteValue("NoUninstall", "Uninstall", "");
    RegisterApp(apps_, "NoAppSetup", "Name=NoAppSetup\r\n");
    SetSuiteValue("NoAppSetup", "AppSetup", "");
    RegisterApp(apps_, "NoFile", "Name=NoFile\r\n");
    DeleteFileA((apps_ / "NoFile\\AppSetup.ini").c_str());
    CreateSuiteKey("Bare");
    CSetupManager manager;
    EXPECT_EQ(std::set<std::wstring>{L"Listed"}, ListedNames(manager));
}

// An entry named exactly "Tarsel" goes to GetTarselInfo, not the list; with two such entries the
// one enumerated later, CoreB, replaces CoreA, so the version read is 2.0.
TEST_F(SetupManagerTest, CoreApplicationIsKeptApartAndTheLaterOneWins) {
    RegisterApp(apps_, "CoreA", "Name=Tarsel\r\nVersion=1.0\r\n");
    RegisterApp(apps_, "CoreB", "Name=Tarsel\r\nVersion=2.0\r\n");
    RegisterApp(apps_, "Lower", "Name=tarsel\r\n");
    CSetupManager manager;
    EXPECT_STREQ(L"Tarsel", manager.GetTarselInfo().Name);
    EXPECT_STREQ(L"2.0", manager.GetTarselInfo().Version);
    // Case-sensitive: "tarsel" is an ordinary entry.
    EXPECT_EQ(std::set<std::wstring>{L"tarsel"}, ListedNames(manager));
}

// The default root expected when RootPath gives nothing: the Program Files folder with a backslash
// added if it lacks one, then the suite's own sub folders.
std::string ProgramFilesRoot() {
    char folder[MAX_PATH] = {};
    SHGetSpecialFolderPathA(nullptr, folder, CSIDL_PROGRAM_FILES, FALSE);
    std::string root = folder;
    if (root.back() != '\\') root += '\\';
    return root + "ZENTRA\\Korvane III\\";
}

// A missing or empty RootPath both give the default root and count as not installed; only a
// non-empty value is used as given and marks the suite installed.
TEST_F(SetupManagerTest, RootPathRule) {
    struct Row {
        const char* rootPath;  // nullptr: no value
        std::string expected;
        bool installed;
    } rows[] = {
        {nullptr, ProgramFilesRoot(), false},
        {"", ProgramFilesRoot(), false},
        {"D:\\Suite\\", "D:\\Suite\\", true},
    };
    for (const Row& row : rows) {
        // The tree is deleted before each row so a RootPath written by an earlier row cannot leak
        // into a later one.
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, enginetest::kSuiteKey);
        if (row.rootPath) SetSuiteValue("", "RootPath", row.rootPath);
        CSetupManager manager;
        EXPECT_EQ(row.expected, manager.GetRootPath()) << (row.rootPath ? row.rootPath : "(none)");
        EXPECT_EQ(row.installed, manager.IsSuiteInstalled()) << (row.rootPath ? row.rootPath : "(none)");
    }
}

TEST_F(SetupManagerTest, SetRootPathReplacesIt) {
    CSetupManager manager;
    manager.SetRootPath("E:\\Elsewhere\\");
    EXPECT_EQ("E:\\Elsewhere\\", manager.GetRootPath());
}

// A value of MAX_BUFFER bytes or more reads as missing.
TEST_F(SetupManagerTest, SuiteValueMustFitTheBuffer) {
    // The limit falls between 1022 and 1023 characters: 1022 plus the terminator still fits, 1023
    // plus the terminator does not, and 2000 is far over it.
    CSetupManager manager;
    struct Row {
        size_t length;  // characters; the value also stores its terminator
        bool readable;
    } rows[] = {{0, true}, {1022, true}, {1023, false}, {2000, false}};
    for (const Row& row : rows) {
        const std::string text(row.length, 'p');
        SetSuiteValue("App", "Value", text);
        // Pre-filled with "stale" to show that an unreadable or missing value clears the output
        // instead of leaving it as it was.
        std::string out = "stale";
        manager.ReadSuiteRegValue("App", "Value", out);
        EXPECT_EQ(row.readable ? text : std::string(), out) << row.length;
    }
    std::string out = "stale";
    manager.ReadSuiteRegValue("Missing", "Value", out);
    EXPECT_EQ("", out);
    SetSuiteValue("App", "AppSetup", "C:\\Apps\\App");
    // GetAppSetupPath returns the application's AppSetup value, and an empty string for a sub key
    // that does not exist.
    EXPECT_EQ("C:\\Apps\\App", manager.GetAppSetupPath("App"));
    EXPECT_EQ("", manager.GetAppSetupPath("Missing"));
}

// An empty key returns UNINSTALL_EMPTY_KEY at once; the recorded seams show neither a pause nor
// any debug text.
TEST_F(SetupManagerTest, EmptyKeyIsForwardedAndDoesNothing) {
    testsupport::RecordingSeams seams;
    CSetupManager manager;
    EXPECT_EQ(UNINSTALL_EMPTY_KEY, manager.Execute(L"", false));
    EXPECT_TRUE(seams.sleeps.empty());
    EXPECT_TRUE(seams.debugTexts.empty());
}

// Denies reading the suite key while it lives.
class DeniedSuiteKey {
public:
    // The SDDL denies key read to Everyone and then allows full access; a deny entry placed before
    // the allow entry makes reads fail while the DACL itself stays writable.
    DeniedSuiteKey() { applied_ = SetDacl("D:(D;;KR;;;WD)(A;;KA;;;WD)"); }
    // Restores full access so that the key can be read and deleted again once the test ends.
    ~DeniedSuiteKey() { SetDacl("D:(A;;KA;;;WD)"); }
    bool applied() const { return applied_; }

private:
    // Opens the key with WRITE_DAC alone, which the read denial does not block; the converted
    // descriptor is freed whether or not the key opened, and any failed step returns false.
    static bool SetDacl(const char* sddl) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor, nullptr)) {
            return false;
        }
        HKEY key = nullptr;
        bool set = false;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, enginetest::kSuiteKey, 0, WRITE_DAC, &key) == ERROR_SUCCESS) {
            set = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor) == ERROR_SUCCESS;
            RegCloseKey(key);
        }
        LocalFree(descriptor);
        return set;
    }
    bool applied_ = false;
};

// When the key still opens for reading, the registry ignores key security and the test is skipped;
// otherwise the constructor shows one OK box and ends the process, which the seams turn into a
// ProcessEnded exception with exit code 0.
TEST_F(SetupManagerTest, UnreadableSuiteKeyShowsTheBoxAndEndsTheProgram) {
    CreateSuiteKey();
    DeniedSuiteKey denied;
    ASSERT_TRUE(denied.applied());
    HKEY probe = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, enginetest::kSuiteKey, 0, KEY_READ, &probe) == ERROR_SUCCESS) {
        RegCloseKey(probe);
        GTEST_SKIP() << "this registry does not enforce key security";
    }
    testsupport::RecordingSeams seams;
    try {
        CSetupManager manager;
        FAIL() << "the construction went on";
    } catch (const testsupport::ProcessEnded& ended) {
        EXPECT_EQ(0u, ended.exitCode);
    }
    ASSERT_EQ(1u, seams.boxes.size());
    EXPECT_EQ("Korvane III is not installed yet...", seams.boxes[0].text);
    EXPECT_EQ("Uninstall Failed", seams.boxes[0].caption);
    EXPECT_EQ(static_cast<UINT>(MB_OK), seams.boxes[0].type);
}

// ---- package setup program ---------------------------------------------

void MakeFolders(const std::string& base, std::initializer_list<const char*> names) {
    // Creation errors are ignored, so folders that already exist are simply reused.
    CreateDirectoryA(base.c_str(), nullptr);
    for (const char* name : names) CreateDirectoryA((base + name).c_str(), nullptr);
}

// The match is case-sensitive ("app" fails), resource folders are passed over, the first match in
// enumeration order wins (APP_A over APP_B), and the program folder's own name plays no part; a
// match yields that sub folder plus ZentraSetup.exe.
TEST(PackageSetupExe, FirstNonResourceFolderWhoseNameHoldsApp) {
    testsupport::TempDir dir;
    struct Row {
        const char* folder;  // under the temporary folder, with a trailing backslash
        std::initializer_list<const char*> subFolders;
        const char* expected;  // sub folder found, or "" for none
    } rows[] = {
        {"plain\\", {"DrvResource", "ImageResource", "MyAPP1"}, "MyAPP1"},
        {"lower\\", {"app", "DrvResource"}, ""},
        {"none\\", {}, ""},
        // The program's own folder holding "APP" no longer makes any folder match.
        {"MyAPPROOT\\", {"Alpha", "MyAPP1"}, "MyAPP1"},
        {"OnlyAPPRoot\\", {"Alpha", "Beta"}, ""},
        {"two\\", {"APP_A", "APP_B"}, "APP_A"},
    };
    for (const Row& row : rows) {
        const std::string folder = dir / row.folder;
        MakeFolders(folder, row.subFolders);
        const std::wstring expected =
            *row.expected ? testsupport::Widen(folder + row.expected + "\\ZentraSetup.exe") : std::wstring();
        EXPECT_EQ(expected, CSetupManager::FindPackageSetupExeIn(folder)) << row.folder;
    }
}

// A file whose name holds APP and a file named APP inside a resource folder both fail, because
// only sub folders outside the resource folders are candidates.
TEST(PackageSetupExe, FilesAndResourceFoldersNeverMatch) {
    testsupport::TempDir dir;
    testsupport::WriteFileBytes(dir / "MyAPP.txt", "x");
    MakeFolders(dir.path(), {"DrvResource", "ImageResource"});
    testsupport::WriteFileBytes(dir / "DrvResource\\APP", "x");
    EXPECT_EQ(L"", CSetupManager::FindPackageSetupExeIn(dir.path()));
}

// ---- what the running program sees -------------------------------------

// Run only inside a copy of this program started by the tests below: writes
// the uninstall flag and the package setup path as this program sees them.
TEST(SetupManagerProbe, DISABLED_WritesWhatTheProgramSees) {
    // The output file's path arrives through the environment, which the child inherits from
    // RunProbe.
    const char* out = std::getenv("KORVANE_ENGINE_PROBE_OUT");
    ASSERT_NE(nullptr, out);
    CSetupManager manager;
    testsupport::WriteFileBytes(out, std::string("uninstall=") + (manager.IsUninstallRequested() ? "1" : "0") +
                                         "\npackage=" + testsupport::Narrow(manager.FindPackageSetupExe()));
}

// Both fields keep their "uninstall=" and "package=" prefixes exactly as the probe wrote them.
struct ProbeResult {
    std::string uninstall;
    std::string package;
};

// The old output file is deleted first so a probe that wrote nothing cannot pass on stale text;
// without a newline both fields stay empty and the callers' comparisons fail.
ProbeResult RunProbe(const std::string& program, const std::string& arguments, const testsupport::TempDir& dir) {
    const std::string out = dir / "probe-out.txt";
    DeleteFileA(out.c_str());
    SetEnvironmentVariableA("KORVANE_ENGINE_PROBE_OUT", out.c_str());
    // The gtest filter restricts the copy to the probe test, and the row's arguments follow the
    // gtest flags on the same command line.
    const int code = testsupport::RunAndWait("\"" + program +
                                             "\" --gtest_filter=SetupManagerProbe.* --gtest_also_run_disabled_tests " +
                                             arguments);
    SetEnvironmentVariableA("KORVANE_ENGINE_PROBE_OUT", nullptr);
    EXPECT_EQ(0, code) << arguments;
    const std::string text = testsupport::ReadFileBytes(out);
    ProbeResult result;
    const size_t newline = text.find('\n');
    if (newline != std::string::npos) {
        result.uninstall = text.substr(0, newline);
        result.package = text.substr(newline + 1);
    }
    return result;
}

// The full path of the running test executable, used to start copies of it.
std::string OwnProgramPath() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

// "-u" in either case counts wherever it stands ("-x -U"), yet "-uu" does not, so a whole argument
// must match; the gtest flags on the same command line never set the flag.
TEST_F(SetupManagerTest, UninstallFlagFollowsTheProgramArguments) {
    testsupport::TempDir dir;
    struct Row {
        const char* arguments;
        const char* flag;
    } rows[] = {
        {"-u", "uninstall=1"}, {"-U", "uninstall=1"}, {"-x -U", "uninstall=1"},
        {"", "uninstall=0"},   {"-s", "uninstall=0"}, {"-uu", "uninstall=0"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.flag, RunProbe(OwnProgramPath(), row.arguments, dir).uninstall) << row.arguments;
    }
}

// The copy runs as Setup.exe inside MyAPPROOT, so the search uses the running program's own
// folder: DrvResource is skipped, Alpha does not match, and MyAPP1 is chosen.
TEST_F(SetupManagerTest, PackageSetupIsSearchedBesideTheRunningProgram) {
    testsupport::TempDir dir;
    const std::string folder = dir / "MyAPPROOT\\";
    MakeFolders(folder, {"Alpha", "DrvResource", "MyAPP1"});
    const std::string program = folder + "Setup.exe";
    ASSERT_TRUE(testsupport::CopyFileTo(OwnProgramPath(), program));
    EXPECT_EQ("package=" + folder + "MyAPP1\\ZentraSetup.exe", RunProbe(program, "", dir).package);
}

}  // namespace
