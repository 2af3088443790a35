#include <gtest/gtest.h>

#include <cwchar>
#include <set>
#include <string>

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

// Keys German leaves to the English file on purpose (the same word).
const std::set<std::wstring> kGermanFallbacks = {L"OK"};

const wchar_t kMissing[] = L"Error 737";

std::wstring LangFile(const char* language) {
    return testsupport::Widen(testsupport::ProgramFolder() + "LangFiles\\" + language + "\\" + language + ".ini");
}

// The shipped language files beside Setup.exe, read through the process's
// own GetLangText. The language is chosen as the main window does it: the
// version file's "langid", read as hexadecimal, goes to SelectLangID. The
// German cases put a version file with langid 0407 in place of the shipped
// one for the time of the test.
class ShippedTexts : public ::testing::Test {
protected:
    void SetUp() override {
        savedId_ = vq::ZnMultiLang::Instance()->GetLangID();
        versionPath_ = testsupport::ProgramFolder() + "version.ini";
        ASSERT_TRUE(testsupport::FileExists(versionPath_));
        shipped_ = testsupport::ReadFileBytes(versionPath_);
    }
    void TearDown() override {
        testsupport::WriteFileBytes(versionPath_, shipped_);
        vq::ZnMultiLang::Instance()->SetLangID(savedId_);
    }
    static void SelectFromVersionFile() {
        const UnicodeString langid = ReadVersionIni(L"common", L"langid");
        ASSERT_FALSE(langid.empty());
        SelectLangID(static_cast<int>(std::wcstol(langid.c_str(), nullptr, 16)));
    }
    void UseGerman() {
        ASSERT_TRUE(testsupport::WriteFileBytes(versionPath_, "[common]\r\nversion=3.0.0\r\nlangid=0407\r\n"));
        SelectFromVersionFile();
    }

    std::string versionPath_;
    std::string shipped_;
    LANGID savedId_ = 0;
};

TEST_F(ShippedTexts, VersionFileNamesTheVersionAndEnglish) {
    EXPECT_FALSE(ReadVersionIni(L"common", L"version").empty());
    EXPECT_EQ(L"0409", ReadVersionIni(L"common", L"langid"));
    SelectFromVersionFile();
    EXPECT_EQ(0x0409, vq::ZnMultiLang::Instance()->GetLangID());
    EXPECT_EQ("English", vq::ZnMultiLang::Instance()->GetLanguageName());
}

TEST_F(ShippedTexts, EveryKeyResolvesInEnglish) {
    SelectFromVersionFile();
    const std::wstring english = LangFile("English");
    for (const wchar_t* key : kKeys) {
        SCOPED_TRACE(testsupport::Narrow(key));
        const std::wstring stored = vq::ZnMultiLang::Instance()->ReadTranslation(english.c_str(), key);
        EXPECT_NE(kMissing, stored);
        EXPECT_FALSE(stored.empty());
        EXPECT_EQ(stored, GetLangText(key));
    }
}

// German comes from its own file, umlauts intact; the keys it leaves out
// come from English through the fallback.
TEST_F(ShippedTexts, EveryKeyResolvesInGermanOrFallsBackToEnglish) {
    UseGerman();
    EXPECT_EQ("German", vq::ZnMultiLang::Instance()->GetLanguageName());
    const std::wstring german = LangFile("German");
    const std::wstring english = LangFile("English");
    for (const wchar_t* key : kKeys) {
        SCOPED_TRACE(testsupport::Narrow(key));
        const std::wstring own = vq::ZnMultiLang::Instance()->ReadTranslation(german.c_str(), key);
        if (kGermanFallbacks.count(key)) {
            EXPECT_EQ(kMissing, own);
            EXPECT_EQ(vq::ZnMultiLang::Instance()->ReadTranslation(english.c_str(), key), GetLangText(key));
        } else {
            EXPECT_NE(kMissing, own);
            EXPECT_FALSE(own.empty());
            EXPECT_EQ(own, GetLangText(key));
        }
    }
    EXPECT_EQ(L"Gr\u00F6\u00DFe", GetLangText(L"Size"));
    EXPECT_EQ(L"Schlie\u00DFen", GetLangText(L"Close"));
    EXPECT_EQ(L"OK", GetLangText(L"OK"));
}

// The message box narrows its texts to the ANSI code page: every German
// text is Western (code page 1252) and survives that whole.
TEST_F(ShippedTexts, GermanTextsFitTheWesternCodePage) {
    UseGerman();
    for (const wchar_t* key : kKeys) {
        SCOPED_TRACE(testsupport::Narrow(key));
        const std::wstring text = GetLangText(key);
        BOOL lost = FALSE;
        const int length = WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, nullptr, 0,
                                               nullptr, &lost);
        EXPECT_GT(length, 0);
        EXPECT_FALSE(lost);
    }
}

// The status line is the "Uninstalling..." text followed directly by the
// name, so the text keeps its trailing space (quoted in the files).
TEST_F(ShippedTexts, StatusPrefixKeepsItsTrailingSpace) {
    SelectFromVersionFile();
    const std::wstring english = GetLangText(L"Uninstalling...");
    UseGerman();
    const std::wstring german = GetLangText(L"Uninstalling...");
    for (const std::wstring& text : {english, german}) {
        SCOPED_TRACE(testsupport::Narrow(text));
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(L' ', text.back());
        EXPECT_NE(L' ', text[text.size() - 2]);
        EXPECT_EQ(std::wstring::npos, text.find(L'"'));
    }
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
        SelectLangID(c.id);
        EXPECT_EQ(c.name, vq::ZnMultiLang::Instance()->GetLanguageName());
    }
}

}  // namespace
