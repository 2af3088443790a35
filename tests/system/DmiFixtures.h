// SMBIOS fixtures for the reader's tests: structure tables built byte by
// byte, images of "physical memory" holding an entry point and a table, and
// a walk that records what it saw.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "doubles/znio/FixtureMemory.h"
#include "system/DMI.h"

namespace dmifixtures {

// One structure: type, formatted length (4 header bytes + extra), a handle,
// extra, then the string set (two NULs when there are no strings).
inline std::string Structure(unsigned char type, const std::string& extra,
                             const std::vector<std::string>& strings) {
    static unsigned handle = 0;
    std::string bytes;
    bytes.push_back(static_cast<char>(type));
    bytes.push_back(static_cast<char>(4 + extra.size()));
    bytes.push_back(static_cast<char>(handle & 0xFF));
    bytes.push_back(static_cast<char>((handle++ >> 8) & 0xFF));
    bytes += extra;
    for (const std::string& text : strings) bytes += text + '\0';
    if (strings.empty()) bytes.push_back('\0');
    bytes.push_back('\0');
    return bytes;
}

inline std::string EndOfTable() { return Structure(127, "", {}); }

// Base board: byte 4 of the formatted part numbers the manufacturer string.
inline std::string BaseBoard(const std::string& manufacturer, const std::string& product) {
    return Structure(2, std::string("\x01\x02", 2), {manufacturer, product});
}

inline std::string Bytes(const char* text, size_t length) { return std::string(text, length); }

// A typical table: BIOS, system, base board, end.
inline std::string TypicalTable() {
    return Structure(0, std::string("\x01\x02\x00\xF0", 4), {"Firmware Co.", "1.07"}) +
           Structure(1, std::string("\x01\x02", 2), {"Maker", "Desktop"}) +
           BaseBoard("ZENTRA Computer", "ZB-650") + EndOfTable();
}

// The entry-point search area at 0xF0000 (a little longer than 64 KB, as
// memory goes on after it) with the anchor "_SM_" at anchorOffset naming the
// table at tableAddress with tableLength bytes.
inline fixturememory::Segment EntryArea(DWORD anchorOffset, DWORD tableAddress, WORD tableLength) {
    std::string area(0x10020, '\0');
    area.replace(anchorOffset, 4, "_SM_");
    for (int i = 0; i < 2; ++i) area[anchorOffset + 0x16 + i] = static_cast<char>((tableLength >> (8 * i)) & 0xFF);
    for (int i = 0; i < 4; ++i) area[anchorOffset + 0x18 + i] = static_cast<char>((tableAddress >> (8 * i)) & 0xFF);
    return {0xF0000, area};
}

// The table placed at tableAddress, in a segment that starts at the 64 KB
// boundary below it (fromBoundary) or at the table itself.
inline fixturememory::Segment TableSegment(DWORD tableAddress, const std::string& table, bool fromBoundary) {
    const DWORD low = tableAddress & 0xFFFF;
    if (!fromBoundary) return {tableAddress, table};
    return {tableAddress - low, std::string(low, '\0') + table};
}

constexpr DWORD kTableAddress = 0x000E0234;

// Memory with one entry point at offset 0x40 and the table at kTableAddress.
inline std::vector<fixturememory::Segment> ImageWithTable(const std::string& table, bool fromBoundary = true) {
    return {EntryArea(0x40, kTableAddress, static_cast<WORD>(table.size())),
            TableSegment(kTableAddress, table, fromBoundary)};
}

// Sets the firmware-table function for the life of the object.
class ScopedFirmwareTableFunction {
public:
    explicit ScopedFirmwareTableFunction(vq::FirmwareTableFunction function)
        : previous_(vq::ReplaceSystemFirmwareTableFunction(function)) {}
    ~ScopedFirmwareTableFunction() { vq::ReplaceSystemFirmwareTableFunction(previous_); }
    ScopedFirmwareTableFunction(const ScopedFirmwareTableFunction&) = delete;
    ScopedFirmwareTableFunction& operator=(const ScopedFirmwareTableFunction&) = delete;

private:
    vq::FirmwareTableFunction previous_;
};

struct Visited {
    int type;
    std::vector<std::string> strings;  // GetString(1) to GetString(3)
};

// Walks an opened reader, reading every structure's data and first strings
// (so that a read past the table's end faults); stops after `limit`
// structures, so a walk that never ends shows as `limit` entries.
inline std::vector<Visited> Walk(vq::DmiReader& reader, size_t limit = 1000) {
    std::vector<Visited> seen;
    for (; !reader.IsDone() && seen.size() < limit; reader.Next()) {
        Visited visit{reader.GetType(), {}};
        if (reader.GetData()[0] != visit.type) visit.type = -1;
        for (int n = 1; n <= 3; ++n) visit.strings.push_back(reader.GetString(n));
        seen.push_back(visit);
    }
    return seen;
}

inline std::vector<int> Types(const std::vector<Visited>& seen) {
    std::vector<int> types;
    for (const Visited& visit : seen) types.push_back(visit.type);
    return types;
}

}  // namespace dmifixtures
