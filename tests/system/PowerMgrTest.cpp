/*
 * Tests the power-management helpers: switching named privileges in this process's token, the NT
 * check, and the restart request. Each privilege test saves the token's state with
 * PrivilegeRestorer, sets a known starting state directly, and compares the results through the
 * powerprobe helpers. The restart goes through the platform seam, which the test replaces with
 * RecordShutdown to fill the global shutdownRecord. Cases that need a token without the privilege,
 * or a system reported as outside NT, run the separate powerprobe program, which writes one result
 * line that RunProbe reads back.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "platform/Seams.h"
#include "support/TestSupport.h"
#include "system/PowerMgr.h"
#include "tests/doubles/powerprobe/TokenState.h"

namespace {

using powerprobe::PrivilegeState;
using powerprobe::StateOfPrivilege;

const char kShutdown[] = "SeShutdownPrivilege";
const char kDebug[] = "SeDebugPrivilege";

// Puts a privilege back as it was (held ones only).
class PrivilegeRestorer {
public:
    // The state is read at construction. A privilege the token lacks cannot be added back, so it
    // is left alone.
    explicit PrivilegeRestorer(const char* name) : name_(name), saved_(StateOfPrivilege(name)) {}
    ~PrivilegeRestorer() {
        if (saved_ == PrivilegeState::Missing) return;
        powerprobe::SetPrivilegeDirectly(
            name_, saved_ == PrivilegeState::Enabled ? SE_PRIVILEGE_ENABLED : 0);
    }
    PrivilegeRestorer(const PrivilegeRestorer&) = delete;
    PrivilegeRestorer& operator=(const PrivilegeRestorer&) = delete;

private:
    const char* name_;
    PrivilegeState saved_;
};

std::string ComputerName() {
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof(name);
    GetComputerNameA(name, &size);
    return name;
}

// ---- privileges ----

TEST(PowerMgr, EnableAndDisableSwitchTheNamedPrivilegeInTheProcessToken) {
    // Both restorers are made before any change, so the token ends the test as it started.
    PrivilegeRestorer restoreShutdown(kShutdown);
    PrivilegeRestorer restoreDebug(kDebug);
    // Both privileges start off; these asserts also require that the token holds both.
    ASSERT_TRUE(powerprobe::SetPrivilegeDirectly(kShutdown, 0));
    ASSERT_TRUE(powerprobe::SetPrivilegeDirectly(kDebug, 0));
    const std::string local = ComputerName();

    struct Step {
        const char* call;
        std::function<bool()> action;
        PrivilegeState shutdownAfter;
        PrivilegeState debugAfter;
    };
    const PrivilegeState on = PrivilegeState::Enabled, off = PrivilegeState::Disabled;
    // Each step's expected pair shows that switching one privilege leaves the other untouched.
    const Step steps[] = {
        {"EnableShutdownPrivilege", [] { return EnableShutdownPrivilege(); }, on, off},
        {"DisableShutdownPrivilege", [] { return DisableShutdownPrivilege(); }, off, off},
        {"EnablePrivilege shutdown", [] { return EnablePrivilege(kShutdown, nullptr); }, on, off},
        {"DisablePrivilege shutdown", [] { return DisablePrivilege(kShutdown, nullptr); }, off,
         off},
        {"EnablePrivilege debug", [] { return EnablePrivilege(kDebug, nullptr); }, off, on},
        {"DisablePrivilege debug", [] { return DisablePrivilege(kDebug, nullptr); }, off, off},
        // The local computer named explicitly is the same token.
        {"EnablePrivilege on the named local computer",
         [&] { return EnablePrivilege(kShutdown, local.c_str()); }, on, off},
        {"DisablePrivilege on the named local computer",
         [&] { return DisablePrivilege(kShutdown, local.c_str()); }, off, off},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.call);
        EXPECT_TRUE(step.action());
        EXPECT_EQ(step.shutdownAfter, StateOfPrivilege(kShutdown));
        EXPECT_EQ(step.debugAfter, StateOfPrivilege(kDebug));
    }
}

TEST(PowerMgr, UnheldUnknownOrUnreachablePrivilegeIsAFailure) {
    PrivilegeRestorer restoreShutdown(kShutdown);
    ASSERT_TRUE(powerprobe::SetPrivilegeDirectly(kShutdown, 0));
    // An elevated token does not hold this one either (Wine: error 1300).
    ASSERT_EQ(PrivilegeState::Missing, StateOfPrivilege("SeCreateTokenPrivilege"));

    struct Case {
        const char* privilege;
        const char* system;
    };
    const Case cases[] = {
        {"SeCreateTokenPrivilege", nullptr},       // not held by the token
        {"SeNoSuchPrivilege", nullptr},            // unknown name
        {kShutdown, "\\\\NoSuchMachine.invalid"},  // look-up on a computer that is not there
    };
    // Each failing call must leave the token as it was: shutdown still off and create-token still
    // missing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.privilege);
        EXPECT_FALSE(EnablePrivilege(c.privilege, c.system));
        EXPECT_FALSE(DisablePrivilege(c.privilege, c.system));
        EXPECT_EQ(PrivilegeState::Disabled, StateOfPrivilege(kShutdown));
        EXPECT_EQ(PrivilegeState::Missing, StateOfPrivilege("SeCreateTokenPrivilege"));
    }
}

TEST(PowerMgr, ThisSystemIsOfTheNtFamily) { EXPECT_TRUE(IsWinNT()); }

// ---- restart ----

struct ShutdownRecord {
    // The fields start at 99 or false, so a record that was never written differs from the values
    // RebootSystem is expected to pass.
    int requests = 0;
    bool machineNull = false;
    bool messageNull = false;
    DWORD timeout = 99;
    BOOL forceAppsClosed = 99;
    BOOL rebootAfterShutdown = 99;
    PrivilegeState privilegeDuring = PrivilegeState::Missing;
    // The value returned to RebootSystem as the result of the shutdown call.
    BOOL answer = TRUE;
};
ShutdownRecord shutdownRecord;

// Matches the seam's shutdown signature. It records the privilege state at the moment of the call,
// which shows that RebootSystem switched the privilege on before asking.
BOOL RecordShutdown(char* machine, char* message, DWORD timeout, BOOL force, BOOL reboot) {
    ++shutdownRecord.requests;
    shutdownRecord.machineNull = machine == nullptr;
    shutdownRecord.messageNull = message == nullptr;
    shutdownRecord.timeout = timeout;
    shutdownRecord.forceAppsClosed = force;
    shutdownRecord.rebootAfterShutdown = reboot;
    shutdownRecord.privilegeDuring = StateOfPrivilege(kShutdown);
    return shutdownRecord.answer;
}

TEST(RebootSystem, AsksOnceForALocalRestartWithThePrivilegeOnThenSwitchesItOff) {
    PrivilegeRestorer restoreShutdown(kShutdown);
    struct Case {
        PrivilegeState before;
        BOOL answer;
        bool expected;
    };
    const Case cases[] = {
        {PrivilegeState::Disabled, TRUE, true},
        {PrivilegeState::Enabled, TRUE, true},
        {PrivilegeState::Disabled, FALSE, false},  // e.g. a shutdown already in progress
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(powerprobe::StateName(c.before)) +
                     (c.answer ? " accepted" : " refused"));
        ASSERT_TRUE(powerprobe::SetPrivilegeDirectly(
            kShutdown, c.before == PrivilegeState::Enabled ? SE_PRIVILEGE_ENABLED : 0));
        // The seams are put back at the end of each loop pass, since the restorer lives inside it.
        platform::ScopedSeams restoreSeams;
        platform::seams().initiateSystemShutdownA = RecordShutdown;
        // The record is reset for each case so that the request count starts at 0.
        shutdownRecord = ShutdownRecord{};
        shutdownRecord.answer = c.answer;

        EXPECT_EQ(c.expected, RebootSystem());

        EXPECT_EQ(1, shutdownRecord.requests);
        EXPECT_TRUE(shutdownRecord.machineNull);
        EXPECT_TRUE(shutdownRecord.messageNull);
        EXPECT_EQ(0u, shutdownRecord.timeout);
        EXPECT_EQ(FALSE, shutdownRecord.forceAppsClosed);
        EXPECT_EQ(TRUE, shutdownRecord.rebootAfterShutdown);
        EXPECT_EQ(PrivilegeState::Enabled, shutdownRecord.privilegeDuring);
        // Even when the privilege was on beforehand, RebootSystem leaves it off, whatever the
        // answer.
        EXPECT_EQ(PrivilegeState::Disabled, StateOfPrivilege(kShutdown));
    }
}

// ---- in a process of its own: a token without the privilege, a system outside NT ----

// Makes Wine report Windows 98 to the probe program while it lives.
class ReportedVersionOverride {
public:
    // The version string is written with its terminating zero. If the key cannot be made, nothing
    // is written; the probe may then report NT, and the test skips.
    explicit ReportedVersionOverride(const char* version) {
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            nullptr) == ERROR_SUCCESS) {
            RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                           static_cast<DWORD>(std::strlen(version) + 1));
            RegCloseKey(key);
        }
    }
    // Deleting the key removes the override for later runs.
    ~ReportedVersionOverride() { RegDeleteKeyA(HKEY_CURRENT_USER, kKey); }
    ReportedVersionOverride(const ReportedVersionOverride&) = delete;
    ReportedVersionOverride& operator=(const ReportedVersionOverride&) = delete;

private:
    static constexpr const char* kKey = "Software\\Wine\\AppDefaults\\powerprobe.exe";
};

// Runs the probe with the result-file path as its first argument and waits up to 30000 ms. A
// nonzero exit fails the test, but the file is still read, with trailing CR and LF stripped.
std::string RunProbe(const std::string& arguments) {
    testsupport::TempDir dir;
    const std::string result = dir / "result.txt";
    const int exitCode = testsupport::RunAndWait(
        "\"" + testsupport::DoublesFolder() + "powerprobe.exe\" \"" + result + "\" " + arguments,
        "", 30000);
    EXPECT_EQ(0, exitCode) << arguments;
    std::string line = testsupport::ReadFileBytes(result);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

struct ProbeCase {
    const char* name;
    bool notNt;
    const char* arguments;
    const char* expected;
};

void PrintTo(const ProbeCase& c, std::ostream* out) { *out << c.name; }

class PowerProbe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(PowerProbe, ReportsWhatThePowerFunctionsDid) {
    const ProbeCase& c = GetParam();
    // The override exists only inside this block, around the probe run.
    if (c.notNt) {
        ReportedVersionOverride win98("win98");
        const std::string line = RunProbe(c.arguments);
        // rfind at position 0 tests for a leading "nt=1", which means the override had no effect
        // and the expectation cannot be checked.
        if (line.rfind("nt=1", 0) == 0) GTEST_SKIP() << "this system reports NT to every program";
        EXPECT_EQ(c.expected, line);
    } else {
        EXPECT_EQ(c.expected, RunProbe(c.arguments));
    }
}

// The result fields are nt, result, requests, args, during and state. The five args match the
// values RebootSystem's own test checks, and "-" marks that no request was made. The options set
// up the token before the call; every row using --remove ends with state=missing.
INSTANTIATE_TEST_SUITE_P(
    Tokens, PowerProbe,
    ::testing::Values(
        ProbeCase{"NtRestart", false, "reboot",
                  "nt=1 result=1 requests=1 args=null,null,0,0,1 during=enabled state=disabled"},
        // Without the privilege nothing is asked for, and switching it off is a no-op.
        ProbeCase{"NtTokenWithoutThePrivilege", false, "reboot --remove",
                  "nt=1 result=0 requests=0 args=- during=- state=missing"},
        ProbeCase{"NtEnableWithoutThePrivilege", false, "enable --remove",
                  "nt=1 result=0 requests=0 args=- during=- state=missing"},
        ProbeCase{"NtDisable", false, "disable --enable-first",
                  "nt=1 result=1 requests=0 args=- during=- state=disabled"},
        // Outside NT the privilege steps do nothing and succeed.
        ProbeCase{"NotNtRestartNeedsNoPrivilege", true, "reboot --remove",
                  "nt=0 result=1 requests=1 args=null,null,0,0,1 during=missing state=missing"},
        ProbeCase{"NotNtRefusedRestart", true, "reboot --remove --refuse",
                  "nt=0 result=0 requests=1 args=null,null,0,0,1 during=missing state=missing"},
        ProbeCase{"NotNtEnableLeavesTheTokenAlone", true, "enable",
                  "nt=0 result=1 requests=0 args=- during=- state=disabled"},
        ProbeCase{"NotNtDisableLeavesTheTokenAlone", true, "disable --enable-first",
                  "nt=0 result=1 requests=0 args=- during=- state=enabled"}),
    [](const ::testing::TestParamInfo<ProbeCase>& row) { return std::string(row.param.name); });

}  // namespace
