#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../doubles/znio/FixtureMemory.h"
#include "setup/engine/BoardVendor.h"
#include "support/TestSupport.h"
#include "system/DMI.h"
#include "system/Iohelp.h"

namespace {

// ---- SMBIOS fixture tables
std::string Structure(unsigned char type, std::string formatted, const std::vector<std::string>& strings) {
    std::string bytes;
    bytes.push_back(static_cast<char>(type));
    bytes.push_back(static_cast<char>(2 + formatted.size()));
    bytes += formatted;
    for (const std::string& text : strings) bytes += text + '\0';
    if (strings.empty()) bytes.push_back('\0');
    bytes.push_back('\0');
    return bytes;
}

// Base Board Information: handle, then the numbers of the manufacturer and
// product strings, version and serial number none.
std::string BaseBoard(unsigned char manufacturerNumber, const std::vector<std::string>& strings) {
    return Structure(2, std::string("\x20\x00", 2) + static_cast<char>(manufacturerNumber) + "\x02" +
                            std::string(2, '\0'),
                     strings);
}
std::string SystemInformation(const std::string& manufacturer) {
    return Structure(1, std::string("\x10\x00\x01\x00\x00\x00", 6), {manufacturer});
}
std::string EndOfTable() { return Structure(127, std::string("\xFF\xFE", 2), {}); }

// ---- the firmware-table form: a stand-in for GetSystemFirmwareTable
std::string g_firmwareTable;  // structure table; "none" for a system without one

UINT WINAPI FakeFirmwareTable(DWORD provider, DWORD, PVOID buffer, DWORD size) {
    if (provider != 0x52534D42 || g_firmwareTable == "none") return 0;
    std::string data("\x00\x02\x07\x00", 4);
    const DWORD length = static_cast<DWORD>(g_firmwareTable.size());
    data.append(reinterpret_cast<const char*>(&length), 4);
    data += g_firmwareTable;
    if (!buffer || size < data.size()) return static_cast<UINT>(data.size());
    std::memcpy(buffer, data.data(), data.size());
    return static_cast<UINT>(data.size());
}

class FirmwareTableTest : public ::testing::Test {
protected:
    vq::FirmwareTableFunction saved = vq::ReplaceSystemFirmwareTableFunction(FakeFirmwareTable);
    ~FirmwareTableTest() override { vq::ReplaceSystemFirmwareTableFunction(saved); }
};

// The maker's name anywhere in the base board's manufacturer, in any case,
// makes a vendor board; only the first base-board structure counts.
TEST_F(FirmwareTableTest, VendorBoardFollowsTheBaseBoardManufacturer) {
    const struct {
        const char* name;
        std::string table;
        const char* vendor;
        bool isVendor;
    } cases[] = {
        {"exact", BaseBoard(1, {"ZENTRA", "Board"}) + EndOfTable(), "ZENTRA", true},
        {"mixed case with word", BaseBoard(1, {"zEnTrA Technology"}) + EndOfTable(), "zEnTrA Technology", true},
        {"inside a word", BaseBoard(2, {"Board", "NewZentraCo"}) + EndOfTable(), "NewZentraCo", true},
        {"split by a blank", BaseBoard(1, {"Zen tra"}) + EndOfTable(), "Zen tra", false},
        {"other maker", SystemInformation("ZENTRA") + BaseBoard(1, {"Other Maker"}) + EndOfTable(), "Other Maker",
         false},
        {"first base board counts", BaseBoard(1, {"Other"}) + BaseBoard(1, {"ZENTRA"}) + EndOfTable(), "Other",
         false},
        {"no manufacturer string", BaseBoard(0, {"ZENTRA"}) + EndOfTable(), "", false},
        {"number past the strings", BaseBoard(3, {"ZENTRA"}) + EndOfTable(), "", false},
        {"no base board", SystemInformation("ZENTRA") + EndOfTable(), "", false},
        {"base board after the end", EndOfTable() + BaseBoard(1, {"ZENTRA"}), "", false},
        // The byte at offset 4 would be the first string's first character.
        {"formatted part too short", Structure(2, std::string("\x20\x00", 2), {"\x01ZENTRA"}) + EndOfTable(), "",
         false},
        {"no table", "none", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_firmwareTable = c.table;
        EXPECT_EQ(c.vendor, GetBoardVendor());
        EXPECT_EQ(c.isVendor, IsVendorBoard());
    }
}

// ---- the memory-scan form, through the port-I/O library double
template <typename Function>
Function Export(HMODULE library, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

class MemoryScanTest : public ::testing::Test {
protected:
    vq::FirmwareTableFunction savedFirmware = vq::ReplaceSystemFirmwareTableFunction(nullptr);
    ZNIO_MapMemFunction savedMap = ZNIO_MapMem;
    ZNIO_UnmapMemFunction savedUnmap = ZNIO_UnmapMem;
    HMODULE library = LoadLibraryA((testsupport::DoublesFolder() + "ZnIO.dll").c_str());
    testsupport::TempDir temp;

    ~MemoryScanTest() override {
        ZNIO_MapMem = savedMap;
        ZNIO_UnmapMem = savedUnmap;
        vq::ReplaceSystemFirmwareTableFunction(savedFirmware);
        SetEnvironmentVariableW(L"ZNIO_DOUBLE_MEMORY", nullptr);
        if (library) FreeLibrary(library);
    }

    void Bind() {
        ASSERT_NE(nullptr, library);
        ZNIO_MapMem = Export<ZNIO_MapMemFunction>(library, "ZNIO_MapMem");
        ZNIO_UnmapMem = Export<ZNIO_UnmapMemFunction>(library, "ZNIO_UnmapMem");
    }

    // The entry point in the BIOS area, the table 0x234 bytes above a 64 KB
    // boundary.
    void PlaceTable(const std::string& table) {
        const uint32_t address = 0x000E0234;
        std::string area(0xFFFE, '\0');
        std::memcpy(&area[0x40], "_SM_", 4);
        const uint16_t length = static_cast<uint16_t>(table.size());
        std::memcpy(&area[0x40 + 0x16], &length, 2);
        std::memcpy(&area[0x40 + 0x18], &address, 4);
        const std::string below = std::string(0x234, '\0') + table;
        const std::string image = fixturememory::SerializeImage({{0xF0000, area}, {0xE0000, below}});
        ASSERT_TRUE(testsupport::WriteFileBytes(temp / "memory.bin", image));
        SetEnvironmentVariableW(L"ZNIO_DOUBLE_MEMORY", testsupport::Widen(temp / "memory.bin").c_str());
    }
};

TEST_F(MemoryScanTest, ReadsTheManufacturerAndReleasesEveryMapping) {
    Bind();
    PlaceTable(SystemInformation("Other") + BaseBoard(1, {"Zentra Inc."}) + EndOfTable());
    EXPECT_EQ("Zentra Inc.", GetBoardVendor());
    EXPECT_TRUE(IsVendorBoard());
    EXPECT_EQ(0, Export<LONG(WINAPI*)()>(library, "TestLiveMappings")());
    EXPECT_EQ(0, Export<LONG(WINAPI*)()>(library, "TestBadUnmaps")());  // always (pointer, 0)
}

// Without the library's map entry the scan finds nothing: the reader says
// so, and the board is not the maker's.
TEST_F(MemoryScanTest, UnboundLibraryMeansNoVendorBoard) {
    ZNIO_MapMem = nullptr;
    ZNIO_UnmapMem = nullptr;
    EXPECT_EQ(nullptr, MapPhysMemThunk(0xF0000, 0x100));
    UnmapPhysMemThunk(reinterpret_cast<void*>(0x1234));  // nothing to call
    testsupport::RecordingSeams seams;
    EXPECT_FALSE(IsVendorBoard());
    ASSERT_EQ(1u, seams.boxes.size());
    EXPECT_EQ("Can not find SMBIOS Header", seams.boxes[0].text);
}

// A table that ends inside the base board's header or formatted part: the
// mapping ends at a no-access page, so any read past the table crashes.
TEST_F(MemoryScanTest, ATableEndingInsideTheBaseBoardHeaderGivesNoVendor) {
    Bind();
    const struct {
        const char* name;
        std::string table;
    } cases[] = {
        {"type byte only", std::string("\x02", 1)},
        {"length byte, no manufacturer", std::string("\x02\x0f\x00\x00", 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceTable(c.table);
        EXPECT_EQ("", GetBoardVendor());
        EXPECT_EQ(0, Export<LONG(WINAPI*)()>(library, "TestLiveMappings")());
    }
}

TEST_F(MemoryScanTest, ThunksForwardToTheLibrary) {
    Bind();
    PlaceTable(EndOfTable());
    void* mapping = MapPhysMemThunk(0xF0000, 0x10);
    ASSERT_NE(nullptr, mapping);
    EXPECT_EQ(0, std::memcmp(mapping, std::string(0x10, '\0').data(), 0x10));
    EXPECT_EQ(nullptr, MapPhysMemThunk(0x100000, 0x10));  // outside the fixture memory
    EXPECT_EQ(1, Export<LONG(WINAPI*)()>(library, "TestLiveMappings")());
    UnmapPhysMemThunk(mapping);
    EXPECT_EQ(0, Export<LONG(WINAPI*)()>(library, "TestLiveMappings")());
    EXPECT_EQ(0, Export<LONG(WINAPI*)()>(library, "TestBadUnmaps")());
}

// ---- ToUpper: the C library's toupper, so only a to z change.
TEST(ToUpperTest, ChangesOnlyAsciiLetters) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"Zentra Corp.", "ZENTRA CORP."}, {"", ""}, {"a-z_09", "A-Z_09"}, {"\xE9t\xE9", "\xE9T\xE9"}};
    for (const auto& c : cases) EXPECT_EQ(c.out, ToUpper(c.in)) << c.in;
    EXPECT_EQ("", ToUpper(nullptr));
}

}  // namespace
