/*
 * Reads the board maker from the DMI tables through the physical-memory mapping functions.
 * IsVendorBoard checks it, case-insensitively, for the maker name constant.
 */
#include "setup/engine/BoardVendor.h"

#include <cctype>

#include "system/DMI.h"
#include "system/Iohelp.h"

namespace {

constexpr unsigned char kBaseBoardInformation = 2;
constexpr int kManufacturerOffset = 4;
const char kMakerName[] = "ZENTRA";

}  // namespace

// ZNIO_MapMem may be null; the thunk then returns nullptr instead of calling it.
void* MapPhysMemThunk(DWORD physicalAddress, DWORD length) {
    return ZNIO_MapMem ? ZNIO_MapMem(physicalAddress, length) : nullptr;
}

void UnmapPhysMemThunk(void* mapping) {
    if (ZNIO_UnmapMem) ZNIO_UnmapMem(mapping, 0);
}

std::string GetBoardVendor() {
    vq::DmiReader reader(MapPhysMemThunk, UnmapPhysMemThunk);
    if (!reader.Open()) return std::string();
    // Only the first base board entry is used; the function returns on it, and an empty string
    // means there is no such entry or it is too short.
    for (; !reader.IsDone(); reader.Next()) {
        if (reader.GetType() != kBaseBoardInformation) continue;
        // The formatted part may be too short to hold the manufacturer's
        // number, and the table may end inside it.
        const unsigned char* data = reader.GetData();
        if (reader.GetAvailableLength() <= kManufacturerOffset) return std::string();
        // data[1] is the length of the formatted part, so byte 4 exists only when that length
        // exceeds 4.
        if (data[1] <= kManufacturerOffset) return std::string();
        // Byte 4 holds the number of the manufacturer string among the entry's strings.
        return reader.GetString(data[kManufacturerOffset]);
    }
    return std::string();
}

bool IsVendorBoard() { return ToUpper(GetBoardVendor().c_str()).find(kMakerName) != std::string::npos; }

std::string ToUpper(const char* text) {
    // A null pointer is treated as an empty string.
    std::string result = text ? text : "";
    for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}
