// INI reading and the translated texts of the user interface.
//
//   vq::IniAccessor      an INI file opened for ANSI string and integer reads
//   vq::ReadIniStringW   one wide read of one key, no reader object needed
//   vq::AnsiToWide, vq::HexDigits, vq::DirectoryPart   small text helpers
//   vq::GetProgramFilePath                             the running program's path
//   vq::ZnMultiLang      the language id, the language map and the text files
//   GetLangText, SelectLangID                          the window's way in
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/vcl/VclString.h"

namespace vq {

// Reads one INI file through the ANSI private-profile functions. Construct on
// the stack, Open once, read, and let the destructor close it: closing makes
// the system drop its cached copy of the file.
class IniAccessor {
public:
    IniAccessor();
    ~IniAccessor();
    IniAccessor(const IniAccessor&) = delete;
    IniAccessor& operator=(const IniAccessor&) = delete;

    // Binds the file (which need not exist). False only when the scratch
    // buffer cannot be had; the reader is then closed.
    bool Open(const char* file);
    bool IsOpen() const;
    void Close();

    // out := the value, or defaultText when there is none. A null key (or
    // section) reads the list of keys (or sections); out then holds the
    // first name only.
    void ReadString(const char* section, const char* key, const char* defaultText, std::string& out);
    void ReadInt(const char* section, const char* key, int defaultValue, int* out);

    // Characters in the scratch buffer: 128 after Open, doubled as texts
    // need it, 0 when not open.
    std::uint32_t BufferSize() const { return bufferSize; }

private:
    std::string fileName;
    std::unique_ptr<char[]> buffer;
    std::uint32_t bufferSize;
};

// out := the value of key, read with the wide private-profile function into a
// buffer of 4096 characters; a longer value arrives cut to 4095.
void ReadIniStringW(const wchar_t* file, const wchar_t* section, const wchar_t* key,
                    const wchar_t* defaultText, std::wstring& out);

// CP_ACP text to UTF-16.
std::wstring AnsiToWide(const std::string& text);
// Writes the low 4 x count bits of value as count upper-case hexadecimal
// digits, most significant first; writes no terminator.
void HexDigits(unsigned value, char* out, int count);
// The path up to and including its last backslash; empty when it has none.
std::string DirectoryPart(const std::string& path);
// Full path of the program file.
std::string GetProgramFilePath();

// A path in the two forms the lookups need.
struct LangFilePath {
    std::string narrow;
    std::wstring wide;  // AnsiToWide(narrow)
};

// The translated texts of the user interface. The files lie under the
// program's folder P\:
//   P\LangFiles\ZnMultiLang.ini        [Languages] 4- or 2-digit hex id = name
//   P\LangFiles\<name>\<name>.ini      [Translations] key = text (UTF-16)
//   P\LangFiles\English\English.ini    the fallback
// "Error 737" is the default of every lookup and counts as a missing entry.
class ZnMultiLang {
public:
    // The process-wide instance, made on first use and never destroyed.
    static ZnMultiLang* Instance();

    ZnMultiLang();
    // An object that looks for its files under folder (with its trailing
    // backslash) in place of the program's folder.
    explicit ZnMultiLang(const std::string& folder);
    ZnMultiLang(const ZnMultiLang&) = delete;
    ZnMultiLang& operator=(const ZnMultiLang&) = delete;

    void SetLangID(LANGID id) { langId = id; }
    LANGID GetLangID() const { return langId; }

    // The text of key in the current language, else in English, else the key
    // itself. With unescape, "\n" in the current language's text becomes a
    // line feed.
    std::wstring GetText(const wchar_t* key, bool unescape);
    // The current language's name from the map; "English" when it has none.
    std::string GetLanguageName();
    LangFilePath GetLanguageFilePath();
    std::string GetEnglishFolder();
    std::wstring ReadTranslation(const wchar_t* file, const wchar_t* key);
    std::string GetAppFolder();

private:
    std::string LangFilesFolder();

    LANGID langId;
    std::string appFolder;
};

}  // namespace vq

// The translated text of key (no unescaping), through the process-wide
// instance.
UnicodeString GetLangText(const wchar_t* key);
// Chooses the language of GetLangText; only the low 16 bits of id are kept.
void SelectLangID(int id);
