/*
 * Tests vq::DmiReader, which locates an SMBIOS table either by scanning mapped memory for an entry
 * point or by asking a firmware-table function, then walks its structures and their strings. The
 * scan tests route the reader's map and unmap callbacks to a FixtureMemory that serves fixture
 * segments, records every request and counts live mappings. The DmiScan fixture publishes that
 * memory through a global and holds a null firmware-table function, so Open takes the scan path.
 * The firmware-table tests install FakeFirmwareTable, which answers a size query and a read from
 * g_firmware, while counting callbacks show that no memory is mapped. Death tests check that
 * misuse ends the process with exit code 3 and an assertion message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "system/DMI.h"
#include "system/DmiFixtures.h"

using dmifixtures::BaseBoard;
using dmifixtures::Bytes;
using dmifixtures::EndOfTable;
using dmifixtures::Structure;
using fixturememory::FixtureMemory;
using Request = fixturememory::FixtureMemory::Request;

namespace {

// ---- Memory scan through the test's own map and unmap functions -----------

FixtureMemory* g_memory = nullptr;
// Counts Unmap calls that FixtureMemory answered with false; every scan test expects it to stay 0.
int g_badUnmaps = 0;

void* MapFixture(DWORD address, DWORD length) { return g_memory->Map(address, length); }
// A rejected unmap is counted rather than failing here, so the test body can check the total once
// after all its cases.
void UnmapFixture(void* mapping) {
    if (!g_memory->Unmap(mapping)) ++g_badUnmaps;
}

class DmiScan : public ::testing::Test {
protected:
    // Publishes this test's memory and resets the bad-unmap count, so counts from an earlier test
    // never carry over.
    DmiScan() : forceScan_(nullptr) {
        g_memory = &memory_;
        g_badUnmaps = 0;
    }
    // Clears the global so the callbacks cannot reach a fixture that has been destroyed.
    ~DmiScan() override { g_memory = nullptr; }

    // Holds a null firmware-table function for the fixture's lifetime, so Open falls back to the
    // memory scan whose requests the tests compare.
    dmifixtures::ScopedFirmwareTableFunction forceScan_;
    FixtureMemory memory_;
    // Collects the message boxes the reader shows; a successful open must leave it empty.
    testsupport::RecordingSeams seams_;
};

// ---- The walk: every table lies flush against a no-access page -------------

struct WalkCase {
    const char* name;
    std::string table;
    // Structure types in the order the walk must report them; the end-of-table structure is never
    // listed.
    std::vector<int> types;
};

// A cut trailing structure is still reported by its type, but the walk then ends, as in "a type
// byte alone at the end" giving {1, 2}. An end-of-table structure ends the walk without being
// reported, so "end structure first" gives nothing. Without one, the walk stops at the table's
// length.
TEST_F(DmiScan, WalkVisitsEachStructureAndNeverReadsPastTheTable) {
    const std::string system = Structure(1, Bytes("\x01\x02", 2), {"Maker", "Desktop"});
    const WalkCase cases[] = {
        {"typical table", dmifixtures::TypicalTable(), {0, 1, 2}},
        {"end structure first", EndOfTable() + system, {}},
        {"no end structure", system + BaseBoard("A", "B"), {1, 2}},
        {"structures without strings", Structure(32, Bytes("\x00", 1), {}) + Structure(4, "", {}) + system, {32, 4, 1}},
        {"formatted part runs past the end", system + Bytes("\x02\x40\x00\x00" "ab", 6), {1, 2}},
        {"string set without its NULs", system + Bytes("\x03\x04\x00\x00" "Name", 8), {1, 3}},
        {"string set without its final NUL", system + Bytes("\x03\x04\x00\x00" "Name\0", 9), {1, 3}},
        {"a type byte alone at the end", system + Bytes("\x02", 1), {1, 2}},
        {"a header cut after its length", system + Bytes("\x02\x05", 2), {1, 2}},
        {"empty table", "", {}},
    };
    // Each case gets a new image and a reader in an inner scope, so LiveMappings can be checked
    // after the reader is destroyed: the reader must release every mapping it made.
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        memory_.SetSegments(dmifixtures::ImageWithTable(c.table));
        {
            vq::DmiReader reader(MapFixture, UnmapFixture);
            ASSERT_TRUE(reader.Open());
            // Types(Walk(reader)) walks to the end and keeps only the types, so this compares the
            // whole visiting order at once.
            EXPECT_EQ(c.types, dmifixtures::Types(dmifixtures::Walk(reader)));
            EXPECT_TRUE(reader.IsDone());
        }
        EXPECT_EQ(0u, memory_.LiveMappings());
    }
    // Checked once after all cases, since the callback only counts bad unmaps and never fails a
    // case itself.
    EXPECT_EQ(0, g_badUnmaps);
    EXPECT_TRUE(seams_.boxes.empty());
}

// Next at the end must leave the reader done rather than move into bytes past the table.
TEST_F(DmiScan, NextAtTheTableEndStaysThere) {
    memory_.SetSegments(dmifixtures::ImageWithTable(Structure(4, "", {})));
    vq::DmiReader reader(MapFixture, UnmapFixture);
    ASSERT_TRUE(reader.Open());
    // The single type-4 structure is the whole table, so one Next reaches the end.
    reader.Next();
    ASSERT_TRUE(reader.IsDone());
    reader.Next();
    EXPECT_TRUE(reader.IsDone());
}

TEST_F(DmiScan, DataIsTheCurrentStructure) {
    memory_.SetSegments(dmifixtures::ImageWithTable(dmifixtures::TypicalTable()));
    vq::DmiReader reader(MapFixture, UnmapFixture);
    ASSERT_TRUE(reader.Open());
    while (!reader.IsDone() && reader.GetType() != 2) reader.Next();
    ASSERT_FALSE(reader.IsDone());
    const unsigned char* data = reader.GetData();
    // Byte 0 of the data is the type and byte 1 is the formatted length, 6 for this base board.
    EXPECT_EQ(2, data[0]);
    EXPECT_EQ(6, data[1]);
    // Byte 4 holds a string number; 1 selects the first string after the formatted part.
    ASSERT_EQ(1, data[4]);
    EXPECT_STREQ("ZENTRA Computer", reader.GetString(data[4]));
    // The strings follow the formatted part in the table itself.
    EXPECT_EQ(reinterpret_cast<const char*>(data) + data[1], reader.GetString(1));
}

// ---- Strings ---------------------------------------------------------------

struct StringCase {
    const char* name;
    std::string structure;  // the table's first structure; the table ends with it
    // String number passed to GetString, counting from 1.
    int n;
    const char* expected;
};

// Numbers of 0 or less, or past the last string, give the empty text. A string is also given only
// when its NUL lies inside the table: with "A\0BC" string 1 is "A" but string 2 is empty. When the
// formatted length runs past the table, even string 1 is empty.
TEST_F(DmiScan, GetStringGivesTheNthStringOrTheEmptyText) {
    const std::string twoStrings = Structure(1, Bytes("\x01\x02", 2), {"A", "B"});
    const std::string noStrings = Structure(4, "", {});
    const StringCase cases[] = {
        {"0", twoStrings, 0, ""},
        {"negative", twoStrings, -1, ""},
        {"first", twoStrings, 1, "A"},
        {"second", twoStrings, 2, "B"},
        {"one past the last", twoStrings, 3, ""},
        {"far past the last", twoStrings, 50, ""},
        {"no strings, first", noStrings, 1, ""},
        {"no strings, second", noStrings, 2, ""},
        {"last string without NUL", Bytes("\x01\x04\x00\x00" "A\0" "BC", 8), 2, ""},
        {"string before it still readable", Bytes("\x01\x04\x00\x00" "A\0" "BC", 8), 1, "A"},
        {"set without its final NUL", Bytes("\x01\x04\x00\x00" "A\0", 6), 2, ""},
        {"formatted part runs past the end", Bytes("\x01\x20\x00\x00" "A\0\0", 7), 1, ""},
        {"header cut after the type", Bytes("\x01", 1), 1, ""},
    };
    // Each case builds a table holding only its structure, so the structure's end is also the
    // table's end and any read past it would leave the image.
    for (const StringCase& c : cases) {
        SCOPED_TRACE(c.name);
        memory_.SetSegments(dmifixtures::ImageWithTable(c.structure));
        vq::DmiReader reader(MapFixture, UnmapFixture);
        ASSERT_TRUE(reader.Open());
        // Even a header cut after its type byte opens and counts as a current structure, which is
        // what lets GetString be tried on it.
        ASSERT_FALSE(reader.IsDone());
        EXPECT_STREQ(c.expected, reader.GetString(c.n));
    }
}

// ---- Finding the entry point -----------------------------------------------

struct AnchorCase {
    DWORD offset;
    bool found;
    std::vector<Request> requests;
};

// The search area maps as 0xF0000 with length 0xFFFE. A table 0x234 bytes above its 64 KB boundary
// is mapped from 0xE0000 with length 0x234 plus the table size. Anchors at 16-byte steps are found
// and those at offsets 0x8 or 0xFFF8 are not. An anchor at 0xFFF0 has its fields beyond 0xFFFE, so
// the reader maps 0x1C bytes at 0xFFFF0 separately.
TEST_F(DmiScan, EntryPointIsSearchedOnSixteenByteStepsThroughOffsetFFF0) {
    const std::string table = dmifixtures::TypicalTable();
    const DWORD address = dmifixtures::kTableAddress;
    const Request area{0xF0000, 0xFFFE};
    const Request table64k{0xE0000, static_cast<uint32_t>(0x234 + table.size())};
    const AnchorCase cases[] = {
        {0x0000, true, {area, table64k}},
        {0x0010, true, {area, table64k}},
        {0xFFE0, true, {area, table64k}},
        // Its table fields lie past the search area: read from a mapping of their own.
        {0xFFF0, true, {area, {0xFFFF0, 0x1C}, table64k}},
        {0x0008, false, {area}},
        {0xFFF8, false, {area}},
    };
    for (const AnchorCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "anchor at 0x" << std::hex << c.offset);
        // Each case places an entry at the case's offset pointing at the same table, so only the
        // anchor's position varies.
        memory_.SetSegments({dmifixtures::EntryArea(c.offset, address, static_cast<WORD>(table.size())),
                             dmifixtures::TableSegment(address, table, true)});
        // Clearing the log and the boxes makes the comparisons cover this case alone.
        memory_.ClearRequests();
        seams_.boxes.clear();
        vq::DmiReader reader(MapFixture, UnmapFixture);
        EXPECT_EQ(c.found, reader.Open());
        EXPECT_EQ(c.requests, memory_.Requests());
        if (c.found) {
            EXPECT_EQ((std::vector<int>{0, 1, 2}), dmifixtures::Types(dmifixtures::Walk(reader)));
            EXPECT_TRUE(seams_.boxes.empty());
        } else {
            EXPECT_TRUE(reader.IsDone());
            EXPECT_EQ(0u, memory_.LiveMappings());
            ASSERT_EQ(1u, seams_.boxes.size());
            EXPECT_EQ("Can not find SMBIOS Header", seams_.boxes[0].text);
            EXPECT_EQ("DmiHelp", seams_.boxes[0].caption);
            EXPECT_EQ(static_cast<UINT>(MB_OK), seams_.boxes[0].type);
        }
    }
}

// Two anchors are present; the one at the lower offset names the table at 0xE0000 (type 1), and
// only that table may be walked.
TEST_F(DmiScan, FirstAnchorWins) {
    fixturememory::Segment area = dmifixtures::EntryArea(0x20, 0xE0000, 0x20);
    const fixturememory::Segment second = dmifixtures::EntryArea(0x40, 0xD0000, 0x20);
    // Copies the second entry's 0x20 bytes into the first area at offset 0x40, so one search area
    // holds both anchors.
    area.bytes.replace(0x40, 0x20, second.bytes, 0x40, 0x20);
    const std::string first = Structure(1, "", {}) + EndOfTable();
    const std::string other = Structure(3, "", {}) + EndOfTable();
    // Each table is padded to 0x20 bytes, the length both entries give.
    memory_.SetSegments({area, {0xE0000, first + std::string(0x20 - first.size(), '\0')},
                         {0xD0000, other + std::string(0x20 - other.size(), '\0')}});
    vq::DmiReader reader(MapFixture, UnmapFixture);
    ASSERT_TRUE(reader.Open());
    EXPECT_EQ(std::vector<int>{1}, dmifixtures::Types(dmifixtures::Walk(reader)));
}

// With no segment at 0xF0000 the search-area mapping fails; the reader makes no further request
// and reports the same missing-header message.
TEST_F(DmiScan, UnmappableSearchAreaIsReported) {
    memory_.SetSegments({dmifixtures::TableSegment(dmifixtures::kTableAddress, EndOfTable(), true)});
    vq::DmiReader reader(MapFixture, UnmapFixture);
    EXPECT_FALSE(reader.Open());
    EXPECT_TRUE(reader.IsDone());
    EXPECT_EQ((std::vector<Request>{{0xF0000, 0xFFFE}}), memory_.Requests());
    ASSERT_EQ(1u, seams_.boxes.size());
    EXPECT_EQ("Can not find SMBIOS Header", seams_.boxes[0].text);
    EXPECT_EQ("DmiHelp", seams_.boxes[0].caption);
}

// ---- Mapping the table -----------------------------------------------------

struct MappingCase {
    const char* name;
    // Whether the table's segment can be mapped starting from its 64 KB boundary.
    bool boundaryMappable;
    // Whether the table can be mapped at all; false leaves out the segment entirely.
    bool tableMappable;
    std::vector<Request> requests;
};

// For a table at 0xE0234 of length 0x200, the reader first maps 0xE0000 with length 0x434 (0x234 +
// 0x200). Only if that fails does it map 0xE0234 with length 0x200. If both fail, Open returns
// false and reports "Can not map DMI header".
TEST_F(DmiScan, TableIsMappedFromItsSixtyFourKilobyteBoundaryElseOnItsOwn) {
    // A table 0x234 bytes above a 64 KB boundary, 0x200 bytes long.
    std::string table = dmifixtures::TypicalTable();
    // Pads the table to the 0x200 bytes that the entry announces.
    table += std::string(0x200 - table.size(), '\0');
    const Request area{0xF0000, 0xFFFE};
    const MappingCase cases[] = {
        {"from the boundary", true, true, {area, {0xE0000, 0x434}}},
        {"the table alone", false, true, {area, {0xE0000, 0x434}, {0xE0234, 0x200}}},
        {"neither", false, false, {area, {0xE0000, 0x434}, {0xE0234, 0x200}}},
    };
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The entry lies at offset 0x40 of the search area and names the table at 0xE0234 with
        // length 0x200.
        std::vector<fixturememory::Segment> segments{dmifixtures::EntryArea(0x40, 0xE0234, 0x200)};
        if (c.boundaryMappable || c.tableMappable)
            segments.push_back(dmifixtures::TableSegment(0xE0234, table, c.boundaryMappable));
        memory_.SetSegments(segments);
        memory_.ClearRequests();
        seams_.boxes.clear();
        {
            vq::DmiReader reader(MapFixture, UnmapFixture);
            const bool opened = reader.Open();
            EXPECT_EQ(c.tableMappable, opened);
            EXPECT_EQ(c.requests, memory_.Requests());
            if (opened) {
                EXPECT_EQ(2u, memory_.LiveMappings());  // kept until the reader goes
                const auto seen = dmifixtures::Walk(reader);
                ASSERT_EQ(3u, seen.size());
                // seen[2] is the base board; its first string shows that table strings are read
                // correctly through whichever mapping was used.
                EXPECT_EQ("ZENTRA Computer", seen[2].strings[0]);
                EXPECT_TRUE(seams_.boxes.empty());
            } else {
                // A failed table mapping must also release the search-area mapping before Open
                // returns.
                EXPECT_EQ(0u, memory_.LiveMappings());
                ASSERT_EQ(1u, seams_.boxes.size());
                EXPECT_EQ("Can not map DMI header", seams_.boxes[0].text);
                EXPECT_EQ("DmiHelp", seams_.boxes[0].caption);
                EXPECT_EQ(static_cast<UINT>(MB_OK), seams_.boxes[0].type);
            }
        }
        EXPECT_EQ(0u, memory_.LiveMappings());
    }
    EXPECT_EQ(0, g_badUnmaps);
}

// ---- Firmware-table form ---------------------------------------------------

struct FirmwareCall {
    // The provider and id arguments of one call, recorded so the test can check both calls.
    DWORD provider;
    DWORD id;
    // False for the size query, which passes a null buffer.
    bool withBuffer;
    DWORD size;
};

struct FakeFirmware {
    std::string data;  // header and table
    UINT sizeAnswer;   // what the size query returns
    UINT gotAnswer;    // what the read returns
    std::vector<FirmwareCall> calls;
} g_firmware;

// A null buffer answers the size query; otherwise it copies at most size bytes of data and returns
// gotAnswer. That answer may differ from the bytes copied, modelling short, long and failed reads.
UINT WINAPI FakeFirmwareTable(DWORD provider, DWORD id, PVOID buffer, DWORD size) {
    g_firmware.calls.push_back({provider, id, buffer != nullptr, size});
    if (!buffer) return g_firmware.sizeAnswer;
    std::memcpy(buffer, g_firmware.data.data(), std::min<size_t>(size, g_firmware.data.size()));
    return g_firmware.gotAnswer;
}

// Counts map and unmap calls together; CountingMap always returns null, so any mapping attempt
// would fail and be counted.
int g_mapCalls = 0;
void* CountingMap(DWORD, DWORD) {
    ++g_mapCalls;
    return nullptr;
}
void CountingUnmap(void*) { ++g_mapCalls; }

// Builds the 8-byte header: four fixed bytes, then the table length in little-endian order. For
// example, a length of 0x1234 gives 34 12 00 00.
std::string FirmwareHeader(size_t tableLength) {
    std::string header("\x00\x03\x04\x00", 4);
    for (int i = 0; i < 4; ++i) header.push_back(static_cast<char>((tableLength >> (8 * i)) & 0xFF));
    return header;
}

struct FirmwareCase {
    const char* name;
    std::string data;
    // Negative deltas wrap through the UINT cast; a delta of minus the data size gives a read
    // answer of 0.
    int sizeDelta;  // size query answer = data size + delta
    int gotDelta;   // read answer = data size + delta
    bool opens;
    std::vector<int> types;
};

// Open always makes two calls: a size query with a null buffer and size 0, then a read with a
// buffer of the announced size, even when that size is 0. The table starts after the 8-byte
// header. A header with no table, no data at all, a read answer above the buffer size, or an
// answer of 0 all make Open fail, and none of them shows a box.
TEST(DmiFirmwareTable, TableFollowsTheEightByteHeader) {
    const std::string table = dmifixtures::TypicalTable();
    const std::string full = FirmwareHeader(table.size()) + table;
    const std::string firstOnly = Structure(3, "", {});
    const FirmwareCase cases[] = {
        {"whole table", full, 0, 0, true, {0, 1, 2}},
        {"read shorter than the buffer", FirmwareHeader(firstOnly.size() + 6) + firstOnly + EndOfTable(), 0,
         -6, true, {3}},
        {"header only", FirmwareHeader(0), 0, 0, false, {}},
        {"no data", "", 0, 0, false, {}},
        {"read longer than the buffer", full, 0, 1, false, {}},
        {"failed read", full, 0, -static_cast<int>(full.size()), false, {}},
    };
    testsupport::RecordingSeams seams;
    // Replaces the firmware-table function for this test only; the scope restores it at the end.
    dmifixtures::ScopedFirmwareTableFunction fake(FakeFirmwareTable);
    for (const FirmwareCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_firmware.data = c.data;
        g_firmware.sizeAnswer = static_cast<UINT>(static_cast<int>(c.data.size()) + c.sizeDelta);
        g_firmware.gotAnswer = static_cast<UINT>(static_cast<int>(c.data.size()) + c.gotDelta);
        g_firmware.calls.clear();
        g_mapCalls = 0;
        {
            vq::DmiReader reader(CountingMap, CountingUnmap);
            EXPECT_EQ(c.opens, reader.Open());
            EXPECT_EQ(c.types, dmifixtures::Types(dmifixtures::Walk(reader)));
        }
        // Two calls per case, even when Open fails, so the size query alone never decides the
        // outcome.
        ASSERT_EQ(2u, g_firmware.calls.size());
        for (const FirmwareCall& call : g_firmware.calls) {
            EXPECT_EQ(0x52534D42u, call.provider);  // 'RSMB'
            EXPECT_EQ(0u, call.id);
        }
        EXPECT_FALSE(g_firmware.calls[0].withBuffer);
        EXPECT_EQ(0u, g_firmware.calls[0].size);
        EXPECT_TRUE(g_firmware.calls[1].withBuffer);
        EXPECT_EQ(g_firmware.sizeAnswer, g_firmware.calls[1].size);
        EXPECT_EQ(0, g_mapCalls);  // this form never maps memory
    }
    EXPECT_TRUE(seams.boxes.empty());
}

// On the running system, SystemFirmwareTableFunction must be kernel32's GetSystemFirmwareTable,
// and the machine's own table must open and walk to an end without mapping memory.
TEST(DmiFirmwareTable, StartUpFindsTheSystemFunctionAndItsTableWalksToAnEnd) {
    const FARPROC found = GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetSystemFirmwareTable");
    ASSERT_NE(nullptr, found);
    // Casts through a plain function pointer to turn the FARPROC into the typed pointer being
    // compared.
    const auto expected = reinterpret_cast<vq::FirmwareTableFunction>(reinterpret_cast<void (*)()>(found));
    ASSERT_EQ(expected, vq::SystemFirmwareTableFunction());
    g_mapCalls = 0;
    vq::DmiReader reader(CountingMap, CountingUnmap);
    ASSERT_TRUE(reader.Open());
    // Limits the walk to 4096 structures; a result below that limit shows the walk ended on its
    // own.
    const auto seen = dmifixtures::Walk(reader, 4096);
    EXPECT_FALSE(seen.empty());
    EXPECT_LT(seen.size(), 4096u);
    EXPECT_TRUE(reader.IsDone());
    EXPECT_EQ(0, g_mapCalls);
}

// ---- Consistency checks ----------------------------------------------------

struct CheckCase {
    const char* pattern;
    void (*misuse)();
};

// The second Open on an open reader must fail the !IsOpen() check.
void OpenTwice() {
    g_firmware.data = FirmwareHeader(EndOfTable().size()) + EndOfTable();
    g_firmware.sizeAnswer = g_firmware.gotAnswer = static_cast<UINT>(g_firmware.data.size());
    dmifixtures::ScopedFirmwareTableFunction fake(FakeFirmwareTable);
    vq::DmiReader reader(CountingMap, CountingUnmap);
    reader.Open();
    reader.Open();
}

// A table holding only the end structure opens already done, so GetType fails the !IsDone() check.
void GetTypeAtTheEnd() {
    g_firmware.data = FirmwareHeader(EndOfTable().size()) + EndOfTable();
    g_firmware.sizeAnswer = g_firmware.gotAnswer = static_cast<UINT>(g_firmware.data.size());
    dmifixtures::ScopedFirmwareTableFunction fake(FakeFirmwareTable);
    vq::DmiReader reader(CountingMap, CountingUnmap);
    if (reader.Open()) reader.GetType();
}

// Each misuse runs in a death-test child that must exit with code 3 and print the matching
// assertion. An unopened reader fails IsOpen() on Next and counts as done for GetType, GetData and
// GetString.
TEST(DmiConsistencyDeathTest, MisuseEndsTheProgram) {
    const CheckCase cases[] = {
        {"Assertion failed: !IsOpen\\(\\), file DMI, line \\d+", OpenTwice},
        {"Assertion failed: IsOpen\\(\\), file DMI, line \\d+",
         [] { vq::DmiReader(CountingMap, CountingUnmap).Next(); }},
        {"Assertion failed: !IsDone\\(\\), file DMI, line \\d+",
         [] { vq::DmiReader(CountingMap, CountingUnmap).GetType(); }},
        {"Assertion failed: !IsDone\\(\\), file DMI, line \\d+", GetTypeAtTheEnd},
        {"Assertion failed: !IsDone\\(\\), file DMI, line \\d+",
         [] { vq::DmiReader(CountingMap, CountingUnmap).GetData(); }},
        {"Assertion failed: !IsDone\\(\\), file DMI, line \\d+",
         [] { vq::DmiReader(CountingMap, CountingUnmap).GetString(1); }},
    };
    for (const CheckCase& c : cases) {
        EXPECT_EXIT(c.misuse(), ::testing::ExitedWithCode(3), c.pattern);
    }
}

}  // namespace
