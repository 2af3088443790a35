/*
 * Exercises CShortCut against the real all-users Start-menu programs folder: the folder getters
 * create the maker and product folders, Create writes the application and uninstall links,
 * CreateLink overwrites whatever file is in the way, and Remove clears the product folder and,
 * when nothing else is left, the maker folder. Links are read back through the shell-link COM
 * object in ReadLink. The fixture supplies a throwaway install root and cache folder under a
 * temporary directory. A last test checks ParentDirWithSlash on its own.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>

#include "FinishingSupport.h"
#include "setup/engine/ShortCut.h"
#include "support/TestSupport.h"

namespace {

using testsupport::DirectoryExists;
using testsupport::FileExists;

// Holds what ReadLink got; loaded stays false when creating, querying or loading fails, and
// iconIndex starts at -1 so an unread index cannot pass as 0.
struct LinkContents {
    bool loaded = false;
    std::string path, arguments, description, iconPath;
    int iconIndex = -1;
};

// Reads a saved link back through the same ANSI shell-link interface.
LinkContents ReadLink(const std::string& file) {
    LinkContents contents;
    CoInitialize(nullptr);
    IShellLinkA* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* persist = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
            // IPersistFile::Load takes a wide path, so the ANSI file name is widened first; a file
            // that is not a link fails here and leaves loaded false.
            if (SUCCEEDED(persist->Load(testsupport::Widen(file).c_str(), STGM_READ))) {
                // One buffer serves each getter in turn, and each call overwrites it before its
                // text is copied out.
                char text[MAX_PATH] = {};
                // SLGP_RAWPATH returns the target without expanding environment variables, so it
                // can be compared with the exact path given to Create.
                link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
                contents.path = text;
                link->GetArguments(text, MAX_PATH);
                contents.arguments = text;
                link->GetDescription(text, MAX_PATH);
                contents.description = text;
                link->GetIconLocation(text, MAX_PATH, &contents.iconIndex);
                contents.iconPath = text;
                contents.loaded = true;
            }
            persist->Release();
        }
        link->Release();
    }
    CoUninitialize();
    return contents;
}

// Works in the real all-users Start menu; removes the maker folder again
// when the test made it.
class ShortCutTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so programs must precede makerFolder and
    // linkFolder, and temp must precede root and cache, which are built from it.
    const std::string programs = finishing::SpecialFolder(CSIDL_COMMON_PROGRAMS);
    const std::string makerFolder = programs + "ZENTRA\\";
    const std::string linkFolder = makerFolder + "Korvane 3\\";
    testsupport::TempDir temp;
    const std::string root = temp / "Program Files\\Korvane 3\\";
    const std::string cache = temp / "Cache Folder\\";
    CShortCut shortCut;

    void SetUp() override {
        ASSERT_FALSE(programs.empty());
        // TearDown deletes the whole maker folder, so a folder already there from a real product
        // would be wiped; the test stops instead.
        ASSERT_FALSE(DirectoryExists(makerFolder)) << "left over from elsewhere";
        ASSERT_TRUE(CreateDirectoryA((temp / "Program Files").c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA(root.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA(cache.c_str(), nullptr));
        ASSERT_TRUE(testsupport::WriteFileBytes(root + "Korvane3.exe", "MZ"));
        ASSERT_TRUE(testsupport::WriteFileBytes(cache + "Setup.exe", "MZ"));
    }
    void TearDown() override { testsupport::RemoveTree(makerFolder); }
};

TEST_F(ShortCutTest, FoldersAreCreatedInTheAllUsersProgramsFolder) {
    EXPECT_EQ(makerFolder, shortCut.GetMakerProgramsFolder());
    EXPECT_TRUE(DirectoryExists(makerFolder));
    EXPECT_EQ(linkFolder, shortCut.GetLinkFolder());
    EXPECT_TRUE(DirectoryExists(linkFolder));
    EXPECT_EQ(linkFolder + "Korvane 3.lnk", shortCut.GetAppLinkPath());
    EXPECT_EQ(linkFolder + "Uninstall Korvane 3.lnk", shortCut.GetUninstallLinkPath());
}

// Each link: target, arguments, empty description, the target as its icon.
// A second Create writes the same two links again.
TEST_F(ShortCutTest, CreateWritesBothLinksAndRewritesThem) {
    // The second round runs Create over the links of the first and must leave exactly the same two
    // files with the same contents.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        shortCut.Create(root, cache);
        EXPECT_EQ((std::vector<std::string>{"Korvane 3.lnk", "Uninstall Korvane 3.lnk"}),
                  finishing::FolderTree(linkFolder));
        const struct {
            std::string file, target, arguments;
        } links[] = {{linkFolder + "Korvane 3.lnk", root + "Korvane3.exe", ""},
                     {linkFolder + "Uninstall Korvane 3.lnk", cache + "Setup.exe", "-u"}};
        for (const auto& expected : links) {
            SCOPED_TRACE(expected.file);
            const LinkContents link = ReadLink(expected.file);
            ASSERT_TRUE(link.loaded);
            EXPECT_EQ(expected.target, link.path);
            EXPECT_EQ(expected.arguments, link.arguments);
            EXPECT_EQ("", link.description);
            EXPECT_EQ(expected.target, link.iconPath);
            EXPECT_EQ(0, link.iconIndex);
        }
    }
}

TEST_F(ShortCutTest, CreateLinkReplacesAnExistingFile) {
    const std::string file = temp / "some.lnk";
    ASSERT_TRUE(testsupport::WriteFileBytes(file, "not a link"));
    shortCut.CreateLink(file, root + "Korvane3.exe", "described", "-a -b");
    const LinkContents link = ReadLink(file);
    ASSERT_TRUE(link.loaded);
    EXPECT_EQ(root + "Korvane3.exe", link.path);
    EXPECT_EQ("described", link.description);
    EXPECT_EQ("-a -b", link.arguments);
}

// Remove deletes the link folder with its links and then the maker folder,
// unless another product still has a folder there.
TEST_F(ShortCutTest, RemoveKeepsTheMakerFolderOnlyForAnotherProduct) {
    const struct {
        const char* name;
        bool links;
        bool otherProduct;
    } cases[] = {{"links only", true, false}, {"other product beside", true, true}, {"nothing there", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::RecordingSeams seams;
        if (c.links) shortCut.Create(root, cache);
        if (c.otherProduct) {
            // The folder may already exist from Create in this case, so a failed CreateDirectoryA
            // is accepted when the folder is there.
            ASSERT_TRUE(CreateDirectoryA(makerFolder.c_str(), nullptr) || DirectoryExists(makerFolder));
            ASSERT_TRUE(CreateDirectoryA((makerFolder + "Other Product").c_str(), nullptr));
            ASSERT_TRUE(testsupport::WriteFileBytes(makerFolder + "Other Product\\Other.lnk", "x"));
        }
        shortCut.Remove();
        EXPECT_FALSE(DirectoryExists(linkFolder));
        EXPECT_EQ(c.otherProduct, DirectoryExists(makerFolder));
        if (c.otherProduct) {
            EXPECT_EQ((std::vector<std::string>{"Other Product\\", "Other Product\\Other.lnk"}),
                      finishing::FolderTree(makerFolder));
        }
        // Each Remove records exactly one 100 ms pause, even in the case with nothing to remove.
        EXPECT_EQ(std::vector<DWORD>{100}, seams.sleeps);
        // Cleared after each case so the next one starts without a maker folder.
        testsupport::RemoveTree(makerFolder);
    }
}

// Cuts after the last backslash, so "\\server\share" keeps "\\server\"; with no backslash a drive
// prefix such as "C:" is kept, while "file" or an empty string give an empty string.
TEST(ParentDirWithSlashTest, KeepsTheLastBackslashOrTheDrive) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"C:\\ZENTRA\\Korvane 3", "C:\\ZENTRA\\"},
                 {"C:\\ZENTRA\\", "C:\\ZENTRA\\"},
                 {"C:file", "C:"},
                 {"file", ""},
                 {"", ""},
                 {"\\\\server\\share", "\\\\server\\"}};
    for (const auto& c : cases) EXPECT_EQ(c.out, ParentDirWithSlash(c.in)) << c.in;
}

}  // namespace
