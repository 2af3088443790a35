// The cache folder and the folder above it: made with admin-only rights,
// used only when no ordinary user made them or can change them, moved aside
// otherwise. Wine keeps no access list on folders (it shows one made from
// the Unix mode, owned by the running account), so the rights are read
// where Setup asks for them: the seams through which it creates a folder
// and reads an existing one's owner and access list.
#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "FinishingSupport.h"
#include "platform/Handles.h"
#include "platform/Seams.h"
#include "setup/engine/CacheFolder.h"
#include "setup/engine/EntryOpen.h"
#include "setup/engine/Folders.h"
#include "setup/engine/SetupHelper.h"
#include "support/TestSupport.h"

namespace {

using finishing::CacheFolder;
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
    const platform::LocalMemory owned(text);
    return text;
}

std::string Lower(std::string text) {
    CharLowerBuffA(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

// Where a handle's object lies, without "\\?\" and trailing backslash.
std::string PathOfHandle(HANDLE handle) {
    char path[MAX_PATH * 2] = {};
    const DWORD length = GetFinalPathNameByHandleA(handle, path, MAX_PATH * 2, VOLUME_NAME_DOS);
    if (length == 0 || length >= MAX_PATH * 2) return std::string();
    const std::string text(path, length);
    return text.compare(0, 4, "\\\\?\\") == 0 ? text.substr(4) : text;
}

std::string WithoutBackslash(const std::string& path) {
    return !path.empty() && path.back() == '\\' ? path.substr(0, path.size() - 1) : path;
}

// The rights of a folder made, as the creation asked for them.
struct Creation {
    std::string path;
    bool descriptorGiven = false;
    std::string owner;
    bool protectedDacl = false;
    std::vector<Ace> aces;
};

// Replaces the two rights seams: every creation is recorded (and carried out),
// every read of an existing folder's rights answered with the rights the test
// chose for its path, or else with the admin-only ones.
class RightsSeams {
public:
    RightsSeams() {
        current_ = this;
        platform::seams().createDirectoryW = Create;
        platform::seams().getSecurityInfo = Read;
    }
    ~RightsSeams() { current_ = nullptr; }
    RightsSeams(const RightsSeams&) = delete;
    RightsSeams& operator=(const RightsSeams&) = delete;

    // The rights the folder at path shows from now on (an SDDL text).
    void Show(const std::string& path, const std::string& sddl) { shown_[Lower(WithoutBackslash(path))] = sddl; }

    std::vector<Creation> creations;
    std::vector<std::string> reads;  // the paths whose rights were read

private:
    static BOOL Create(const wchar_t* path, SECURITY_ATTRIBUTES* attributes) {
        Creation creation;
        creation.path = testsupport::Narrow(path);
        const PSECURITY_DESCRIPTOR descriptor = attributes ? attributes->lpSecurityDescriptor : nullptr;
        creation.descriptorGiven = descriptor != nullptr;
        if (descriptor) {
            PSID owner = nullptr;
            BOOL defaulted = FALSE;
            GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
            creation.owner = SidText(owner);
            SECURITY_DESCRIPTOR_CONTROL control = 0;
            DWORD revision = 0;
            GetSecurityDescriptorControl(descriptor, &control, &revision);
            creation.protectedDacl = (control & SE_DACL_PROTECTED) != 0;
            PACL dacl = nullptr;
            BOOL present = FALSE;
            GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
            for (DWORD i = 0; present && dacl && i < dacl->AceCount; ++i) {
                void* raw = nullptr;
                if (!GetAce(dacl, i, &raw)) continue;
                const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);  // allowed and denied alike
                creation.aces.push_back({ace->Header.AceType, ace->Header.AceFlags, ace->Mask,
                                         SidText(const_cast<DWORD*>(&ace->SidStart))});
            }
        }
        // Only what was made: an attempt on a name that exists makes nothing.
        const BOOL made = CreateDirectoryW(path, attributes);
        const DWORD error = GetLastError();
        if (made) current_->creations.push_back(creation);
        SetLastError(error);
        return made;
    }

    static DWORD Read(HANDLE object, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID* owner, PSID* group, PACL* dacl,
                      PACL* sacl, PSECURITY_DESCRIPTOR* descriptor) {
        const std::string path = PathOfHandle(object);
        current_->reads.push_back(path);
        const auto shown = current_->shown_.find(Lower(path));
        const std::wstring sddl =
            shown == current_->shown_.end() ? kAdminOnlyFolderSddl : testsupport::Widen(shown->second);
        PSECURITY_DESCRIPTOR made = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &made, nullptr)) {
            ADD_FAILURE() << "not a descriptor: " << testsupport::Narrow(sddl);
            return ERROR_INVALID_PARAMETER;
        }
        BOOL defaulted = FALSE;
        BOOL present = FALSE;
        if (owner) GetSecurityDescriptorOwner(made, owner, &defaulted);
        if (group) *group = nullptr;
        if (sacl) *sacl = nullptr;
        if (dacl) {
            *dacl = nullptr;
            GetSecurityDescriptorDacl(made, &present, dacl, &defaulted);
            if (!present) *dacl = nullptr;
        }
        *descriptor = made;
        return ERROR_SUCCESS;
    }

    static RightsSeams* current_;
    std::map<std::string, std::string> shown_;
    platform::ScopedSeams restore_;
};
RightsSeams* RightsSeams::current_ = nullptr;

constexpr BYTE kInherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
const char kSystem[] = "S-1-5-18";
const char kAdministrators[] = "S-1-5-32-544";
const char kUsers[] = "S-1-5-32-545";
const char kOrdinaryUser[] = "S-1-5-21-1111-2222-3333-1001";

// Owner Administrators, a protected access list of exactly three inherited
// grants: full control for SYSTEM and Administrators, read and execute for
// Users; nothing for anybody else.
void ExpectAdminOnly(const Creation& creation) {
    SCOPED_TRACE(creation.path);
    ASSERT_TRUE(creation.descriptorGiven);
    EXPECT_EQ(kAdministrators, creation.owner);
    EXPECT_TRUE(creation.protectedDacl);
    const std::vector<Ace> expected = {
        {ACCESS_ALLOWED_ACE_TYPE, kInherited, FILE_ALL_ACCESS, kSystem},
        {ACCESS_ALLOWED_ACE_TYPE, kInherited, FILE_ALL_ACCESS, kAdministrators},
        {ACCESS_ALLOWED_ACE_TYPE, kInherited, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE, kUsers},
    };
    EXPECT_EQ(expected, creation.aces);
}

// The identity of a file or folder, to tell a folder used from one made anew.
std::string IdentityOf(const std::string& path) {
    FileId id;
    if (!ReadFileIdOf(testsupport::Widen(path), id)) return "<none>";
    return std::to_string(id.volume) + ":" + std::to_string(id.high) + ":" + std::to_string(id.low);
}

class CacheFolderTest : public ::testing::Test {
protected:
    finishing::SuiteMachineState machine;
    testsupport::TempDir temp;
    const std::string source = temp / "Package\\";
    const std::string base = temp / "Data\\";
    const std::string maker = base + "ZENTRA\\";
    const std::string cache = maker + "Korvane III\\";

    void SetUp() override {
        ASSERT_EQ("", machine.leftovers());
        for (const std::string& folder : {source, source + "DrvResource\\", base}) MakeFolder(folder);
        ASSERT_TRUE(WriteFileBytes(source + "Setup.exe", "ours"));
        ASSERT_TRUE(WriteFileBytes(source + "DrvResource\\SupportFunc.dll", "our library"));
    }

    std::string Prepare() { return PrepareFolderLevels(base, "ZENTRA\\Korvane III\\"); }

    // Both levels as a user would have left them: a library the next run
    // loads, a program an administrator starts.
    void PlantLevels() {
        for (const std::string& folder : {maker, cache, cache + "DrvResource\\"}) MakeFolder(folder);
        ASSERT_TRUE(WriteFileBytes(maker + "theirs.txt", "theirs"));
        ASSERT_TRUE(WriteFileBytes(cache + "Setup.exe", "their program"));
        ASSERT_TRUE(WriteFileBytes(cache + "DrvResource\\SupportFunc.dll", "their library"));
    }

    static void MakeFolder(const std::string& path) {
        ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr) || DirectoryExists(path)) << path;
    }
};

// New levels are made, from the top, with the admin-only rights given at
// creation; made again, they are used as they are: no creation, the same
// folders. The real cache's path is made the same way.
TEST_F(CacheFolderTest, MissingLevelsAreCreatedWithTheAdminOnlyRights) {
    {
        RightsSeams rights;
        EXPECT_EQ(cache, Prepare());
        ASSERT_EQ(2u, rights.creations.size());
        EXPECT_EQ(WithoutBackslash(maker), rights.creations[0].path);
        EXPECT_EQ(WithoutBackslash(cache), rights.creations[1].path);
        for (const Creation& creation : rights.creations) ExpectAdminOnly(creation);
    }
    const std::string makerId = IdentityOf(maker);
    const std::string cacheId = IdentityOf(cache);
    {
        RightsSeams rights;
        EXPECT_EQ(cache, Prepare());
        EXPECT_TRUE(rights.creations.empty());
        EXPECT_EQ(2u, rights.reads.size());
    }
    EXPECT_EQ(makerId, IdentityOf(maker));
    EXPECT_EQ(cacheId, IdentityOf(cache));
    RightsSeams rights;
    EXPECT_EQ(CacheFolder(), PrepareCacheFolder());
    EXPECT_TRUE(DirectoryExists(CacheFolder()));
    ASSERT_EQ(2u, rights.creations.size());
    for (const Creation& creation : rights.creations) ExpectAdminOnly(creation);
}

// An existing level is used as it is only when nobody but the trusted
// accounts can change it; any other is moved aside, never written into, and
// a new one made: a maker folder stays as its owner left it, a cache goes.
TEST_F(CacheFolderTest, AnExistingLevelIsUsedOnlyWhenNoOrdinaryUserCanChangeIt) {
    const std::string user = kOrdinaryUser;
    struct Case {
        const char* what;
        bool isCache;  // else the maker folder
        std::string sddl;
        bool used;
    };
    const Case cases[] = {
        // What ProgramData passes on to a folder an administrator made in it.
        {"maker folder with inherited rights", false,
         "O:BAD:(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIIOID;GA;;;CO)(A;OICIID;0x1200a9;;;BU)(A;CIID;0x116;;;BU)",
         true},
        {"cache with the admin-only rights", true, testsupport::Narrow(kAdminOnlyFolderSddl), true},
        {"cache of TrustedInstaller, others denied", true,
         "O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464D:P(D;OICI;FA;;;BU)(A;OICI;FA;;;SY)"
         "(A;OICI;0x1200a9;;;WD)",
         true},
        {"maker folder owned by a user", false, "O:" + user + "D:P(A;OICI;FA;;;" + user + ")", false},
        {"maker folder whose rights Users may change", false, "O:BAD:P(A;OICI;FA;;;BA)(A;;WD;;;BU)", false},
        {"maker folder Everyone may empty", false, "O:SYD:P(A;OICI;FA;;;SY)(A;;0x40;;;WD)", false},
        {"maker folder Users may take", false, "O:BAD:P(A;OICI;FA;;;BA)(A;;GA;;;BU)", false},
        // No access list at all lets everybody do everything.
        {"maker folder without access list", false, "O:BA", false},
        {"cache owned by a user", true, "O:" + user + "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", false},
        {"cache Users may add files to", true,
         "O:BAD:(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIID;0x1200a9;;;BU)(A;CIID;0x116;;;BU)", false},
        {"cache that passes writing on to Authenticated Users", true, "O:BAD:P(A;OICI;FA;;;BA)(A;OICIIO;FW;;;AU)",
         false},
        {"cache a creator owns what they put in", true, "O:BAD:P(A;OICI;FA;;;BA)(A;OICIIO;FA;;;CO)", false},
        {"cache Users may rename", true, "O:BAD:P(A;OICI;FA;;;BA)(A;;SD;;;BU)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlantLevels();
        const std::string level = c.isCache ? cache : maker;
        const std::string levelId = IdentityOf(level);
        const std::vector<std::string> plantedTree = FolderTree(level);
        RightsSeams rights;
        rights.Show(level, c.sddl);

        EXPECT_EQ(cache, Prepare());

        const std::vector<std::string> aside = finishing::MovedAsideFrom(level);
        if (c.used) {
            EXPECT_TRUE(rights.creations.empty());
            EXPECT_EQ(levelId, IdentityOf(level));
            EXPECT_EQ(plantedTree, FolderTree(level));
            EXPECT_TRUE(aside.empty());
        } else {
            // (A cache moved and deleted may leave its number to the new one.)
            if (!c.isCache) {
                EXPECT_NE(levelId, IdentityOf(level));
            }
            ASSERT_FALSE(rights.creations.empty());
            EXPECT_EQ(WithoutBackslash(level), rights.creations[0].path);
            for (const Creation& creation : rights.creations) ExpectAdminOnly(creation);
            EXPECT_TRUE(FolderTree(cache).empty()) << "nothing of theirs in the new cache";
            if (c.isCache) {
                EXPECT_TRUE(aside.empty()) << "the moved cache is deleted";
            } else {
                ASSERT_EQ(1u, aside.size());
                EXPECT_EQ(levelId, IdentityOf(aside[0]));
                EXPECT_EQ(plantedTree, FolderTree(aside[0])) << "kept for its owner as it was";
                EXPECT_EQ("their program", ReadFileBytes(aside[0] + "\\Korvane III\\Setup.exe"));
            }
        }
        testsupport::RemoveTree(maker);
        for (const std::string& left : finishing::MovedAsideFrom(maker)) testsupport::RemoveTree(left);
    }
}

// A file or a link in a level's place is moved aside, never followed: what
// a link points to keeps its name and its files. Under Wine, which follows
// every link it opens, a link can be neither opened as itself nor moved
// without moving its target: the preparation fails and leaves both alone.
TEST_F(CacheFolderTest, AFileOrALinkInALevelsPlaceIsMovedAside) {
    const std::string target = temp / "Elsewhere\\";
    MakeFolder(target);
    ASSERT_TRUE(WriteFileBytes(target + "keep.txt", "keep"));
    const bool linksMove = !testsupport::RunningUnderWine();
    struct Case {
        const char* what;
        bool isCache;
        bool link;  // else a file
    };
    const Case cases[] = {
        {"file for the maker folder", false, false},
        {"file for the cache", true, false},
        {"link for the maker folder", false, true},
        {"link for the cache", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.isCache) MakeFolder(maker);
        const std::string level = WithoutBackslash(c.isCache ? cache : maker);
        // Whatever happens, no link stays where a clean-up could enter it.
        struct LinkSweep {
            std::string level;
            ~LinkSweep() {
                for (std::string left : finishing::MovedAsideFrom(level)) RemoveIfLink(left);
                RemoveIfLink(level);
            }
            static void RemoveIfLink(const std::string& path) {
                const DWORD attributes = GetFileAttributesA(path.c_str());
                if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                    finishing::RemoveLeftLink(path);
                }
            }
        } sweep{level};
        if (c.link) {
            ASSERT_TRUE(finishing::MakeDirectoryLink(level, WithoutBackslash(target)));
        } else {
            ASSERT_TRUE(WriteFileBytes(level, "their file"));
        }
        RightsSeams rights;
        const bool moves = !c.link || linksMove;

        EXPECT_EQ(moves ? cache : "", Prepare());

        EXPECT_EQ(std::vector<std::string>{"keep.txt"}, FolderTree(target));
        const DWORD attributes = GetFileAttributesA(level.c_str());
        ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
        const std::vector<std::string> aside = finishing::MovedAsideFrom(level);
        if (moves) {
            EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY),
                      attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
            for (const Creation& creation : rights.creations) ExpectAdminOnly(creation);
            // A maker folder's stand-in stays for its owner; the cache's goes.
            EXPECT_EQ(c.isCache ? 0u : 1u, aside.size());
            if (!c.isCache && !c.link && !aside.empty()) {
                EXPECT_EQ("their file", ReadFileBytes(aside[0]));
            }
        } else {
            EXPECT_NE(0u, attributes & FILE_ATTRIBUTE_REPARSE_POINT) << "the link stays as it was";
            EXPECT_TRUE(rights.creations.empty());
            EXPECT_TRUE(aside.empty());
        }
        for (const std::string& left : aside) DeleteFileA(left.c_str());
        if (c.link && !moves) finishing::RemoveLeftLink(level);
        testsupport::RemoveTree(maker);
    }
}

// A level that cannot be moved (somebody holds it without sharing delete)
// fails the preparation: nothing is made in its place or written into it.
TEST_F(CacheFolderTest, ALevelThatCannotBeMovedFailsThePreparation) {
    PlantLevels();
    const std::vector<std::string> plantedTree = FolderTree(maker);
    RightsSeams rights;
    rights.Show(cache, std::string("O:") + kOrdinaryUser + "D:P(A;OICI;FA;;;" + kOrdinaryUser + ")");
    const platform::KernelHandle held(CreateFileA(WithoutBackslash(cache).c_str(), GENERIC_READ,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_TRUE(held);

    EXPECT_EQ("", Prepare());
    EXPECT_FALSE(IsTrustedCacheFolder(cache));
    EXPECT_FALSE(CopyIntoCache(source, cache));

    EXPECT_TRUE(rights.creations.empty());
    EXPECT_EQ(plantedTree, FolderTree(maker));
    EXPECT_EQ("their program", ReadFileBytes(cache + "Setup.exe"));
    EXPECT_TRUE(finishing::MovedAsideFrom(cache).empty());
}

// The copy into a trusted cache leaves nothing of what was there but an
// empty lock file, made anew; a cache that fails its check is not touched.
TEST_F(CacheFolderTest, TheCopyGoesOnlyIntoATrustedCacheAndLeavesNothingElse) {
    struct Case {
        const char* what;
        bool planted;
        bool trusted;
    };
    const Case cases[] = {
        {"new cache", false, true},
        {"trusted cache with old files", true, true},
        {"cache a user can change", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RightsSeams rights;
        ASSERT_EQ(cache, Prepare());
        if (c.planted) {
            PlantLevels();
            ASSERT_TRUE(WriteFileBytes(cache + "lock", "their lock"));
        }
        if (!c.trusted) rights.Show(cache, "O:BAD:(A;OICI;FA;;;BA)(A;OICI;FA;;;BU)");
        const std::vector<std::string> before = FolderTree(cache);

        EXPECT_EQ(c.trusted, CopyIntoCache(source, cache));
        EXPECT_EQ(c.trusted, CacheHoldsSetupOf(source, cache));

        if (c.trusted) {
            std::vector<std::string> expected = FolderTree(source);
            if (c.planted) expected.push_back("lock");
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(expected, FolderTree(cache));
            EXPECT_EQ("ours", ReadFileBytes(cache + "Setup.exe"));
            EXPECT_EQ("our library", ReadFileBytes(cache + "DrvResource\\SupportFunc.dll"));
            if (c.planted) {
                EXPECT_EQ("", ReadFileBytes(cache + "lock"));
            }
        } else {
            EXPECT_EQ(before, FolderTree(cache));
            EXPECT_EQ("their program", ReadFileBytes(cache + "Setup.exe"));
        }
        testsupport::RemoveTree(maker);
    }
}

// The uninstall's removal of the cache leaves what cannot go now to the
// restart only in a cache that passes its check: in one a user can change
// they could lead the restart's deletions elsewhere. What can go goes.
TEST_F(CacheFolderTest, OnlyATrustedCacheGetsRestartDeletions) {
    testsupport::ScopedPendingRenames pendingRenames;
    for (const bool trusted : {false, true}) {
        SCOPED_TRACE(trusted ? "trusted" : "a user can change it");
        RightsSeams rights;
        ASSERT_EQ(cache, Prepare());
        ASSERT_TRUE(WriteFileBytes(cache + "Setup.exe", "running"));
        ASSERT_TRUE(WriteFileBytes(cache + "version.ini", "x"));
        if (!trusted) rights.Show(cache, "O:BAD:(A;OICI;FA;;;BA)(A;OICI;FA;;;BU)");
        const platform::KernelHandle running(CreateFileA((cache + "Setup.exe").c_str(), GENERIC_READ,
                                                         FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(running);
        const std::vector<std::string> before = finishing::PendingDeletions();

        CSetupHelper().DeleteCacheFolder(cache);

        EXPECT_FALSE(FileExists(cache + "version.ini"));
        EXPECT_TRUE(FileExists(cache + "Setup.exe"));
        const std::vector<std::string> pending = finishing::PendingDeletions();
        EXPECT_EQ(trusted, finishing::PendingIndex(pending, cache + "Setup.exe") != std::string::npos);
        if (!trusted) {
            EXPECT_EQ(before, pending);
        }
    }
    testsupport::RemoveTree(maker);
}

// Only the package's own Setup.exe counts as the cache's: another one there,
// or none, does not.
TEST_F(CacheFolderTest, OnlyThePackagesSetupCounts) {
    ASSERT_EQ(cache, Prepare());
    ASSERT_TRUE(CopyIntoCache(source, cache));
    EXPECT_TRUE(CacheHoldsSetupOf(source, cache));
    ASSERT_TRUE(WriteFileBytes(cache + "Setup.exe", "ourz"));
    EXPECT_FALSE(CacheHoldsSetupOf(source, cache));
    ASSERT_TRUE(DeleteFileA((cache + "Setup.exe").c_str()));
    EXPECT_FALSE(CacheHoldsSetupOf(source, cache));
}

// Setup.exe started from the cache copies its own folder: its files stay as
// they are, however the path is spelt. A source inside the cache is refused,
// as emptying the cache would delete it.
TEST_F(CacheFolderTest, ACopyFromTheCacheItselfKeepsItsFiles) {
    ASSERT_EQ(cache, Prepare());
    ASSERT_TRUE(CopyIntoCache(source, cache));
    const auto before = FolderTree(cache);
    struct Case {
        const char* what;
        std::string from;
        bool result;
    };
    const Case cases[] = {
        {"the same path", cache, true},
        {"another spelling", Lower(cache), true},
        {"without trailing backslash", WithoutBackslash(cache), true},
        {"a folder inside the cache", cache + "DrvResource\\", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result, CopyIntoCache(c.from, cache));
        EXPECT_EQ(before, FolderTree(cache));
        EXPECT_EQ("ours", ReadFileBytes(cache + "Setup.exe"));
    }
}

}  // namespace
