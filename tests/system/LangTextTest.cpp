/*
 * Tests the ZnMultiLang text class against files laid out under a temporary program folder.
 * LangFolder writes the map from language ids to names and one UTF-16 text file per language, and
 * the LangTexts fixture points a fresh instance at that same folder. Parameterised cases cover how
 * an id becomes a language name and file path, and how a key falls back from the selected language
 * to English and then to the key itself. The last group works on the process-wide instance through
 * GetLangText and SelectLangID, laying its files in the real program folder and setting any
 * existing tree aside for the test.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/TestSupport.h"
#include "system/IniAccess.h"

namespace {

using testsupport::TempDir;

// A program folder with a LangFiles tree: the map "ZnMultiLang.ini" (ANSI)
// and one UTF-16 text file per language.
class LangFolder {
public:
    // The root is the given folder plus "LangFiles\", so the folder must end in a separator; a
    // directory that already exists is kept.
    explicit LangFolder(const std::string& folder) : root_(folder + "LangFiles\\") {
        CreateDirectoryA(root_.c_str(), nullptr);
    }
    // A failed write ends only this helper through ASSERT_TRUE; the calling test goes on with the
    // failure recorded.
    void WriteMap(const std::string& languagesSection) {
        ASSERT_TRUE(testsupport::WriteFileBytes(root_ + "ZnMultiLang.ini", "[Languages]\r\n" + languagesSection));
    }
    // Each text file is named after its language and sits in a folder of the same name, e.g.
    // LangFiles\Chinese\Chinese.ini.
    void WriteTexts(const std::string& language, const std::wstring& translations) {
        const std::string folder = root_ + language + "\\";
        CreateDirectoryA(folder.c_str(), nullptr);
        ASSERT_TRUE(testsupport::WriteFileWide(folder + language + ".ini", L"[Translations]\r\n" + translations));
    }
    const std::string& root() const { return root_; }

private:
    std::string root_;
};

class LangTexts : public ::testing::Test {
protected:
    // Members are built in declaration order, so dir_ exists before files_ and lang_ take its
    // path, and both share one program folder.
    LangTexts() : files_(dir_.path()), lang_(dir_.path()) {}
    TempDir dir_;
    LangFolder files_;
    vq::ZnMultiLang lang_;
};

// ------------------------------------------------------ language choice
// The map is asked for the 4-digit id, then for the 2 digits of the primary
// language (id AND 0x3FF, low 8 bits); "Error 737" counts as missing, and
// with nothing found the language is English.

struct ChoiceCase {
    LANGID id;
    const char* map;  // null: no map file
    const char* name;
};

// Lets gtest print a case readably in failure messages, with the id in hex.
void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << "id " << std::hex << c.id << ", map " << (c.map ? c.map : "(none)");
}

class LanguageChoice : public LangTexts, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(LanguageChoice, NameComesFromTheMap) {
    const ChoiceCase c = GetParam();
    if (c.map) files_.WriteMap(c.map);
    lang_.SetLangID(c.id);
    EXPECT_EQ(c.name, lang_.GetLanguageName());
    // The expected path is checked in both its narrow and its wide form.
    const std::string expectedPath = files_.root() + c.name + "\\" + c.name + ".ini";
    const vq::LangFilePath path = lang_.GetLanguageFilePath();
    EXPECT_EQ(expectedPath, path.narrow);
    EXPECT_EQ(testsupport::Widen(expectedPath), path.wide);
}

// The 4-digit key for 0x0C04 is absent; 0x0C04 AND 0x3FF gives 0x004, so "04" finds Chinese.
// 0x0123 AND 0x3FF keeps 0x123, and its low 8 bits give "23". For 0x0409 the full id wins over
// "09" whichever line comes first. For 0x0407 neither "0407" nor "07" exists, so the result is
// English.
INSTANTIATE_TEST_SUITE_P(
    Maps, LanguageChoice,
    ::testing::Values(ChoiceCase{0x0804, "04=Chinese\r\n", "Chinese"},
                      ChoiceCase{0x0804, "0804=Error 737\r\n04=Chinese\r\n", "Chinese"},
                      ChoiceCase{0x0804, "0804=SimpChinese\r\n04=Chinese\r\n", "SimpChinese"},
                      ChoiceCase{0x0C04, "04=Chinese\r\n", "Chinese"},
                      ChoiceCase{0x0409, "09=Amerish\r\n", "Amerish"},
                      ChoiceCase{0x0409, "0409=American\r\n09=Amerish\r\n", "American"},
                      ChoiceCase{0x0409, "09=Amerish\r\n0409=American\r\n", "American"},
                      ChoiceCase{0x0123, "0123=Error 737\r\n23=Odd\r\n", "Odd"},
                      ChoiceCase{0x0407, "0409=American\r\n", "English"},
                      ChoiceCase{0x0804, "0804=Error 737\r\n04=Error 737\r\n", "English"},
                      ChoiceCase{0x0804, "", "English"},
                      ChoiceCase{0x0804, nullptr, "English"}));

// The given folder is kept as the app folder, and the English folder always sits below it.
TEST_F(LangTexts, FoldersLieUnderTheGivenProgramFolder) {
    EXPECT_EQ(dir_.path(), lang_.GetAppFolder());
    EXPECT_EQ(dir_.path() + "LangFiles\\English\\", lang_.GetEnglishFolder());
}

// A default-built instance takes the system default language id and this program's folder;
// SetLangID then replaces the id.
TEST(ZnMultiLang, StartsWithTheSystemLanguageInTheProgramFolder) {
    vq::ZnMultiLang lang;
    EXPECT_EQ(GetSystemDefaultLangID(), lang.GetLangID());
    EXPECT_EQ(testsupport::ProgramFolder(), lang.GetAppFolder());
    lang.SetLangID(0x0804);
    EXPECT_EQ(0x0804, lang.GetLangID());
}

// ---------------------------------------------------------- text lookup
// The selected language's text, else the English one, else the key. Only
// the selected language's text is unescaped ("\n" -> line feed).

struct TextCase {
    const char* about;
    const wchar_t* chinese;  // null: no Chinese file
    const wchar_t* english;  // null: no English file
    bool unescape;
    const wchar_t* expected;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.about; }

class TextLookup : public LangTexts, public ::testing::WithParamInterface<TextCase> {};

// Chinese is selected through the "04" line, and each case varies which text files exist and what
// they hold.
TEST_P(TextLookup, FallsBackToEnglishThenToTheKey) {
    const TextCase c = GetParam();
    files_.WriteMap("04=Chinese\r\n");
    if (c.chinese) files_.WriteTexts("Chinese", c.chinese);
    if (c.english) files_.WriteTexts("English", c.english);
    lang_.SetLangID(0x0804);
    EXPECT_EQ(std::wstring(c.expected), lang_.GetText(L"Title", c.unescape)) << c.about;
}

// In the last case the file holds backslash, backslash, n, n. The first backslash stays, the
// following backslash-n pair becomes a line feed, and the scan goes on at the final n, so a
// backslash has no escape of its own. English text is never unescaped, even when unescaping is
// asked for.
INSTANTIATE_TEST_SUITE_P(
    Files, TextLookup,
    ::testing::Values(
        TextCase{"selected language", L"Title=\u4E2D\u6587\r\n", L"Title=Setup\r\n", false, L"\u4E2D\u6587"},
        TextCase{"key only in English", L"Other=x\r\n", L"Title=Setup\r\n", false, L"Setup"},
        TextCase{"key only in English, unescape asked", L"Other=x\r\n", L"Title=a\\nb\r\n", true, L"a\\nb"},
        TextCase{"no text file for the language", nullptr, L"Title=Setup\r\n", false, L"Setup"},
        TextCase{"selected text is the missing mark", L"Title=Error 737\r\n", L"Title=Setup\r\n", false, L"Setup"},
        TextCase{"English text is the missing mark", L"Other=x\r\n", L"Title=Error 737\r\n", false, L"Title"},
        TextCase{"key nowhere", L"Other=x\r\n", L"Other=y\r\n", false, L"Title"},
        TextCase{"no files at all", nullptr, nullptr, false, L"Title"},
        TextCase{"empty text is a text", L"Title=\r\n", L"Title=Setup\r\n", false, L""},
        TextCase{"unescape", L"Title=a\\nb\r\n", nullptr, true, L"a\nb"},
        TextCase{"no unescape", L"Title=a\\nb\r\n", nullptr, false, L"a\\nb"},
        TextCase{"unescape every one", L"Title=\\n\\nx\\n\r\n", nullptr, true, L"\n\nx\n"},
        TextCase{"unescape continues after the line feed", L"Title=\\\\nn\r\n", nullptr, true, L"\\\nn"}));

// With no map English becomes the selected language, so its file path is reported and its text is
// unescaped.
TEST_F(LangTexts, WithoutAMapTheEnglishFileIsTheSelectedOne) {
    files_.WriteTexts("English", L"Title=a\\nb\r\n");
    lang_.SetLangID(0x0804);
    EXPECT_EQ(files_.root() + "English\\English.ini", lang_.GetLanguageFilePath().narrow);
    // As the selected language's text it is unescaped.
    EXPECT_EQ(L"a\nb", lang_.GetText(L"Title", true));
}

// A name from the map is reported even when its folder does not exist; the lookup still falls back
// to English.
TEST_F(LangTexts, NamedLanguageWithoutFolderFallsBackToEnglish) {
    files_.WriteMap("0804=Klingon\r\n");
    files_.WriteTexts("English", L"Title=Setup\r\n");
    lang_.SetLangID(0x0804);
    EXPECT_EQ("Klingon", lang_.GetLanguageName());
    EXPECT_EQ(L"Setup", lang_.GetText(L"Title", false));
}

TEST_F(LangTexts, LongTranslationArrivesCutTo4095) {
    files_.WriteMap("04=Chinese\r\n");
    const std::wstring longText(5000, L'\u4E2D');
    files_.WriteTexts("Chinese", L"Title=" + longText + L"\r\n");
    lang_.SetLangID(0x0804);
    // Of 5000 characters, only the first 4095 come back.
    EXPECT_EQ(longText.substr(0, 4095), lang_.GetText(L"Title", false));
}

// Only the program folder is kept: a changed map or text file is seen by the
// next lookup.
TEST_F(LangTexts, EveryLookupReadsTheFilesAgain) {
    files_.WriteMap("04=Chinese\r\n");
    files_.WriteTexts("Chinese", L"Title=first\r\n");
    // German is written now but is used only once the map changes.
    files_.WriteTexts("German", L"Title=Erste\r\n");
    lang_.SetLangID(0x0804);
    EXPECT_EQ(L"first", lang_.GetText(L"Title", false));

    files_.WriteTexts("Chinese", L"Title=second\r\n");
    EXPECT_EQ(L"second", lang_.GetText(L"Title", false));

    // Changing the map file alone sends the next lookup to German, without another SetLangID.
    files_.WriteMap("04=German\r\n");
    EXPECT_EQ(L"Erste", lang_.GetText(L"Title", false));
}

// ReadTranslation returns the "Error 737" mark both for a missing key and for a file that does not
// exist.
TEST_F(LangTexts, ReadTranslationMarksMissingEntries) {
    files_.WriteTexts("English", L"Title=Setup\r\n");
    const std::wstring file = testsupport::Widen(lang_.GetEnglishFolder() + "English.ini");
    EXPECT_EQ(L"Setup", lang_.ReadTranslation(file.c_str(), L"Title"));
    EXPECT_EQ(L"Error 737", lang_.ReadTranslation(file.c_str(), L"Other"));
    EXPECT_EQ(L"Error 737", lang_.ReadTranslation(L"C:\\no such folder\\x.ini", L"Title"));
}

// ------------------------------------------- the process-wide instance
// GetLangText and SelectLangID work on the one instance, whose files lie
// under this program's folder (bin\). The test lays its own LangFiles there,
// putting any existing one aside for the time of the test.

class ProcessLangTexts : public ::testing::Test {
protected:
    // The process id in the aside name gives each process a distinct name for the set-aside tree.
    void SetUp() override {
        live_ = testsupport::ProgramFolder() + "LangFiles";
        aside_ = live_ + ".aside-" + std::to_string(GetCurrentProcessId());
        if (testsupport::DirectoryExists(live_)) {
            ASSERT_TRUE(MoveFileA(live_.c_str(), aside_.c_str()));
        }
        // The instance's id is saved so that tests which change it leave it as they found it.
        savedId_ = vq::ZnMultiLang::Instance()->GetLangID();
    }
    // The id is restored first, then the test's tree is removed, and only then is the set-aside
    // folder moved back into its place.
    void TearDown() override {
        vq::ZnMultiLang::Instance()->SetLangID(savedId_);
        testsupport::RemoveTree(live_);
        if (testsupport::DirectoryExists(aside_)) MoveFileA(aside_.c_str(), live_.c_str());
    }
    std::string live_;
    std::string aside_;
    LANGID savedId_ = 0;
};

// GetLangText leaves English fallback text unescaped, returns the key when no file has it, and
// follows a new SelectLangID; 0x0409 has no map line, so it reads English.
TEST_F(ProcessLangTexts, GetLangTextReadsTheProgramsLanguageFiles) {
    LangFolder files(testsupport::ProgramFolder());
    files.WriteMap("0407=German\r\n");
    files.WriteTexts("German", L"Title=Einrichtung\r\n");
    files.WriteTexts("English", L"Title=Setup\r\nOnlyEnglish=a\\nb\r\n");

    SelectLangID(0x0407);
    EXPECT_EQ(UnicodeString(L"Einrichtung"), GetLangText(L"Title"));
    EXPECT_EQ(UnicodeString(L"a\\nb"), GetLangText(L"OnlyEnglish"));
    EXPECT_EQ(UnicodeString(L"NoSuchKey"), GetLangText(L"NoSuchKey"));

    SelectLangID(0x0409);
    EXPECT_EQ(UnicodeString(L"Setup"), GetLangText(L"Title"));
}

// Only the low 16 bits are kept: 0x70804 becomes 0x0804.
TEST_F(ProcessLangTexts, SelectLangIDKeepsTheLow16Bits) {
    SelectLangID(0x70804);
    EXPECT_EQ(0x0804, vq::ZnMultiLang::Instance()->GetLangID());
    SelectLangID(0x0409);
    EXPECT_EQ(0x0409, vq::ZnMultiLang::Instance()->GetLangID());
}

// Instance returns the same pointer on every call.
TEST(ZnMultiLangInstance, IsOneObjectInTheProgramFolder) {
    vq::ZnMultiLang* first = vq::ZnMultiLang::Instance();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, vq::ZnMultiLang::Instance());
    EXPECT_EQ(testsupport::ProgramFolder(), first->GetAppFolder());
}

}  // namespace
