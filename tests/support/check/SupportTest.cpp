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

// ---- the restart's list ------------------------------------------------------

using testsupport::RestartList;

bool Same(const RestartList& a, const RestartList& b) {
    return a.status == b.status && a.type == b.type && a.bytes == b.bytes;
}

void WriteValue(const RestartList& value) {
    RegKey key;
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyExW(HKEY_LOCAL_MACHINE, testsupport::kRestartListKey, 0, KEY_SET_VALUE, key.receive()));
    if (!value.present()) {
        RegDeleteValueW(key.get(), testsupport::kRestartListValue);
        return;
    }
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key.get(), testsupport::kRestartListValue, 0, value.type,
                                            value.bytes.empty() ? nullptr : value.bytes.data(),
                                            static_cast<DWORD>(value.bytes.size())));
}

// A literal with the NULs it holds, without its own terminator.
template <size_t N>
std::wstring Text(const wchar_t (&text)[N]) {
    return std::wstring(text, N - 1);
}

RestartList MultiString(DWORD type, const std::wstring& text) {
    RestartList value;
    value.status = ERROR_SUCCESS;
    value.type = type;
    const BYTE* begin = reinterpret_cast<const BYTE*>(text.data());
    value.bytes.assign(begin, begin + text.size() * sizeof(wchar_t));
    return value;
}

// The value comes back byte for byte with its type, whatever it holds: the
// harness compares these bytes before and after a run.
TEST(RestartList, ReadsTheValueAsStored) {
    testsupport::ScopedPendingRenames kept;
    ASSERT_TRUE(kept.saved());
    std::wstring many;
    for (int i = 0; i < 400; ++i) {
        many += L"\\??\\C:\\some folder\\file " + std::to_wstring(i) + L".txt" + std::wstring(2, L'\0');
    }
    many += L'\0';
    const struct {
        const char* what;
        RestartList stored;
    } cases[] = {
        {"none", RestartList{}},
        {"a deletion", MultiString(REG_MULTI_SZ, Text(L"\\??\\C:\\a.txt\0\0\0"))},
        {"empty", MultiString(REG_MULTI_SZ, L"")},
        {"another type, no terminator", MultiString(REG_BINARY, Text(L"\\??\\C:\\odd"))},
        {"odd number of bytes", [] {
             RestartList odd = MultiString(REG_MULTI_SZ, Text(L"\\??\\C:\\a\0\0\0"));
             odd.bytes.push_back(0x41);
             return odd;
         }()},
        {"400 deletions", MultiString(REG_MULTI_SZ, many)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteValue(c.stored);
        const RestartList read = testsupport::ReadRestartList();
        EXPECT_EQ(c.stored.status, read.status);
        EXPECT_EQ(c.stored.type, read.type);
        EXPECT_EQ(c.stored.bytes.size(), read.bytes.size());
        EXPECT_TRUE(c.stored.bytes == read.bytes);
        EXPECT_TRUE(read.readable());
    }
}

// What the system itself schedules shows in the list, as its pairs: the
// names of the key and value are the ones MoveFileEx writes.
TEST(RestartList, ShowsWhatTheSystemSchedules) {
    testsupport::ScopedPendingRenames kept;
    ASSERT_TRUE(kept.saved());
    WriteValue(RestartList{});
    testsupport::TempDir dir;
    const std::string gone = dir / "gone.txt";
    const std::string from = dir / "from.txt";
    const std::string to = dir / "to.txt";
    ASSERT_TRUE(testsupport::WriteFileBytes(gone, "x"));
    ASSERT_TRUE(testsupport::WriteFileBytes(from, "x"));
    ASSERT_TRUE(MoveFileExA(gone.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    ASSERT_TRUE(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT));

    const RestartList list = testsupport::ReadRestartList();
    ASSERT_TRUE(list.present());
    EXPECT_EQ(static_cast<DWORD>(REG_MULTI_SZ), list.type);
    const std::wstring nt = L"\\??\\";
    EXPECT_EQ((std::vector<std::wstring>{nt + testsupport::Widen(gone), L"", nt + testsupport::Widen(from),
                                         nt + testsupport::Widen(to)}),
              list.strings());
}

// The strings are source and target by turns up to the list's end (an empty
// source) or the end of the bytes; nothing is made up or dropped at either
// end.
TEST(RestartList, StringsAreThePairsUpToTheListsEnd) {
    const struct {
        const char* what;
        std::wstring text;
        std::vector<std::wstring> strings;
    } cases[] = {
        {"no bytes", L"", {}},
        {"only the end", Text(L"\0"), {}},
        {"a deletion and a rename", Text(L"\\??\\C:\\a\0\0\\??\\C:\\b\0\\??\\C:\\c\0\0"),
         {L"\\??\\C:\\a", L"", L"\\??\\C:\\b", L"\\??\\C:\\c"}},
        {"a deletion without the list's end", Text(L"\\??\\C:\\a\0\0"), {L"\\??\\C:\\a", L""}},
        {"a source without its target", Text(L"\\??\\C:\\a\0"), {L"\\??\\C:\\a"}},
        {"a last string the bytes cut", Text(L"\\??\\C:\\a\0\0\\??\\C:\\cu"),
         {L"\\??\\C:\\a", L"", L"\\??\\C:\\cu"}},
        {"bytes after the list's end", Text(L"\\??\\C:\\a\0\0\0\\??\\C:\\x\0\0\0"),
         {L"\\??\\C:\\a", L""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.strings, MultiString(REG_MULTI_SZ, c.text).strings());
    }
}

// Whatever the test did to the list, and whatever the list was: afterwards
// it is byte for byte what it was, type included, or absent again.
TEST(ScopedPendingRenames, PutsTheListBackExactly) {
    testsupport::ScopedPendingRenames outer;
    ASSERT_TRUE(outer.saved());
    testsupport::TempDir dir;
    const std::string file = dir / "scheduled.txt";
    ASSERT_TRUE(testsupport::WriteFileBytes(file, "x"));
    const RestartList none;
    // An earlier run's pair, and one of another type without the final
    // terminator: restored as they were, not as the list should look.
    const std::wstring pair(L"\\??\\C:\\earlier.txt\0\0\0", 21);
    const RestartList earlier = MultiString(REG_MULTI_SZ, pair);
    const RestartList odd = MultiString(REG_BINARY, std::wstring(L"\\??\\C:\\odd\0", 11));
    const struct {
        const char* what;
        const RestartList* before;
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
        ASSERT_TRUE(Same(testsupport::ReadRestartList(), *c.before));
        {
            testsupport::ScopedPendingRenames kept;
            EXPECT_TRUE(kept.saved());
            if (c.schedule) {
                ASSERT_TRUE(MoveFileExA(file.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
            } else {
                WriteValue(none);
            }
            ASSERT_FALSE(Same(testsupport::ReadRestartList(), *c.before)) << "the test changed nothing";
        }
        EXPECT_TRUE(Same(testsupport::ReadRestartList(), *c.before));
    }
}

}  // namespace
