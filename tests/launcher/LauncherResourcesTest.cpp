// The resources as they are in the built program file, not as the .rc
// file says they should be.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "support/TestSupport.h"

namespace {

// File name of the launcher as built beside the tests; each test joins it to a folder and never
// runs it.
const std::string kLauncherName = "Skylet Server Launcher.exe";

// The program file loaded for its resources only.
class ResourceModule {
public:
    // Loading as a data file maps the program for its resources only. On failure `module_` stays
    // null, so each test asserts `get()` before reading.
    explicit ResourceModule(const std::string& path)
        : module_(LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
    ~ResourceModule() {
        if (module_) FreeLibrary(module_);
    }
    ResourceModule(const ResourceModule&) = delete;
    ResourceModule& operator=(const ResourceModule&) = delete;
    HMODULE get() const { return module_; }

    // The bytes of one resource; empty when there is none.
    std::string Bytes(const wchar_t* type, const wchar_t* name) const {
        // FindResourceW takes the name before the type, the reverse of this method's parameters.
        HRSRC resource = FindResourceW(module_, name, type);
        if (resource == nullptr) return std::string();
        HGLOBAL loaded = LoadResource(module_, resource);
        const char* data = static_cast<const char*>(LockResource(loaded));
        // Resource data has no terminator, so SizeofResource gives the length. Embedded zero bytes
        // of UTF-16 text stay in the string.
        return data ? std::string(data, SizeofResource(module_, resource)) : std::string();
    }

private:
    HMODULE module_;
};

// Resource types (numbers, since this program is not built for wide texts).
// 5 dialog, 14 icon group, 3 icon image, 24 manifest.

// ---- Dialog templates ---------------------------------------------------------

struct DialogItem {
    DWORD style;
    short x, y, cx, cy;
    int id;
    WORD classAtom;       // 0x80 button, 0x82 static
    std::wstring text;    // empty when the title is an ordinal
    WORD titleOrdinal;    // 0 unless the title is an ordinal
};

struct DialogTemplate {
    DWORD style = 0, exStyle = 0;
    short cx = 0, cy = 0;
    std::wstring caption;
    WORD pointSize = 0;
    std::wstring typeface;
    std::vector<DialogItem> items;
};

// Reads an extended dialog template (DIALOGEX).
class TemplateReader {
public:
    explicit TemplateReader(const std::string& bytes) : bytes_(bytes) {}

    // Walks the DIALOGEX layout in order. Header: version word, signature word, help id, extended
    // style, style, item count, x, y, cx and cy. Then menu, class and caption. Then the font
    // block, and after it each item. Any step out of order shifts every later field.
    bool Read(DialogTemplate& result) {
        if (Word() != 1 || Word() != 0xFFFF) return false;  // version 1, extended
        Dword();                                            // help id
        result.exStyle = Dword();
        result.style = Dword();
        const WORD count = Word();
        // The dialog's x and y are skipped; the tests check only its size.
        Word();
        Word();
        result.cx = static_cast<short>(Word());
        result.cy = static_cast<short>(Word());
        WORD ordinal = 0;
        // The menu and class are read into a scratch ordinal only to move past them.
        NameOrOrdinal(ordinal);  // menu
        NameOrOrdinal(ordinal);  // class
        result.caption = Text();
        // The font block exists only when DS_SETFONT is set; without it, pointSize stays 0 and the
        // typeface stays empty.
        if (result.style & DS_SETFONT) {
            result.pointSize = Word();
            Word();  // weight
            Word();  // italic, character set
            result.typeface = Text();
        }
        for (WORD i = 0; i < count; ++i) {
            // Each item starts on a 4-byte boundary counted from the start of the resource.
            Align();
            DialogItem item = {};
            Dword();  // help id
            Dword();  // extended style
            item.style = Dword();
            item.x = static_cast<short>(Word());
            item.y = static_cast<short>(Word());
            item.cx = static_cast<short>(Word());
            item.cy = static_cast<short>(Word());
            // The id is stored as a DWORD; a -1 id comes back as -1 through the cast to int.
            item.id = static_cast<int>(Dword());
            // When the class is a name, NameOrOrdinal leaves classAtom at 0 and returns the name,
            // which the two checks below map to an atom.
            const std::wstring className = NameOrOrdinal(item.classAtom);
            // A class may be named instead of given by its atom.
            if (lstrcmpiW(className.c_str(), L"Button") == 0) item.classAtom = 0x0080;
            if (lstrcmpiW(className.c_str(), L"Static") == 0) item.classAtom = 0x0082;
            item.text = NameOrOrdinal(item.titleOrdinal);
            // The creation-data word is a byte count that follows it; Word has already stepped
            // past the count itself, so adding it skips the data.
            pos_ += Word();  // creation data
            result.items.push_back(item);
        }
        // Reads past the end yield 0 but still advance `pos_`, so a truncated template shows up
        // only here, as `pos_` beyond the size.
        return pos_ <= bytes_.size();
    }

private:
    WORD Word() {
        WORD value = 0;
        // Little-endian word; `pos_` advances by 2 even when fewer than two bytes remain.
        if (pos_ + 2 <= bytes_.size()) memcpy(&value, bytes_.data() + pos_, 2);
        pos_ += 2;
        return value;
    }
    DWORD Dword() {
        // Low word first, then the high word, matching the little-endian layout of the resource.
        const DWORD low = Word();
        return low | (static_cast<DWORD>(Word()) << 16);
    }
    std::wstring Text() {
        std::wstring text;
        // UTF-16 units up to the terminating zero, which is consumed; the end of the bytes also
        // stops the loop.
        for (WORD c; pos_ < bytes_.size() && (c = Word()) != 0;) text.push_back(static_cast<wchar_t>(c));
        return text;
    }
    std::wstring NameOrOrdinal(WORD& ordinal) {
        ordinal = 0;
        // A 0xFFFF marker means an ordinal follows in the next word instead of a text.
        if (pos_ + 2 <= bytes_.size() && static_cast<unsigned char>(bytes_[pos_]) == 0xFF &&
            static_cast<unsigned char>(bytes_[pos_ + 1]) == 0xFF) {
            Word();
            ordinal = Word();
            return std::wstring();
        }
        return Text();
    }
    // Rounds up to a multiple of 4: 37 becomes 40, and 40 stays 40.
    void Align() { pos_ = (pos_ + 3) & ~static_cast<size_t>(3); }

    // Only a reference is kept: the string must outlive the reader, as the local `bytes` in Dialog
    // does for its temporary reader.
    const std::string& bytes_;
    size_t pos_ = 0;
};

class LauncherResourcesTest : public ::testing::Test {
protected:
    LauncherResourcesTest() : module_(testsupport::ProgramFolder() + kLauncherName) {}
    DialogTemplate Dialog(WORD id) {
        DialogTemplate result;
        // Type 5 is a dialog; the dialog's id is its resource name.
        const std::string bytes = module_.Bytes(MAKEINTRESOURCEW(5), MAKEINTRESOURCEW(id));
        // These are EXPECTs, so a missing dialog still returns a template with no items; the
        // test's ASSERT on the item count then stops it.
        EXPECT_FALSE(bytes.empty()) << "dialog " << id;
        EXPECT_TRUE(TemplateReader(bytes).Read(result)) << "dialog " << id;
        return result;
    }
    ResourceModule module_;
};

// Frame styles that each dialog template must carry.
constexpr DWORD kFrameStyles = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr WORD kButton = 0x0080;
constexpr WORD kStatic = 0x0082;

struct ExpectedItem {
    WORD classAtom;
    int id;
    short x, y, cx, cy;
    // Button and static types are values, not flags. BS_PUSHBUTTON is 0, so a plain bit test would
    // pass for any button; only equality under the mask tells it from BS_DEFPUSHBUTTON.
    DWORD typeMask, type;  // (style & typeMask) == type
    DWORD alsoStyle;       // further style bits that must be set
    const wchar_t* text;   // null: the title is the ordinal below
    WORD titleOrdinal;
};

struct ExpectedDialog {
    const char* name;
    WORD id;
    const wchar_t* caption;
    short cx, cy;
    bool visible;    // marked visible in the template
    bool inTaskbar;  // WS_EX_APPWINDOW
    std::vector<ExpectedItem> items;
};

class LauncherDialogTest : public LauncherResourcesTest, public ::testing::WithParamInterface<ExpectedDialog> {};

TEST_P(LauncherDialogTest, TemplateHasTheSizeStylesFontAndControls) {
    ASSERT_NE(module_.get(), nullptr);
    const ExpectedDialog& expected = GetParam();
    const DialogTemplate dialog = Dialog(expected.id);
    EXPECT_EQ(dialog.caption, expected.caption);
    EXPECT_EQ(dialog.cx, expected.cx);
    EXPECT_EQ(dialog.cy, expected.cy);
    // Masking with the frame styles plus WS_VISIBLE ignores all other bits, and requires
    // WS_VISIBLE exactly when the dialog is expected visible.
    EXPECT_EQ(dialog.style & (kFrameStyles | WS_VISIBLE), kFrameStyles | (expected.visible ? WS_VISIBLE : 0));
    EXPECT_EQ((dialog.exStyle & WS_EX_APPWINDOW) != 0, expected.inTaskbar);
    EXPECT_EQ(dialog.pointSize, 8);
    EXPECT_EQ(dialog.typeface, L"MS Shell Dlg");
    // An ASSERT here keeps the indexed loop below within both vectors.
    ASSERT_EQ(dialog.items.size(), expected.items.size());
    for (size_t i = 0; i < expected.items.size(); ++i) {
        const DialogItem& item = dialog.items[i];
        const ExpectedItem& want = expected.items[i];
        SCOPED_TRACE("control " + std::to_string(i));
        // Tuples put class, id and all four coordinates into one failure message.
        EXPECT_EQ(std::make_tuple(item.classAtom, item.id, item.x, item.y, item.cx, item.cy),
                  std::make_tuple(want.classAtom, want.id, want.x, want.y, want.cx, want.cy));
        EXPECT_EQ(item.style & want.typeMask, want.type);
        EXPECT_EQ(item.style & want.alsoStyle, want.alsoStyle);
        if (want.text) {
            EXPECT_EQ(item.text, want.text);
        } else {
            EXPECT_EQ(item.titleOrdinal, want.titleOrdinal);
        }
    }
}

// Each case's `name` becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, LauncherDialogTest,
    ::testing::Values(
        ExpectedDialog{"Main", 102, L"Skylet Server Launcher", 320, 200, true, true,
                       {{kButton, IDOK, 209, 179, 50, 14, BS_TYPEMASK, BS_DEFPUSHBUTTON, 0, L"OK", 0},
                        {kButton, IDCANCEL, 263, 179, 50, 14, BS_TYPEMASK, BS_PUSHBUTTON, 0, L"Cancel", 0},
                        {kStatic, -1, 10, 96, 300, 8, SS_TYPEMASK, SS_CENTER, 0,
                         L"TODO: Place dialog controls here.", 0}}},
        ExpectedDialog{"About", 100, L"About Skylet Server Launcher", 170, 62, false, false,
                       {{kStatic, -1, 14, 14, 21, 20, SS_TYPEMASK, SS_ICON, 0, nullptr, 128},
                        {kStatic, -1, 42, 14, 114, 8, SS_TYPEMASK, SS_LEFT, SS_NOPREFIX,
                         L"Skylet Server Launcher, Version 1.0", 0},
                        {kButton, IDOK, 113, 41, 50, 14, BS_TYPEMASK, BS_DEFPUSHBUTTON, 0, L"OK", 0}}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(LauncherResourcesTest, AboutMenuText) {
    ASSERT_NE(module_.get(), nullptr);
    wchar_t text[128] = {};
    // LoadStringW returns the number of characters copied and 0 when string 101 is missing.
    ASSERT_GT(LoadStringW(module_.get(), 101, text, 128), 0);
    EXPECT_STREQ(text, L"&About Skylet Server Launcher...");
}

// ---- Icon group 128: 16, 32 and 48 pixels at 4, 8 and 24 bits ----------------

#pragma pack(push, 2)
struct GroupIconEntry {
    // The packing of 2 gives the 14-byte entry of an icon group directory, with no padding before
    // `bytes`.
    BYTE width, height, colourCount, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

TEST_F(LauncherResourcesTest, IconGroupHoldsThreeSizesAtThreeDepths) {
    ASSERT_NE(module_.get(), nullptr);
    const std::string group = module_.Bytes(MAKEINTRESOURCEW(14), MAKEINTRESOURCEW(128));
    // The 6-byte header is reserved, type and count words; the count sits at offset 4.
    ASSERT_GE(group.size(), 6u);
    WORD count = 0;
    memcpy(&count, group.data() + 4, 2);
    // The size must be exactly the header plus the entries; nine entries give 6 + 9 × 14 = 132
    // bytes.
    ASSERT_EQ(group.size(), 6 + count * sizeof(GroupIconEntry));

    std::set<std::tuple<int, int, int>> directory, images;
    for (WORD i = 0; i < count; ++i) {
        GroupIconEntry entry;
        memcpy(&entry, group.data() + 6 + i * sizeof(GroupIconEntry), sizeof(entry));
        // The directory's claims, compared below with what each image's own header says.
        directory.insert({entry.width, entry.height, entry.bitCount});
        // What the image itself says, which is what Windows draws.
        const std::string image = module_.Bytes(MAKEINTRESOURCEW(3), MAKEINTRESOURCEW(entry.id));
        ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER)) << "icon image " << entry.id;
        BITMAPINFOHEADER header;
        memcpy(&header, image.data(), sizeof(header));
        EXPECT_EQ(header.biSize, sizeof(BITMAPINFOHEADER));
        EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
        // An icon image's height covers both the colour and the mask bitmaps, so 32 pixels are
        // stored as 64 and halved here.
        images.insert({header.biWidth, header.biHeight / 2, header.biBitCount});
    }
    // Sets compare without regard to order.
    const std::set<std::tuple<int, int, int>> expected = {
        {16, 16, 4}, {16, 16, 8}, {16, 16, 24}, {32, 32, 4}, {32, 32, 8},
        {32, 32, 24}, {48, 48, 4}, {48, 48, 8}, {48, 48, 24}};
    EXPECT_EQ(directory, expected);
    EXPECT_EQ(images, expected);
}

// ---- Manifest -------------------------------------------------------------------

// The program's manifest: administrator rights without UI access, and the
// common controls 6.0.0.0 for the build's processor.
// One element of a manifest: from "<tag" to its "/>", around `marker`.
std::string ManifestElement(const std::string& manifest, const std::string& tag, const std::string& marker) {
    // The element runs from the nearest "<tag" at or before the marker to the first "/>" after it,
    // without the "/>". Empty when either end is not found.
    const size_t at = manifest.find(marker);
    if (at == std::string::npos) return std::string();
    const size_t start = manifest.rfind("<" + tag, at);
    const size_t end = manifest.find("/>", at);
    if (start == std::string::npos || end == std::string::npos) return std::string();
    return manifest.substr(start, end - start);
}

void ExpectManifest(const ResourceModule& module, const std::string& architecture) {
    const std::string manifest = module.Bytes(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1));
    ASSERT_FALSE(manifest.empty());
    using ::testing::HasSubstr;
    // The marker is the tag itself, so rfind starts at the marker and returns it.
    const std::string level = ManifestElement(manifest, "requestedExecutionLevel", "<requestedExecutionLevel");
    EXPECT_THAT(level, HasSubstr("level=\"requireAdministrator\""));
    EXPECT_THAT(level, HasSubstr("uiAccess=\"false\""));
    const std::string controls =
        ManifestElement(manifest, "assemblyIdentity", "name=\"Microsoft.Windows.Common-Controls\"");
    EXPECT_THAT(controls, HasSubstr("version=\"6.0.0.0\""));
    EXPECT_THAT(controls, HasSubstr("processorArchitecture=\"" + architecture + "\""));
    EXPECT_THAT(controls, HasSubstr("publicKeyToken=\"6595b64144ccf1df\""));
}

TEST_F(LauncherResourcesTest, ManifestOfTheTestBuildAsksForAdministratorAndAmd64CommonControls) {
    ASSERT_NE(module_.get(), nullptr);
    ExpectManifest(module_, "amd64");
}

TEST(LauncherShippedBuildTest, IsA32BitProgramWhoseManifestNamesX86CommonControls) {
    // The shipped build lies beside the test build: <build>\i686\bin.
    const std::string path = testsupport::ProgramFolder() + "..\\..\\i686\\bin\\" + kLauncherName;
    // Skipped, not failed, when no i686 build lies there.
    if (!testsupport::FileExists(path)) GTEST_SKIP() << "no i686 build at " << path;
    const std::string bytes = testsupport::ReadFileBytes(path);
    // At least the 0x40 bytes of the DOS header, whose offset 0x3C holds the offset of the PE
    // signature.
    ASSERT_GT(bytes.size(), 0x40u);
    DWORD peOffset = 0;
    memcpy(&peOffset, bytes.data() + 0x3C, 4);
    // The machine word comes right after the 4-byte PE signature, so bytes up to offset + 6 must
    // exist.
    ASSERT_LT(peOffset + 6u, bytes.size());
    WORD machine = 0;
    memcpy(&machine, bytes.data() + peOffset + 4, 2);
    EXPECT_EQ(machine, IMAGE_FILE_MACHINE_I386);

    ResourceModule module(path);
    ASSERT_NE(module.get(), nullptr);
    ExpectManifest(module, "x86");
}

// ---- Version ------------------------------------------------------------------

std::wstring VersionString(const std::vector<char>& block, const std::wstring& name) {
    struct Translation {
        WORD language, codePage;
    }* translation = nullptr;
    UINT length = 0;
    // The translation table holds language and code page pairs; only the first pair is used.
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                        &length) ||
        length < sizeof(Translation)) {
        // Sentinel texts make a failed lookup readable in the EXPECT_EQ message instead of
        // crashing.
        return L"<no translation>";
    }
    wchar_t path[128];
    // Both values in four hex digits: language 0x0409 with code page 0x04b0 gives the key
    // 040904b0.
    swprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language, translation->codePage,
             name.c_str());
    wchar_t* value = nullptr;
    if (!VerQueryValueW(block.data(), path, reinterpret_cast<void**>(&value), &length)) return L"<missing>";
    // `value` points into `block`, so it is copied before the block goes.
    return std::wstring(value);
}

TEST(LauncherVersionTest, IsOnePointZeroPointZeroPointOneUnderItsOwnFileName) {
    const std::wstring path = testsupport::Widen(testsupport::ProgramFolder() + kLauncherName);
    // 0 when the program has no version resource, and then the block cannot be read.
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // The high word holds the major number and the low word the minor, and the same for build and
    // revision in the LS field; these four values spell 1.0.0.1.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);

    // The string table must name the same file and version as the fixed part.
    EXPECT_EQ(VersionString(block, L"InternalName"), L"Skylet Server Launcher.exe");
    EXPECT_EQ(VersionString(block, L"OriginalFilename"), L"Skylet Server Launcher.exe");
    EXPECT_EQ(VersionString(block, L"FileVersion"), L"1.0.0.1");
    EXPECT_EQ(VersionString(block, L"ProductVersion"), L"1.0.0.1");
}

}  // namespace
