// The cache folder's rights. Wine keeps no access list on folders (it shows
// one made from the Unix mode), so the rights are read where Setup asks for
// them: the seam through which it sets owner and access list.
#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "FinishingSupport.h"
#include "platform/Seams.h"
#include "setup/engine/CacheFolder.h"
#include "setup/engine/Folders.h"
#include "setup/engine/RegUnInstall.h"
#include "support/TestSupport.h"

namespace {

using finishing::CacheFolder;
using finishing::CacheMakerFolder;
using finishing::FolderTree;
using testsupport::DirectoryExists;
using testsupport::FileExists;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

struct Ace {
    BYTE type;
    BYTE flags;
    ACCESS_MASK mask;
    std::string sid;
    bool operator==(const Ace& other) const {
        return type == other.type && flags == other.flags && mask == other.mask && sid == other.sid;
    }
};

std::ostream& operator<<(std::ostream& out, const Ace& ace) {
    return out << "{type " << int(ace.type) << ", flags " << int(ace.flags) << ", mask 0x" << std::hex << ace.mask
               << std::dec << ", " << ace.sid << "}";
}

std::string SidText(PSID sid) {
    if (!sid) return "<none>";
    char* text = nullptr;
    if (!ConvertSidToStringSidA(sid, &text)) return "<bad>";
    const std::string result = text;
    LocalFree(text);
    return result;
}

struct FileId {
    DWORD volume = 0, high = 0, low = 0;
    bool operator==(const FileId& o) const { return volume == o.volume && high == o.high && low == o.low; }
};

bool IdOfHandle(HANDLE handle, FileId& id) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return false;
    id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return true;
}

FileId IdOfPath(const std::string& path) {
    FileId id;
    HANDLE handle = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        IdOfHandle(handle, id);
        CloseHandle(handle);
    }
    return id;
}

// One request to set an object's rights, as the seam saw it.
struct RightsRequest {
    FileId object;
    bool objectKnown = false;
    SE_OBJECT_TYPE type = SE_UNKNOWN_OBJECT_TYPE;
    SECURITY_INFORMATION what = 0;
    std::string owner;
    bool groupGiven = false;
    bool saclGiven = false;
    bool daclGiven = false;
    std::vector<Ace> aces;
    // What the folder held when its rights were asked for: a file the test
    // watches for (see RightsRecorder::watched).
    bool watchedPresent = false;
};

// Replaces the seam; answers every request with `answer`.
class RightsRecorder {
public:
    RightsRecorder() {
        current_ = this;
        platform::seams().setSecurityInfo = Record;
    }
    ~RightsRecorder() { current_ = nullptr; }
    RightsRecorder(const RightsRecorder&) = delete;
    RightsRecorder& operator=(const RightsRecorder&) = delete;

    std::vector<RightsRequest> requests;
    DWORD answer = ERROR_SUCCESS;
    std::string watched;  // a path whose presence each request records

    // The requests made for the folder at path.
    std::vector<RightsRequest> For(const std::string& path) const {
        const FileId id = IdOfPath(path);
        std::vector<RightsRequest> found;
        for (const RightsRequest& request : requests) {
            if (request.objectKnown && request.object == id) found.push_back(request);
        }
        return found;
    }

private:
    static DWORD WINAPI Record(HANDLE object, SE_OBJECT_TYPE type, SECURITY_INFORMATION what, PSID owner, PSID group,
                               PACL dacl, PACL sacl) {
        RightsRequest request;
        request.objectKnown = IdOfHandle(object, request.object);
        request.type = type;
        request.what = what;
        request.owner = SidText(owner);
        request.groupGiven = group != nullptr;
        request.saclGiven = sacl != nullptr;
        request.daclGiven = dacl != nullptr;
        for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
            void* raw = nullptr;
            if (!GetAce(dacl, i, &raw)) continue;
            const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);  // allowed and denied share the layout
            request.aces.push_back({ace->Header.AceType, ace->Header.AceFlags, ace->Mask,
                                    SidText(const_cast<DWORD*>(&ace->SidStart))});
        }
        request.watchedPresent = !current_->watched.empty() && FileExists(current_->watched);
        current_->requests.push_back(request);
        return current_->answer;
    }

    static RightsRecorder* current_;
    platform::ScopedSeams restore_;
};
RightsRecorder* RightsRecorder::current_ = nullptr;

constexpr BYTE kInherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
constexpr ACCESS_MASK kFullControl = FILE_ALL_ACCESS;                          // 0x1F01FF
constexpr ACCESS_MASK kReadAndExecute = FILE_GENERIC_READ | FILE_GENERIC_EXECUTE;  // 0x1200A9
const char kSystem[] = "S-1-5-18";
const char kAdministrators[] = "S-1-5-32-544";
const char kUsers[] = "S-1-5-32-545";

// Every right by which an ordinary user could change a folder's contents or
// its rights.
constexpr ACCESS_MASK kChangingRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                        FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                        GENERIC_ALL | MAXIMUM_ALLOWED;

// The rights asked for: owner Administrators, a protected access list of
// exactly three inherited grants, nothing for anybody else, nothing that
// lets an ordinary user change anything.
void ExpectAdminOnly(const RightsRequest& request) {
    EXPECT_EQ(SE_FILE_OBJECT, request.type);
    EXPECT_EQ(static_cast<SECURITY_INFORMATION>(OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                                PROTECTED_DACL_SECURITY_INFORMATION),
              request.what);
    EXPECT_EQ(kAdministrators, request.owner);
    EXPECT_FALSE(request.groupGiven);
    EXPECT_FALSE(request.saclGiven);
    ASSERT_TRUE(request.daclGiven);
    const std::vector<Ace> expected = {
        {ACCESS_ALLOWED_ACE_TYPE, kInherited, kFullControl, kSystem},
        {ACCESS_ALLOWED_ACE_TYPE, kInherited, kFullControl, kAdministrators},
        {ACCESS_ALLOWED_ACE_TYPE, kInherited, kReadAndExecute, kUsers},
    };
    EXPECT_EQ(expected, request.aces);
    const char* untrusted[] = {kUsers, "S-1-5-11" /* Authenticated Users */, "S-1-1-0" /* Everyone */,
                               "S-1-5-4" /* INTERACTIVE */, "S-1-3-0" /* CREATOR OWNER */};
    for (const Ace& ace : request.aces) {
        for (const char* sid : untrusted) {
            if (ace.sid == sid && ace.type == ACCESS_ALLOWED_ACE_TYPE) {
                EXPECT_EQ(0u, ace.mask & kChangingRights) << ace;
            }
        }
    }
}

class CacheFolderTest : public ::testing::Test {
protected:
    finishing::SuiteMachineState machine;
    testsupport::TempDir temp;
    const std::string source = temp / "Package\\";

    void SetUp() override {
        ASSERT_EQ("", machine.leftovers());
        ASSERT_TRUE(CreateDirectoryA(source.c_str(), nullptr));
        ASSERT_TRUE(WriteFileBytes(source + "Setup.exe", "ours"));
        ASSERT_TRUE(CreateDirectoryA((source + "DrvResource").c_str(), nullptr));
        ASSERT_TRUE(WriteFileBytes(source + "DrvResource\\SupportFunc.dll", "our library"));
    }

    static void MakeFolder(const std::string& path) {
        ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr) || DirectoryExists(path)) << path;
    }
};

// Both folders of the cache's path get the admin-only rights, the maker's
// first, whether they are new or were there already.
TEST_F(CacheFolderTest, EveryFolderOfThePathGetsTheAdminOnlyRights) {
    for (const char* round : {"new", "existing"}) {
        SCOPED_TRACE(round);
        RightsRecorder recorder;
        EXPECT_EQ(CacheFolder(), CRegUnInstall().GetSuiteDataFolder());
        ASSERT_EQ(2u, recorder.requests.size());
        ASSERT_EQ(1u, recorder.For(CacheMakerFolder()).size());
        ASSERT_EQ(1u, recorder.For(CacheFolder()).size());
        EXPECT_TRUE(recorder.requests[0].object == IdOfPath(CacheMakerFolder()));
        for (const RightsRequest& request : recorder.requests) ExpectAdminOnly(request);
    }
}

// The copy into a cache, new or made before by anybody: the rights come
// first, while nothing of the copy is there yet; then nothing that was in
// the cache survives but an empty lock file, made anew.
TEST_F(CacheFolderTest, TheCopyFollowsTheRightsAndLeavesNothingElse) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> planted;  // relative path, content
    };
    const Case cases[] = {
        {"new cache", {}},
        {"cache with a user's files",
         {{"Setup.exe", "theirs"},
          {"DrvResource\\SupportFunc.dll", "their library"},
          {"DrvResource\\Io\\ZnIoIns.exe", "their installer"},
          {"version.dll", "their library"},
          {"lock", "their lock"}}},
    };
    const std::string cache = temp / "Cache\\";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.planted.empty()) {
            MakeFolder(cache);
            MakeFolder(cache + "DrvResource");
            MakeFolder(cache + "DrvResource\\Io");
            for (const auto& file : c.planted) ASSERT_TRUE(WriteFileBytes(cache + file.first, file.second));
        }
        RightsRecorder recorder;
        recorder.watched = cache + "DrvResource\\SupportFunc.dll";

        EXPECT_TRUE(CopyIntoCache(source, cache));

        const std::vector<RightsRequest> requests = recorder.For(cache);
        ASSERT_EQ(1u, requests.size());
        ExpectAdminOnly(requests[0]);
        // Set before anything was copied (or, with a user's files, deleted).
        EXPECT_EQ(!c.planted.empty(), requests[0].watchedPresent);
        std::vector<std::string> expected = FolderTree(source);
        if (!c.planted.empty()) {
            expected.push_back("lock");
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(expected, FolderTree(cache));
        EXPECT_EQ("ours", ReadFileBytes(cache + "Setup.exe"));
        EXPECT_EQ("our library", ReadFileBytes(cache + "DrvResource\\SupportFunc.dll"));
        if (!c.planted.empty()) {
            EXPECT_EQ("", ReadFileBytes(cache + "lock"));
        }
        ASSERT_TRUE(DeleteFolder(cache.c_str()));
    }
}

// Rights that cannot be set: no copy, no cache folder for the runs, and no
// uninstall entry that would name a folder anybody could fill.
TEST_F(CacheFolderTest, RightsThatCannotBeSetStopTheCopyAndTheEntry) {
    const std::string cache = temp / "Cache\\";
    RightsRecorder recorder;
    recorder.answer = ERROR_ACCESS_DENIED;
    EXPECT_FALSE(CopyIntoCache(source, cache));
    EXPECT_FALSE(FileExists(cache + "Setup.exe"));
    EXPECT_EQ("", CRegUnInstall().GetSuiteDataFolder());
    EXPECT_FALSE(CRegUnInstall().Register());
    EXPECT_EQ("<missing>", finishing::ReadString(HKEY_LOCAL_MACHINE, finishing::kEntryKey, "UninstallString"));
    EXPECT_FALSE(recorder.requests.empty());
}

// Setup.exe started from the cache copies its own folder: the rights are
// set and its files stay as they are, however the path is spelt. A source
// inside the cache is refused, as emptying the cache would delete it.
TEST_F(CacheFolderTest, ACopyFromTheCacheItselfKeepsItsFiles) {
    const std::string cache = source;
    std::string otherSpelling = cache;
    CharLowerBuffA(&otherSpelling[0], static_cast<DWORD>(otherSpelling.size()));
    const auto before = FolderTree(cache);
    struct Case {
        const char* what;
        std::string from;
        bool result;
    };
    const Case cases[] = {
        {"the same path", cache, true},
        {"another spelling", otherSpelling, true},
        {"without trailing backslash", cache.substr(0, cache.size() - 1), true},
        {"a folder inside the cache", cache + "DrvResource\\", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RightsRecorder recorder;
        EXPECT_EQ(c.result, CopyIntoCache(c.from, cache));
        EXPECT_EQ(1u, recorder.For(cache).size());
        EXPECT_EQ(before, FolderTree(cache));
        EXPECT_EQ("ours", ReadFileBytes(cache + "Setup.exe"));
    }
}

// A link that somebody put in the cache's place is not followed: its target
// gets no rights and keeps its files; the cache becomes a real folder, or,
// when the link cannot be taken away, there is no cache folder.
TEST_F(CacheFolderTest, ALinkInTheCachesPlaceIsNotFollowed) {
    const std::string target = temp / "Elsewhere\\";
    ASSERT_TRUE(CreateDirectoryA(target.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(target + "keep.txt", "keep"));
    MakeFolder(CacheMakerFolder());
    const std::string link = CacheFolder().substr(0, CacheFolder().size() - 1);
    ASSERT_TRUE(finishing::MakeDirectoryLink(link, target.substr(0, target.size() - 1)));

    RightsRecorder recorder;
    const std::string folder = CRegUnInstall().GetSuiteDataFolder();
    const DWORD attributes = GetFileAttributesA(link.c_str());
    const size_t cacheRequests = recorder.For(CacheFolder()).size();
    const size_t targetRequests = recorder.For(target).size();
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) finishing::RemoveLeftLink(link);

    EXPECT_EQ(0u, targetRequests);
    EXPECT_EQ("keep", ReadFileBytes(target + "keep.txt"));
    if (folder.empty()) {
        EXPECT_TRUE(attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT));
    } else {
        EXPECT_EQ(CacheFolder(), folder);
        ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
        EXPECT_EQ(0u, attributes & FILE_ATTRIBUTE_REPARSE_POINT);
        EXPECT_EQ(1u, cacheRequests);
    }
}

}  // namespace
