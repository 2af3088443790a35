#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <memory>
#include <string>
#include <utility>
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

const wchar_t kMissing[] = L"Error 737";

// The system's ANSI code page of a language id (the message box narrows the
// texts to the ANSI code page of the system that shows them). False when the
// system knows no such language; 0 for a language that has no ANSI code page.
bool AnsiCodePageOf(LANGID id, UINT& codePage) {
    DWORD value = 0;
    if (GetLocaleInfoW(MAKELCID(id, SORT_DEFAULT), LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                       reinterpret_cast<LPWSTR>(&value), sizeof(value) / sizeof(WCHAR)) == 0) {
        return false;
    }
    codePage = value;
    return true;
}

// A double-NUL list of a profile file (section names, or the keys of a
// section) read whole.
std::vector<std::wstring> ProfileList(const wchar_t* section, const std::wstring& file) {
    std::vector<wchar_t> buffer(32768, L'\0');
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD length = section ? GetPrivateProfileStringW(section, nullptr, L"", buffer.data(), size, file.c_str())
                                 : GetPrivateProfileSectionNamesW(buffer.data(), size, file.c_str());
    EXPECT_LT(length, size - 2) << "the list does not fit the test's buffer";
    std::vector<std::wstring> entries;
    for (const wchar_t* entry = buffer.data(); *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        entries.emplace_back(entry);
    }
    return entries;
}

// What is wrong with a language's text file, as a failure says it; empty
// when it is a UTF-16LE file with a byte-order mark and a [Translations]
// section.
std::string LanguageFileProblem(const std::string& language, const std::string& file) {
    const std::string which = language + ": " + file;
    if (!testsupport::FileExists(file)) return which + " does not exist";
    const std::string bytes = testsupport::ReadFileBytes(file);
    if (bytes.compare(0, 2, "\xFF\xFE", 2) != 0) return which + " is not UTF-16LE with a byte-order mark";
    for (const std::wstring& section : ProfileList(nullptr, testsupport::Widen(file))) {
        if (_wcsicmp(section.c_str(), L"Translations") == 0) return "";
    }
    return which + " has no [Translations] section";
}

// The language map as the file lists it.
struct LanguageMap {
    std::map<LANGID, std::string> full;       // 4-digit id = name
    std::map<unsigned, std::string> primary;  // 2-digit primary language = name
    std::vector<std::string> names;           // each name once, in the map's order

    // An id of the primary language whose four digits the map does not
    // list: the map finds it by the two digits only.
    LANGID ThroughPrimary(unsigned primaryLanguage) const {
        for (WORD sub = SUBLANG_DEFAULT; sub < 0x40; ++sub) {
            const LANGID id = MAKELANGID(primaryLanguage, sub);
            if (full.count(id) == 0) return id;
        }
        ADD_FAILURE() << "the map lists every sublanguage of " << std::hex << primaryLanguage;
        return 0;
    }
    // An id the map lists neither by four digits nor by two.
    LANGID Unlisted() const {
        for (unsigned language = 1; language < 0x100; ++language) {
            const LANGID id = MAKELANGID(language, SUBLANG_DEFAULT);
            if (primary.count(language) == 0 && full.count(id) == 0) return id;
        }
        ADD_FAILURE() << "the map lists every primary language";
        return 0;
    }
    // An id that chooses the language: its first 4-digit id, else one found
    // through its primary language.
    LANGID IdOf(const std::string& name) const {
        for (const auto& entry : full) {
            if (entry.second == name) return entry.first;
        }
        for (const auto& entry : primary) {
            if (entry.second == name) return ThroughPrimary(entry.first);
        }
        ADD_FAILURE() << "the map does not list " << name;
        return 0;
    }
    bool Lists(const std::string& name) const {
        return std::find(names.begin(), names.end(), name) != names.end();
    }
};

// A copy of the shipped language files and version file in a folder of its
// own, read through a ZnMultiLang object of that folder: the tests change no
// shipped file and no process-wide choice. Every language the map lists is
// tested by what its file holds; a language added to the map needs nothing
// here.
class ShippedTexts : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateDirectoryA((temp_ / "LangFiles").c_str(), nullptr));
        ASSERT_TRUE(testsupport::CopyFileTo(shipped_ + "LangFiles\\ZnMultiLang.ini", MapPath()));
        ASSERT_TRUE(testsupport::CopyFileTo(shipped_ + "version.ini", temp_ / "version.ini"));
        ReadMap();
        ASSERT_FALSE(map_.names.empty()) << "the map lists no language";
        ASSERT_TRUE(map_.Lists("English")) << "the map lists no English, the language every other falls back to";
        for (const std::string& language : map_.names) {
            // A missing file is left missing: the file test names it.
            if (!testsupport::FileExists(ShippedFile(language))) continue;
            const std::string folder = temp_ / ("LangFiles\\" + language);
            ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
            ASSERT_TRUE(testsupport::CopyFileTo(ShippedFile(language), folder + "\\" + language + ".ini"))
                << language;
        }
        texts_ = std::make_unique<vq::ZnMultiLang>(temp_.path());
    }

    std::string MapPath() const { return temp_ / "LangFiles\\ZnMultiLang.ini"; }
    std::string ShippedFile(const std::string& language) const {
        return shipped_ + "LangFiles\\" + language + "\\" + language + ".ini";
    }
    std::wstring LangFile(const std::string& language) const {
        return testsupport::Widen(temp_ / ("LangFiles\\" + language + "\\" + language + ".ini"));
    }
    void Select(const std::string& language) {
        texts_->SetLangID(map_.IdOf(language));
        ASSERT_EQ(language, texts_->GetLanguageName());
    }
    std::wstring Text(const wchar_t* key) { return texts_->GetText(key, false); }
    // The texts of every key the window looks up, in the language id chooses
    // (its own or English ones), must survive the code page of id whole.
    void ExpectTextsFitCodePageOf(LANGID id, const std::string& language) {
        SCOPED_TRACE(testing::Message() << language << ", language id " << std::hex << id);
        texts_->SetLangID(id);
        UINT codePage = 0;
        ASSERT_TRUE(AnsiCodePageOf(id, codePage)) << "the system knows no such language";
        ASSERT_NE(0u, codePage) << "the language has no ANSI code page: the message box cannot show its texts";
        for (const wchar_t* key : kKeys) {
            SCOPED_TRACE(testsupport::Narrow(key));
            const std::wstring text = Text(key);
            BOOL lost = FALSE;
            const int length =
                WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, nullptr, 0, nullptr, &lost);
            EXPECT_GT(length, 0);
            EXPECT_FALSE(lost) << "a character outside code page " << codePage;
        }
    }

    const std::string shipped_ = testsupport::ProgramFolder();
    testsupport::TempDir temp_;
    LanguageMap map_;
    std::unique_ptr<vq::ZnMultiLang> texts_;

private:
    void ReadMap() {
        char section[4096] = {};
        const DWORD length = GetPrivateProfileSectionA("Languages", section, sizeof(section), MapPath().c_str());
        ASSERT_LT(length, sizeof(section) - 2) << "the map does not fit the test's buffer";
        for (const char* entry = section; *entry != '\0'; entry += std::strlen(entry) + 1) {
            const std::string line = entry;
            const std::string::size_type equals = line.find('=');
            ASSERT_NE(std::string::npos, equals) << line;
            const std::string id = line.substr(0, equals);
            const std::string name = line.substr(equals + 1);
            ASSERT_TRUE((id.size() == 4 || id.size() == 2) &&
                        id.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos)
                << "the map's id is neither four hexadecimal digits nor two: " << line;
            ASSERT_FALSE(name.empty()) << line;
            const unsigned value = std::strtoul(id.c_str(), nullptr, 16);
            if (id.size() == 4) {
                map_.full[static_cast<LANGID>(value)] = name;
            } else {
                map_.primary[value] = name;
            }
            if (!map_.Lists(name)) map_.names.push_back(name);
        }
    }
};

TEST_F(ShippedTexts, EveryListedLanguageHasItsFile) {
    for (const std::string& language : map_.names) {
        EXPECT_EQ("", LanguageFileProblem(language, ShippedFile(language)));
    }
}

// The file test names the language and the file, and says what is wrong.
TEST(LanguageFileProblem, NamesTheLanguageTheFileAndTheFault) {
    const struct {
        const char* what;
        const char* bytes;      // null: no file; else written as they are
        const wchar_t* wide;    // else UTF-16LE with a byte-order mark
        const char* problem;    // empty: none
    } cases[] = {
        {"no file", nullptr, nullptr, "does not exist"},
        {"ANSI", "[Translations]\r\nSize=Taille\r\n", nullptr, "is not UTF-16LE with a byte-order mark"},
        {"UTF-8 with BOM", "\xEF\xBB\xBF[Translations]\r\nSize=Taille\r\n", nullptr,
         "is not UTF-16LE with a byte-order mark"},
        {"no section", nullptr, L"Size=Taille\r\n", "has no [Translations] section"},
        {"another section", nullptr, L"[Translation]\r\nSize=Taille\r\n", "has no [Translations] section"},
        {"well formed", nullptr, L"; texts\r\n[Translations]\r\nSize=Taille\r\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir temp;
        const std::string file = temp / "French.ini";
        if (c.bytes) {
            ASSERT_TRUE(testsupport::WriteFileBytes(file, c.bytes));
        }
        if (c.wide) {
            ASSERT_TRUE(testsupport::WriteFileWide(file, c.wide));
        }
        const std::string problem = LanguageFileProblem("French", file);
        if (*c.problem == '\0') {
            EXPECT_EQ("", problem);
        } else {
            EXPECT_EQ("French: " + file + " " + c.problem, problem);
        }
    }
}

// langid= of the shipped version file chooses a language the map lists (the
// shipped default is 0409, English; a language being tried names its own),
// never the fallback by accident. Empty, it takes the system's language.
TEST_F(ShippedTexts, VersionFileNamesTheVersionAndAListedLanguage) {
    // The shipped file, only read.
    EXPECT_FALSE(ReadVersionIni(L"common", L"version").empty());
    const std::wstring langid = ReadVersionIni(L"common", L"langid");
    if (langid.empty()) return;
    ASSERT_EQ(4u, langid.size()) << testsupport::Narrow(langid);
    ASSERT_EQ(std::wstring::npos, langid.find_first_not_of(L"0123456789ABCDEFabcdef")) << testsupport::Narrow(langid);
    const LANGID id = static_cast<LANGID>(std::wcstoul(langid.c_str(), nullptr, 16));
    EXPECT_TRUE(map_.full.count(id) != 0 || map_.primary.count(id & 0xFFu) != 0)
        << "langid=" << testsupport::Narrow(langid) << " is not in the map: the window would show English";
}

// English holds every key the window looks up. Every other language holds
// its own text of a key, or leaves the key to English; a key the file holds
// and English does not is a misspelt one.
TEST_F(ShippedTexts, EveryKeyResolvesInEveryLanguageOrFallsBackToEnglish) {
    const std::wstring english = LangFile("English");
    const std::vector<std::wstring> englishKeys = ProfileList(L"Translations", english);
    for (const wchar_t* key : kKeys) {
        SCOPED_TRACE(testsupport::Narrow(key));
        const std::wstring text = texts_->ReadTranslation(english.c_str(), key);
        EXPECT_NE(kMissing, text) << "English lacks a key";
        EXPECT_FALSE(text.empty());
    }
    for (const std::string& language : map_.names) {
        SCOPED_TRACE(language);
        Select(language);
        const std::wstring own = LangFile(language);
        for (const wchar_t* key : kKeys) {
            SCOPED_TRACE(testsupport::Narrow(key));
            const std::wstring stored = texts_->ReadTranslation(own.c_str(), key);
            if (stored == kMissing) {
                EXPECT_EQ(texts_->ReadTranslation(english.c_str(), key), Text(key));
            } else {
                EXPECT_FALSE(stored.empty());
                EXPECT_EQ(stored, Text(key));
            }
        }
        for (const std::wstring& key : ProfileList(L"Translations", own)) {
            EXPECT_TRUE(std::find(englishKeys.begin(), englishKeys.end(), key) != englishKeys.end())
                << "a key English does not have: " << testsupport::Narrow(key);
        }
    }
}

// Each id of the map and each primary language shows texts its code page
// holds, as the system gives it for the id.
TEST_F(ShippedTexts, TextsFitTheirLanguagesCodePage) {
    for (const auto& entry : map_.full) ExpectTextsFitCodePageOf(entry.first, entry.second);
    for (const auto& entry : map_.primary) ExpectTextsFitCodePageOf(static_cast<LANGID>(entry.first), entry.second);
}

// The status line is the "Uninstalling..." text followed directly by the
// name, so the text keeps its trailing space (quoted in the files).
TEST_F(ShippedTexts, StatusPrefixKeepsItsTrailingSpace) {
    for (const std::string& language : map_.names) {
        SCOPED_TRACE(language);
        Select(language);
        const std::wstring text = Text(L"Uninstalling...");
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(L' ', text.back());
        EXPECT_NE(L' ', text[text.size() - 2]);
        EXPECT_EQ(std::wstring::npos, text.find(L'"'));
    }
}

// The files are UTF-16: umlauts come through intact. German leaves "OK",
// the same word, to English.
TEST_F(ShippedTexts, GermanKeepsItsUmlauts) {
    if (!map_.Lists("German")) GTEST_SKIP() << "the map lists no German";
    Select("German");
    EXPECT_EQ(L"Gr\u00F6\u00DFe", Text(L"Size"));
    EXPECT_EQ(L"Schlie\u00DFen", Text(L"Close"));
    EXPECT_EQ(kMissing, texts_->ReadTranslation(LangFile("German").c_str(), L"OK"));
    EXPECT_EQ(L"OK", Text(L"OK"));
}

// The shipped map chooses each language it lists by the four digits, then
// by the primary language's two; an id it lists in neither form gets English.
TEST_F(ShippedTexts, MapChoosesTheLanguageByIdThenPrimaryLanguage) {
    std::vector<std::pair<LANGID, std::string>> cases(map_.full.begin(), map_.full.end());
    for (const auto& entry : map_.primary) cases.emplace_back(map_.ThroughPrimary(entry.first), entry.second);
    cases.emplace_back(map_.Unlisted(), "English");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "language id " << std::hex << c.first);
        texts_->SetLangID(c.first);
        EXPECT_EQ(c.second, texts_->GetLanguageName());
    }
}

// The shipped map names the same language in both forms, so it cannot show
// which form is asked first. Here the copy gets a language id whose rows
// differ: the two-digit row, written first, names one shipped language, the
// four-digit row another; the four digits win, and another sublanguage of
// the same primary language gets the two digits' language.
TEST_F(ShippedTexts, FourDigitsWinOverTwoDigitsThatNameAnotherLanguage) {
    if (map_.names.size() < 2) GTEST_SKIP() << "the map lists only one language";
    const LANGID id = map_.Unlisted();
    const unsigned primaryLanguage = PRIMARYLANGID(id);
    char fullKey[8] = {};
    char primaryKey[8] = {};
    std::snprintf(fullKey, sizeof(fullKey), "%04X", id);
    std::snprintf(primaryKey, sizeof(primaryKey), "%02X", primaryLanguage);
    const LANGID otherSublanguage = MAKELANGID(primaryLanguage, SUBLANGID(id) + 1);
    const struct {
        std::string full;
        std::string primary;
    } cases[] = {{map_.names[0], map_.names[1]}, {map_.names[1], map_.names[0]}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << fullKey << "=" << c.full << ", " << primaryKey << "=" << c.primary);
        ASSERT_TRUE(WritePrivateProfileStringA("Languages", primaryKey, c.primary.c_str(), MapPath().c_str()));
        ASSERT_TRUE(WritePrivateProfileStringA("Languages", fullKey, c.full.c_str(), MapPath().c_str()));
        texts_->SetLangID(id);
        EXPECT_EQ(c.full, texts_->GetLanguageName());
        texts_->SetLangID(otherSublanguage);
        EXPECT_EQ(c.primary, texts_->GetLanguageName());
    }
}

}  // namespace
