/*
 * Reads INI files for the interface's translated texts. IniAccessor binds one file name and owns a
 * scratch buffer, and it retries each ANSI read with a larger buffer until the value fits.
 * ReadIniStringW does a single wide read into a fixed buffer. ZnMultiLang ties these together:
 * GetText looks up the current language id in hex in the language map to get a language name. It
 * then reads the key from that language's file, falls back to the English file, and finally
 * returns the key itself. The program folder is taken from the program path and cached once found,
 * and SelectLangID changes the id used by later lookups.
 */
#include "system/IniAccess.h"

#include <cstring>
#include <cwchar>
#include <vector>

#include "platform/Assert.h"

namespace vq {

namespace {

// IniAccessor::ReadString grows its buffer from this size by doubling: 128, 256, 512 and so on.
constexpr std::uint32_t kInitialBufferSize = 128;
constexpr DWORD kWideReadSize = 4096;

// The default of every language lookup; a value equal to it counts as missing.
const char kMissing[] = "Error 737";
const wchar_t kMissingW[] = L"Error 737";

// "\n" (backslash, n) -> line feed, scanning on after each replacement.
void ReplaceEscapedLineFeeds(std::wstring& text) {
    // After a replacement the new line feed sits at at, so the search goes on from at + 1; for
    // example, backslash-n in "a\nb" becomes a single line feed between a and b.
    for (std::wstring::size_type at = text.find(L"\\n"); at != std::wstring::npos;
         at = text.find(L"\\n", at + 1)) {
        text.replace(at, 2, 1, L'\n');
    }
}

}  // namespace

// ---------------------------------------------------------------- IniAccessor

IniAccessor::IniAccessor() : bufferSize(0) {}

IniAccessor::~IniAccessor() { Close(); }

// Only allocates the buffer and remembers the name; the file itself is first touched by a read.
bool IniAccessor::Open(const char* file) {
    VQ_ASSERT(!IsOpen());
    try {
        // If the allocation throws, Close in the handler puts bufferSize back to 0, so BufferSize
        // and IsOpen agree again.
        bufferSize = kInitialBufferSize;
        buffer.reset();
        buffer.reset(new char[kInitialBufferSize]);
        fileName = file;
        return true;
    } catch (...) {
        Close();
        return false;
    }
}

// Openness is the presence of the buffer, not of a file name; a failed Open clears both.
bool IniAccessor::IsOpen() const { return buffer != nullptr; }

// On an already closed reader this only resets fields that are already empty, so the destructor
// may follow an explicit Close.
void IniAccessor::Close() {
    if (!fileName.empty()) {
        // Makes the system drop its cached copy of the file.
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, fileName.c_str());
    }
    fileName.clear();
    buffer.reset();
    bufferSize = 0;
}

void IniAccessor::ReadString(const char* section, const char* key, const char* defaultText,
                             std::string& out) {
    // A closed reader has no buffer to grow: the loop below would never end.
    VQ_ASSERT(IsOpen());
    // The list forms end in two NULs. A text that exactly fills the buffer
    // returns the same count as a cut one, so it counts as cut.
    const DWORD terminators = (section != nullptr && key != nullptr) ? 1 : 2;
    // Worked case: a 200-character value with a 128 buffer returns 127, and 127 + 1 < 128 fails,
    // so the buffer grows to 256; then 200 + 1 < 256 holds and the text is kept.
    for (;;) {
        const DWORD copied =
            GetPrivateProfileStringA(section, key, defaultText, buffer.get(), bufferSize, fileName.c_str());
        if (copied + terminators < bufferSize) {
            // strnlen stops at the first NUL, which is why a list read keeps only its first name.
            out.assign(buffer.get(), strnlen(buffer.get(), bufferSize));
            return;
        }
        // The new block comes first, so size and block never disagree.
        std::unique_ptr<char[]> larger(new char[bufferSize * 2]);
        buffer = std::move(larger);
        bufferSize *= 2;
    }
}

// Needs no buffer, so it does not check IsOpen; the UINT result is cast back to int, so a negative
// default comes back as it went in.
void IniAccessor::ReadInt(const char* section, const char* key, int defaultValue, int* out) {
    *out = static_cast<int>(GetPrivateProfileIntA(section, key, defaultValue, fileName.c_str()));
}

// ------------------------------------------------------------- free helpers

void ReadIniStringW(const wchar_t* file, const wchar_t* section, const wchar_t* key,
                    const wchar_t* defaultText, std::wstring& out) {
    // Zero-filled so that wcsnlen below ends inside the buffer even if the call writes nothing.
    std::vector<wchar_t> buffer(kWideReadSize, L'\0');
    GetPrivateProfileStringW(section, key, defaultText, buffer.data(), kWideReadSize, file);
    out.assign(buffer.data(), wcsnlen(buffer.data(), kWideReadSize));
}

// Two conversions: the first only measures, and the second writes into a zero-filled buffer one
// longer, so the result ends even though the input carries no terminator.
std::wstring AnsiToWide(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int length = static_cast<int>(text.size());
    const int count = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
    // Text the code page cannot convert gives the empty text, the same as empty input.
    if (count <= 0) return std::wstring();
    std::vector<wchar_t> buffer(static_cast<size_t>(count) + 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), length, buffer.data(), count + 1);
    return std::wstring(buffer.data(), wcsnlen(buffer.data(), buffer.size()));
}

// For example, value 0x0409 with count 4 gives "0409", and value 0x009 with count 2 gives "09".
void HexDigits(unsigned value, char* out, int count) {
    static const char digits[] = "0123456789ABCDEF";
    for (int i = count - 1; i >= 0; --i) {
        out[i] = digits[value & 0xF];
        value >>= 4;
    }
}

std::string DirectoryPart(const std::string& path) {
    const std::string::size_type slash = path.rfind('\\');
    if (slash == std::string::npos) return std::string();
    return path.substr(0, slash + 1);
}

std::string GetProgramFilePath() {
    DWORD size = 128;
    for (;;) {
        std::vector<char> buffer(size, '\0');
        const DWORD length = GetModuleFileNameA(nullptr, buffer.data(), size);
        // A cut path fills the whole buffer; 0 (failure) gives the empty text.
        if (length < size) return std::string(buffer.data(), length);
        // The buffer doubles until the path fits: 128, 256, 512 and so on.
        size *= 2;
    }
}

// ---------------------------------------------------------------- ZnMultiLang

ZnMultiLang* ZnMultiLang::Instance() {
    // Lives until the process ends: worker threads may still ask for texts.
    static ZnMultiLang* const instance = new ZnMultiLang();
    return instance;
}

// Starts with the system's default language; SetLangID replaces it.
ZnMultiLang::ZnMultiLang() : langId(GetSystemDefaultLangID()) {}

ZnMultiLang::ZnMultiLang(const std::string& folder) : langId(GetSystemDefaultLangID()), appFolder(folder) {}

// Only a non-empty result is cached; an empty one is worked out again on the next call.
std::string ZnMultiLang::GetAppFolder() {
    if (appFolder.empty()) appFolder = DirectoryPart(GetProgramFilePath());
    return appFolder;
}

std::string ZnMultiLang::LangFilesFolder() { return GetAppFolder() + "LangFiles\\"; }

std::string ZnMultiLang::GetEnglishFolder() { return LangFilesFolder() + "English\\"; }

// The map is opened anew on each call and closed by the reader's destructor on every return.
std::string ZnMultiLang::GetLanguageName() {
    IniAccessor map;
    if (!map.Open((LangFilesFolder() + "ZnMultiLang.ini").c_str())) return "English";

    std::string name;
    // Five characters: four hex digits and the terminator left by the zero initialiser; 0x0409
    // gives the key "0409".
    char fullKey[5] = {};
    HexDigits(langId, fullKey, 4);
    map.ReadString("Languages", fullKey, kMissing, name);
    if (name != kMissing) return name;

    char primaryKey[3] = {};
    // Next tries the primary language bits alone: 0x0409 & 0x3FF = 0x009, read as the key "09".
    HexDigits(langId & 0x3FFu, primaryKey, 2);
    map.ReadString("Languages", primaryKey, kMissing, name);
    if (name != kMissing) return name;

    return "English";
}

LangFilePath ZnMultiLang::GetLanguageFilePath() {
    const std::string name = GetLanguageName();
    LangFilePath path;
    // For example, the name Deutsch gives LangFiles\Deutsch\Deutsch.ini under the program folder.
    path.narrow = LangFilesFolder() + name + "\\" + name + ".ini";
    path.wide = AnsiToWide(path.narrow);
    return path;
}

std::wstring ZnMultiLang::ReadTranslation(const wchar_t* file, const wchar_t* key) {
    std::wstring text;
    ReadIniStringW(file, L"Translations", key, kMissingW, text);
    return text;
}

std::wstring ZnMultiLang::GetText(const wchar_t* key, bool unescape) {
    // The language file is found again for each text, so a new language id takes effect on the
    // next call.
    std::wstring text = ReadTranslation(GetLanguageFilePath().wide.c_str(), key);
    if (unescape) ReplaceEscapedLineFeeds(text);
    if (text != kMissingW) return text;

    const std::wstring englishFile = AnsiToWide(GetEnglishFolder()) + L"English.ini";
    text = ReadTranslation(englishFile.c_str(), key);
    if (text != kMissingW) return text;

    // A text missing from both files shows as its key.
    return key;
}

}  // namespace vq

UnicodeString GetLangText(const wchar_t* key) { return vq::ZnMultiLang::Instance()->GetText(key, false); }

// For example, id 0x10409 is kept as 0x0409.
void SelectLangID(int id) { vq::ZnMultiLang::Instance()->SetLangID(static_cast<LANGID>(id & 0xFFFF)); }
