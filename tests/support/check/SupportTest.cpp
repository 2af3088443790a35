#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/Handles.h"
#include "support/TestSupport.h"

namespace {

using platform::KernelHandle;
using platform::RegKey;

// ---- RunAndWait -------------------------------------------------------------

// Wine starts a host program without a Windows process. It hands back no
// process handle, and in place of the thread handle whatever its stack held:
// often a handle value this program used before, now another object's.
// Closing it closed, for instance, the job of the test main, which ended the
// test program (and crashed Wine's server). Here the value is made likely to
// be one of this program's live events: a Windows program's thread handle
// is closed and its slot taken by an event.
TEST(RunAndWait, HostProgramClosesNoneOfThisProgramsHandles) {
    if (GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name") == nullptr) {
        GTEST_SKIP() << "host programs run only under Wine";
    }
    testsupport::TempDir dir;
    const std::string program = dir / "Quick.exe";
    ASSERT_TRUE(testsupport::CopyFileTo(testsupport::DoublesFolder() + "SetupEngine.exe", program));
    ASSERT_EQ(0, testsupport::RunAndWait("\"" + program + "\" 0", "", 20000));
    std::vector<KernelHandle> events;
    for (int i = 0; i < 8; ++i) events.emplace_back(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    EXPECT_EQ(-1, testsupport::RunAndWait("Z:\\bin\\true", "", 10000));
    for (const KernelHandle& event : events) {
        EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(event.get(), 0))
            << "handle " << event.get() << " was closed";
    }
}

// A program that runs past the time-out is ended, not left running.
TEST(RunAndWait, ProgramPastTheTimeOutIsEnded) {
    testsupport::TempDir dir;
    const std::string program = dir / "Lingering.exe";
    ASSERT_TRUE(testsupport::CopyFileTo(testsupport::DoublesFolder() + "SetupEngine.exe", program));
    // The double writes its id next to itself once it is up, then stays 60 s.
    EXPECT_EQ(-1, testsupport::RunAndWait("\"" + program + "\" 60000", "", 2000));
    const std::string id = testsupport::ReadFileBytes(program + ".pid");
    ASSERT_FALSE(id.empty()) << "the double never came up";
    KernelHandle process(OpenProcess(SYNCHRONIZE, FALSE, std::stoul(id)));
    if (process) {
        EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(process.get(), 10000)) << "still running";
    }
    EXPECT_EQ(0, testsupport::RunAndWait("\"" + program + "\" 0", "", 20000));
}

// ---- ScopedPendingRenames -----------------------------------------------------

const char kSessionManager[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const char kValue[] = "PendingFileRenameOperations";

struct RawValue {
    bool present = false;
    DWORD type = 0;
    std::vector<BYTE> bytes;
    bool operator==(const RawValue& other) const {
        return present == other.present && type == other.type && bytes == other.bytes;
    }
};

RawValue ReadValue() {
    RawValue value;
    RegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, key.receive()) != ERROR_SUCCESS) {
        return value;
    }
    DWORD size = 0;
    if (RegQueryValueExA(key.get(), kValue, nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS) return value;
    value.bytes.resize(size);
    value.present = RegQueryValueExA(key.get(), kValue, nullptr, &value.type,
                                     value.bytes.empty() ? nullptr : value.bytes.data(), &size) == ERROR_SUCCESS;
    value.bytes.resize(size);
    return value;
}

void WriteValue(const RawValue& value) {
    RegKey key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, key.receive()));
    if (!value.present) {
        RegDeleteValueA(key.get(), kValue);
        return;
    }
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key.get(), kValue, 0, value.type,
                                            value.bytes.empty() ? nullptr : value.bytes.data(),
                                            static_cast<DWORD>(value.bytes.size())));
}

RawValue MultiString(DWORD type, const std::wstring& text) {
    RawValue value;
    value.present = true;
    value.type = type;
    const BYTE* begin = reinterpret_cast<const BYTE*>(text.data());
    value.bytes.assign(begin, begin + text.size() * sizeof(wchar_t));
    return value;
}

// Whatever the test did to the list, and whatever the list was: afterwards
// it is byte for byte what it was, type included, or absent again.
TEST(ScopedPendingRenames, PutsTheListBackExactly) {
    testsupport::ScopedPendingRenames outer;
    ASSERT_TRUE(outer.saved());
    testsupport::TempDir dir;
    const std::string file = dir / "scheduled.txt";
    ASSERT_TRUE(testsupport::WriteFileBytes(file, "x"));
    const RawValue none;
    // An earlier run's pair, and one of another type without the final
    // terminator: restored as they were, not as the list should look.
    const std::wstring pair(L"\\??\\C:\\earlier.txt\0\0\0", 21);
    const RawValue earlier = MultiString(REG_MULTI_SZ, pair);
    const RawValue odd = MultiString(REG_BINARY, std::wstring(L"\\??\\C:\\odd\0", 11));
    const struct {
        const char* what;
        const RawValue* before;
        bool schedule;  // else: the test removes the list
    } cases[] = {
        {"none, one scheduled", &none, true},
        {"a pair, one more scheduled", &earlier, true},
        {"a pair, removed", &earlier, false},
        {"another type, removed", &odd, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteValue(*c.before);
        ASSERT_TRUE(ReadValue() == *c.before);
        {
            testsupport::ScopedPendingRenames kept;
            EXPECT_TRUE(kept.saved());
            if (c.schedule) {
                ASSERT_TRUE(MoveFileExA(file.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
            } else {
                WriteValue(none);
            }
            ASSERT_FALSE(ReadValue() == *c.before) << "the test changed nothing";
        }
        EXPECT_TRUE(ReadValue() == *c.before);
    }
}

}  // namespace
