#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "system/Helper.h"
#include "system/IniAccess.h"

namespace {

// Every key the installer window and its message box look up.
const wchar_t* const kKeys[] = {
    // list columns and states
    L"Application", L"State", L"Size", L"Package Version", L"Installed Version", L"none", L"Installed",
    // captions and hints of the main window
    L"Select the application:", L"InstallDescription", L"UninstallDescription", L"Destination folder:",
    L"Requirement space:", L"Available space:", L"Close", L"Minimize", L"Clear All", L"Select All",
    L"Install", L"Uninstall", L"Leave", L"DestFolder",
    // a run's states and status line
    L"Installing...", L"Uninstalling", L"Uninstalled", L"Preparing...", L"Installing", L"Uninstalling...",
    L"Complete",
    // message box: titles, messages, buttons
    L"MissionComplete", L"InstallFinish", L"InstallIncomplete", L"UninstallFinish", L"UninstallIncomplete",
    L"RebootTitle", L"RebootTips1", L"RebootTips2", L"Error", L"TryAgainMessage", L"OK", L"Cancel", L"YES", L"NO",
};

// What the tests know of each language the map lists: the ANSI code page its
// texts must survive whole (the message box narrows them to it) and the keys
// it leaves to the English file on purpose (the same word). A language the
// map gains needs a row here.
struct KnownLanguage {
    UINT codePage;
    std::set<std::wstring> fallbacks;
};
const std::map<std::string, KnownLanguage> kKnownLanguages = {
    {"English", {1252, {}}},
    {"German", {1252, {L"OK"}}},
};

const wchar_t kMissing[] = L"Error 737";

// One language of the map: its name and the first full (4-digit) id that
// chooses it.
struct MappedLanguage {
    std::string name;
    LANGID id;
};

// A copy of the shipped language files and version file in a folder of its
// own, read through a ZnMultiLang object of that folder: the tests change no
// shipped file and no process-wide choice.
class ShippedTexts : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string shipped = testsupport::ProgramFolder();
        ASSERT_TRUE(CreateDirectoryA((temp_ / "LangFiles").c_str(), nullptr));
        ASSERT_TRUE(testsupport::CopyFileTo(shipped + "LangFiles\\ZnMultiLang.ini", MapPath()));
        ASSERT_TRUE(testsupport::CopyFileTo(shipped + "version.ini", temp_ / "version.ini"));
        ReadMap();
        ASSERT_FALSE(languages_.empty()) << "the map lists no language";
        for (const MappedLanguage& language : languages_) {
            const std::string folder = temp_ / ("LangFiles\\" + language.name);
            if (!testsupport::DirectoryExists(folder)) {
                ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
            }
            ASSERT_TRUE(testsupport::CopyFileTo(shipped + "LangFiles\\" + language.name + "\\" + language.name + ".ini",
                                                folder + "\\" + language.name + ".ini"))
                << language.name;
        }
        texts_ = std::make_unique<vq::ZnMultiLang>(temp_.path());
    }

    std::string MapPath() const { return temp_ / "LangFiles\\ZnMultiLang.ini"; }
    std::wstring LangFile(const std::string& language) const {
        return testsupport::Widen(temp_ / ("LangFiles\\" + language + "\\" + language + ".ini"));
    }
    // The language as the main window chooses it: the version file's
    // "langid", read as hexadecimal.
    void SelectFromVersionFile() {
        char langid[16] = {};
        GetPrivateProfileStringA("common", "langid", "", langid, sizeof(langid), (temp_ / "version.ini").c_str());
        ASSERT_NE('\0', langid[0]);
        texts_->SetLangID(static_cast<LANGID>(std::strtol(langid, nullptr, 16)));
    }
    void Select(const MappedLanguage& language) {
        texts_->SetLangID(language.id);
        ASSERT_EQ(language.name, texts_->GetLanguageName());
    }
    std::wstring Text(const wchar_t* key) { return texts_->GetText(key, false); }

    testsupport::TempDir temp_;
    std::vector<MappedLanguage> languages_;
    std::unique_ptr<vq::ZnMultiLang> texts_;

private:
    void ReadMap() {
        char section[4096] = {};
        const DWORD length = GetPrivateProfileSectionA("Languages", section, sizeof(section), MapPath().c_str());
        ASSERT_LT(length, sizeof(section) - 2) << "the map does not fit the test's buffer";
        std::set<std::string> seen;
        for (const char* entry = section; *entry != '\0'; entry += std::strlen(entry) + 1) {
            const std::string line = entry;
            const std::string::size_type equals = line.find('=');
            ASSERT_NE(std::string::npos, equals) << line;
            const std::string id = line.substr(0, equals);
            const std::string name = line.substr(equals + 1);
            if (id.size() != 4 || !seen.insert(name).second) continue;
            languages_.push_back({name, static_cast<LANGID>(std::strtoul(id.c_str(), nullptr, 16))});
        }
    }
};

TEST_F(ShippedTexts, VersionFileNamesTheVersionAndEnglish) {
    // The shipped file, only read.
    EXPECT_FALSE(ReadVersionIni(L"common", L"version").empty());
    EXPECT_EQ(L"0409", ReadVersionIni(L"common", L"langid"));
    SelectFromVersionFile();
    EXPECT_EQ(0x0409, texts_->GetLangID());
    EXPECT_EQ("English", texts_->GetLanguageName());
}

// Every language comes from its own file; the keys it leaves out come from
// English through the fallback.
TEST_F(ShippedTexts, EveryKeyResolvesInEveryLanguageOrFallsBackToEnglish) {
    const std::wstring english = LangFile("English");
    for (const MappedLanguage& language : languages_) {
        SCOPED_TRACE(language.name);
        const auto known = kKnownLanguages.find(language.name);
        ASSERT_NE(kKnownLanguages.end(), known) << "a language the tests do not know yet";
        Select(language);
        const std::wstring own = LangFile(language.name);
        for (const wchar_t* key : kKeys) {
            SCOPED_TRACE(testsupport::Narrow(key));
            const std::wstring stored = texts_->ReadTranslation(own.c_str(), key);
            if (known->second.fallbacks.count(key)) {
                EXPECT_EQ(kMissing, stored);
                EXPECT_EQ(texts_->ReadTranslation(english.c_str(), key), Text(key));
            } else {
                EXPECT_NE(kMissing, stored);
                EXPECT_FALSE(stored.empty());
                EXPECT_EQ(stored, Text(key));
            }
        }
    }
}

// The message box narrows its texts to the ANSI code page: every text of a
// language survives its code page whole.
TEST_F(ShippedTexts, TextsFitTheirLanguagesCodePage) {
    for (const MappedLanguage& language : languages_) {
        SCOPED_TRACE(language.name);
        const auto known = kKnownLanguages.find(language.name);
        ASSERT_NE(kKnownLanguages.end(), known) << "a language the tests do not know yet";
        Select(language);
        for (const wchar_t* key : kKeys) {
            SCOPED_TRACE(testsupport::Narrow(key));
            const std::wstring text = Text(key);
            BOOL lost = FALSE;
            const int length = WideCharToMultiByte(known->second.codePage, WC_NO_BEST_FIT_CHARS, text.c_str(), -1,
                                                   nullptr, 0, nullptr, &lost);
            EXPECT_GT(length, 0);
            EXPECT_FALSE(lost);
        }
    }
}

// The status line is the "Uninstalling..." text followed directly by the
// name, so the text keeps its trailing space (quoted in the files).
TEST_F(ShippedTexts, StatusPrefixKeepsItsTrailingSpace) {
    for (const MappedLanguage& language : languages_) {
        SCOPED_TRACE(language.name);
        Select(language);
        const std::wstring text = Text(L"Uninstalling...");
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(L' ', text.back());
        EXPECT_NE(L' ', text[text.size() - 2]);
        EXPECT_EQ(std::wstring::npos, text.find(L'"'));
    }
}

// The files are UTF-16: umlauts come through intact.
TEST_F(ShippedTexts, GermanKeepsItsUmlauts) {
    Select({"German", 0x0407});
    EXPECT_EQ(L"Gr\u00F6\u00DFe", Text(L"Size"));
    EXPECT_EQ(L"Schlie\u00DFen", Text(L"Close"));
    EXPECT_EQ(L"OK", Text(L"OK"));
}

// The shipped map: full ids first, then the primary language.
TEST_F(ShippedTexts, MapChoosesTheLanguageByIdThenPrimaryLanguage) {
    const struct {
        LANGID id;
        const char* name;
    } cases[] = {
        {0x0409, "English"}, {0x0809, "English"}, {0x0407, "German"},
        {0x0807, "German"},  {0x0C07, "German"},  {0x040C, "English"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        texts_->SetLangID(c.id);
        EXPECT_EQ(c.name, texts_->GetLanguageName());
    }
}

}  // namespace
