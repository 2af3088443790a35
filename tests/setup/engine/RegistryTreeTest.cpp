#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "FinishingSupport.h"
#include "setup/engine/SetupHelper.h"

namespace {

using finishing::KeyExists;
using finishing::SubKeys;

// A tree of the test's own under HKEY_CURRENT_USER, removed afterwards.
class RegistryTreeTest : public ::testing::Test {
protected:
    const std::string base = "Software\\KorvaneTreeTest-" + std::to_string(GetCurrentProcessId());
    const std::string tree = base + "\\Suite";

    void TearDown() override {
        // Undo any denying rights first, then remove what is left.
        for (const std::string& path : locked_) finishing::SetKeyRights(HKEY_CURRENT_USER, path, "D:(A;;KA;;;WD)");
        RegDeleteTreeA(HKEY_CURRENT_USER, base.c_str());
    }

    void Create(const std::string& path) {
        ASSERT_TRUE(finishing::CreateKeyWithValue(HKEY_CURRENT_USER, path, "Value", "v"));
    }

    // Creates path one level at a time below an existing key, so that no
    // single call needs the long full path.
    void CreateChain(const std::string& parent, const std::vector<std::string>& names) {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, parent.c_str(), 0, KEY_ALL_ACCESS, &key));
        for (const std::string& name : names) {
            HKEY child = nullptr;
            ASSERT_EQ(ERROR_SUCCESS,
                      RegCreateKeyExA(key, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr));
            RegCloseKey(key);
            key = child;
        }
        RegCloseKey(key);
    }

    void Lock(const std::string& path, const char* sddl) {
        ASSERT_TRUE(finishing::SetKeyRights(HKEY_CURRENT_USER, path, sddl));
        locked_.push_back(path);
    }

    // Whether RegOpenKeyExA opens a key whose path has this many characters.
    bool AnsiRegistryPathsReach(size_t length) {
        const std::string probe = base + "\\Probe";
        Create(probe);
        std::vector<std::string> chain;
        for (size_t total = probe.size(); total < length; total += 201) {
            chain.push_back(std::string(std::min<size_t>(200, length - total - 1), 'p'));
        }
        CreateChain(probe, chain);
        std::string path = probe;
        for (const std::string& name : chain) path += "\\" + name;
        HKEY key = nullptr;
        const bool reached = RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
        if (reached) RegCloseKey(key);
        RegDeleteTreeA(HKEY_CURRENT_USER, probe.c_str());
        return reached;
    }

    bool Delete(const std::string& path, std::string* output = nullptr) {
        ::testing::internal::CaptureStdout();
        const bool result = DeleteRegistryTree(HKEY_CURRENT_USER, path.c_str());
        const std::string printed = ::testing::internal::GetCapturedStdout();
        if (output) *output = printed;
        return result;
    }

private:
    std::vector<std::string> locked_;
};

// Two application keys, one with a key of its own, and values everywhere:
// all go, deepest first, then the key itself; its parent stays.
TEST_F(RegistryTreeTest, DeletesNestedTreeWithAndWithoutTrailingBackslash) {
    for (const char* suffix : {"\\", ""}) {
        SCOPED_TRACE(suffix);
        Create(tree);
        Create(tree + "\\AppOne");
        Create(tree + "\\AppOne\\Inner");
        Create(tree + "\\AppOne\\Inner\\Deepest");
        Create(tree + "\\AppTwo");
        std::string printed;
        EXPECT_TRUE(Delete(tree + suffix, &printed));
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, tree));
        EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, base));
        EXPECT_EQ("", printed);
    }
}

TEST_F(RegistryTreeTest, MissingKeyIsReportedOnStandardOutputAndCountsAsDone) {
    std::string printed;
    EXPECT_TRUE(Delete(tree + "\\", &printed));
    EXPECT_EQ("Key not found.\n", printed);
}

// A key that stays (here: it has a sub key and cannot be opened for
// reading) keeps its parent and every key above it; the siblings after it are
// not tried, those before it are gone.
TEST_F(RegistryTreeTest, KeyThatStaysKeepsItsParentsButNotItsEarlierSiblings) {
    Create(tree + "\\A\\A1");
    Create(tree + "\\B\\Closed\\Inner");
    Create(tree + "\\C");
    Lock(tree + "\\B\\Closed", "D:(D;;0x1;;;WD)(A;;KA;;;WD)");  // no KEY_QUERY_VALUE
    std::string printed;
    EXPECT_FALSE(Delete(tree, &printed));
    EXPECT_EQ("Error opening key.\n", printed);
    EXPECT_EQ((std::vector<std::string>{"B", "C"}), SubKeys(HKEY_CURRENT_USER, tree));
    EXPECT_EQ(std::vector<std::string>{"Closed"}, SubKeys(HKEY_CURRENT_USER, tree + "\\B"));
}

// Sub key paths are built in the 520-character buffer: a key whose path
// (without terminator) is up to 519 characters long is reached and deleted;
// a longer one is left with every key above it, nothing is written past the
// buffer, and the deletion ends. Wine's ANSI registry functions take paths of
// at most 260 characters (Windows' take longer ones), so there the chain
// already stays at its first key past that length.
TEST_F(RegistryTreeTest, KeysWhosePathsPassTheBufferAreLeftInPlace) {
    const struct {
        size_t leafPathLength;
        bool leafHasChild;
        bool deleted;
    } cases[] = {{519, false, true}, {520, false, false}, {519, true, false}, {700, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leafPathLength);
        Create(tree);
        Create(tree + "\\Early");  // enumerated before the long chain
        // tree\<255 x L>\<rest> with the leaf's whole path of the wanted length.
        std::vector<std::string> chain = {std::string(255, 'L')};
        size_t length = tree.size() + 1 + 255;
        while (c.leafPathLength - length - 1 > 255) {
            chain.push_back(std::string(255, 'M'));
            length += 256;
        }
        chain.push_back(std::string(c.leafPathLength - length - 1, 'N'));
        if (c.leafHasChild) chain.push_back("c");
        CreateChain(tree, chain);

        char buffer[kRegistryTreePathSize + 64];
        std::memset(buffer, 0x5A, sizeof(buffer));
        std::memcpy(buffer, tree.c_str(), tree.size() + 1);
        ::testing::internal::CaptureStdout();
        const bool result = DeleteRegistryTreeRecurse(HKEY_CURRENT_USER, buffer);
        ::testing::internal::GetCapturedStdout();

        const bool deleted = c.deleted && AnsiRegistryPathsReach(c.leafPathLength);
        EXPECT_EQ(deleted, result);
        EXPECT_EQ(!deleted, KeyExists(HKEY_CURRENT_USER, tree));
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, tree + "\\Early"));
        if (!deleted) {
            EXPECT_EQ(std::vector<std::string>{chain[0]}, SubKeys(HKEY_CURRENT_USER, tree));
        }
        for (size_t i = kRegistryTreePathSize; i < sizeof(buffer); ++i) {
            ASSERT_EQ(0x5A, static_cast<unsigned char>(buffer[i])) << "written past the buffer at " << i;
        }
        RegDeleteTreeA(HKEY_CURRENT_USER, tree.c_str());
    }
}

// What does not fit the working buffer, and an empty path (which would name
// the root itself), delete nothing.
TEST_F(RegistryTreeTest, RefusesPathsThatDoNotFitOrNameTheRoot) {
    Create(tree);
    const std::string tooLong = tree + "\\" + std::string(520 - tree.size(), 'x');
    EXPECT_FALSE(Delete(tooLong));
    EXPECT_FALSE(Delete(""));
    EXPECT_FALSE(DeleteRegistryTree(HKEY_CURRENT_USER, nullptr));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, tree));
    EXPECT_FALSE(SubKeys(HKEY_CURRENT_USER, "Software").empty());
}

}  // namespace
