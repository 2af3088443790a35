/*
 * Fetches the SMBIOS structure table in one of two ways and walks its structures. DmiReader picks
 * the form when it is built: DmiHelpByAPI if the firmware-table function is set, else
 * DmiHelpByScanMem, which finds the anchor in the BIOS segment through the caller's map function
 * and maps the table it names. Open gets the table from the subclass's GetTable and puts the
 * cursor at its start; it must come before the other calls. IsDone, Next and GetString then move
 * between tableStart_ and TableEnd(). Each subclass holds the storage until its ReleaseTable.
 */
#include "system/DMI.h"

#include <cstring>

#include "platform/Assert.h"
#include "platform/Seams.h"

namespace vq {

namespace {

// IsDone stops the walk at a structure of this type.
constexpr unsigned char kEndOfTableType = 127;
constexpr const char* kEmptyText = "";

// 'RSMB': the raw SMBIOS provider of the firmware-table function.
constexpr DWORD kRawSmbiosProvider = 0x52534D42;
// Calling method, versions and DMI revision, then the table length.
constexpr UINT kFirmwareHeaderSize = 8;

// The entry point is searched for in the BIOS segment on 16-byte steps.
constexpr DWORD kSearchAreaAddress = 0xF0000;
constexpr DWORD kSearchAreaLength = 0xFFFE;
constexpr DWORD kSearchEnd = 0xFFFF;
constexpr DWORD kSearchStep = 16;
constexpr DWORD kAnchor = 0x5F4D535F;  // "_SM_"
// These are offsets from the anchor of the two-byte table length and the four-byte table address;
// kEntryPointFieldsEnd is where the address ends, 0x18 + 4.
constexpr DWORD kTableLengthField = 0x16;
constexpr DWORD kTableAddressField = 0x18;
constexpr DWORD kEntryPointFieldsEnd = 0x1C;

FirmwareTableFunction LookUpFirmwareTableFunction() {
    // The result is null when the function is not found, and MakeHelp then chooses the memory
    // scan.
    const FARPROC found = GetProcAddress(GetModuleHandleA("Kernel32.dll"), "GetSystemFirmwareTable");
    return reinterpret_cast<FirmwareTableFunction>(reinterpret_cast<void (*)()>(found));
}

// Written once before any thread exists, only read afterwards.
FirmwareTableFunction g_firmwareTableFunction = LookUpFirmwareTableFunction();

template <typename T>
T ReadLittleEndian(const void* at) {
    // memcpy reads the bytes at any alignment; the value comes out in host byte order.
    T value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

void ShowDmiError(const char* text) { platform::ShowMessageBoxA(nullptr, text, "DmiHelp", MB_OK); }

}  // namespace

FirmwareTableFunction SystemFirmwareTableFunction() { return g_firmwareTableFunction; }

FirmwareTableFunction ReplaceSystemFirmwareTableFunction(FirmwareTableFunction function) {
    const FirmwareTableFunction previous = g_firmwareTableFunction;
    g_firmwareTableFunction = function;
    return previous;
}

// ---- DmiHelp ---------------------------------------------------------------

DmiHelp::DmiHelp(MapMemoryFunction mapMemory, UnmapMemoryFunction unmapMemory)
    : mapMemory_(mapMemory), unmapMemory_(unmapMemory) {}

// Only the pointers are cleared because the storage belongs to the subclass. A base destructor
// cannot reach a subclass's ReleaseTable virtually, so each subclass destructor calls its own.
DmiHelp::~DmiHelp() {
    tableStart_ = nullptr;
    current_ = nullptr;
}

void DmiHelp::ReleaseTable() {}

bool DmiHelp::Open() {
    VQ_ASSERT(!IsOpen());
    tableStart_ = GetTable(&tableLength_);
    if (tableStart_) {
        current_ = tableStart_;
        return true;
    }
    // A failed GetTable may already have mapped memory (the scan maps the search area first), so
    // it is released here.
    tableLength_ = 0;
    ReleaseTable();
    return false;
}

bool DmiHelp::IsOpen() const { return tableStart_ != nullptr; }

bool DmiHelp::IsDone() const {
    // A closed reader counts as done, so a walk loop over it ends at once.
    if (!IsOpen()) return true;
    if (current_ >= TableEnd()) return true;
    return *current_ == kEndOfTableType;
}

void DmiHelp::Next() {
    VQ_ASSERT(IsOpen());
    const unsigned char* const end = TableEnd();
    if (!HasHeader()) {
        current_ = end;
        return;
    }
    // The string set ends with the first pair of NULs after the formatted part.
    const ptrdiff_t formattedLength = current_[1];
    // A length byte of 4 with only 4 bytes left leaves no room for the string set.
    if (end - current_ <= formattedLength) {
        current_ = end;
        return;
    }
    // With length 4 and no strings, the bytes t 4 h h 0 0 put the pair at offset 4 and the next
    // structure at 6. With one string "ab" the pair is at 6 and the next structure at 8.
    for (const unsigned char* p = current_ + formattedLength; end - p >= 2; ++p) {
        if (p[0] == 0 && p[1] == 0) {
            current_ = p + 2;
            return;
        }
    }
    current_ = end;
}

unsigned char DmiHelp::GetType() const {
    VQ_ASSERT(!IsDone());
    return *current_;
}

const unsigned char* DmiHelp::GetData() const {
    VQ_ASSERT(!IsDone());
    return current_;
}

int DmiHelp::GetAvailableLength() const {
    VQ_ASSERT(!IsDone());
    return static_cast<int>(TableEnd() - current_);
}

const char* DmiHelp::GetString(int n) const {
    VQ_ASSERT(!IsDone());
    // An n of 0 or below, or a structure cut before its length byte, has no strings.
    if (n <= 0 || !HasHeader()) return kEmptyText;
    const unsigned char* const end = TableEnd();
    const ptrdiff_t formattedLength = current_[1];
    if (end - current_ <= formattedLength) return kEmptyText;
    const unsigned char* p = current_ + formattedLength;
    // For the strings "ab\0cd\0\0" and n = 2, one skip moves p past the first NUL to "cd". An n of
    // 3 lands on the set's final NUL and returns "".
    for (int skip = 1; skip < n; ++skip) {
        if (*p == 0) return kEmptyText;  // the set's final NUL: fewer than n strings
        const void* nul = std::memchr(p, 0, static_cast<size_t>(end - p));
        if (!nul) return kEmptyText;
        p = static_cast<const unsigned char*>(nul) + 1;
        if (p >= end) return kEmptyText;
    }
    // A string that runs to the table's end without its NUL is not handed out.
    if (!std::memchr(p, 0, static_cast<size_t>(end - p))) return kEmptyText;
    return reinterpret_cast<const char*>(p);
}

// ---- DmiHelpByAPI ----------------------------------------------------------

DmiHelpByAPI::~DmiHelpByAPI() { DmiHelpByAPI::ReleaseTable(); }

const unsigned char* DmiHelpByAPI::GetTable(int* length) {
    const FirmwareTableFunction getTable = SystemFirmwareTableFunction();
    if (!getTable) return nullptr;
    // The first call, with no buffer, asks for the size; the second fills the buffer.
    const UINT size = getTable(kRawSmbiosProvider, 0, nullptr, 0);
    buffer_.reset(new unsigned char[size]);
    const UINT got = getTable(kRawSmbiosProvider, 0, buffer_.get(), size);
    // got must exceed the 8-byte header and fit the buffer: a got of 1008 gives a length of 1000,
    // starting after the header.
    if (size == 0 || got <= kFirmwareHeaderSize || got > size) return nullptr;
    *length = static_cast<int>(got - kFirmwareHeaderSize);
    return buffer_.get() + kFirmwareHeaderSize;
}

void DmiHelpByAPI::ReleaseTable() { buffer_.reset(); }

// ---- DmiHelpByScanMem ------------------------------------------------------

DmiHelpByScanMem::~DmiHelpByScanMem() { DmiHelpByScanMem::ReleaseTable(); }

const unsigned char* DmiHelpByScanMem::GetTable(int* length) {
    // The search area stays mapped after a success as well; ReleaseTable unmaps it.
    entryArea_ = mapMemory_(kSearchAreaAddress, kSearchAreaLength);
    const int anchor = entryArea_ ? FindAnchor() : -1;
    DWORD address = 0;
    WORD tableLength = 0;
    if (anchor < 0 || !ReadEntryPoint(anchor, &address, &tableLength)) {
        ShowDmiError("Can not find SMBIOS Header");
        return nullptr;
    }
    *length = tableLength;
    const unsigned char* table = MapTable(address, tableLength);
    if (!table) ShowDmiError("Can not map DMI header");
    return table;
}

int DmiHelpByScanMem::FindAnchor() const {
    const auto* area = static_cast<const unsigned char*>(entryArea_);
    for (DWORD offset = 0; offset < kSearchEnd; offset += kSearchStep) {
        if (ReadLittleEndian<DWORD>(area + offset) == kAnchor) return static_cast<int>(offset);
    }
    return -1;
}

bool DmiHelpByScanMem::ReadEntryPoint(int anchorOffset, DWORD* tableAddress, WORD* tableLength) {
    const DWORD offset = static_cast<DWORD>(anchorOffset);
    // An anchor at 0x10 puts the fields' end at 0x2C, inside the mapped area, so no further
    // mapping is needed.
    if (offset + kEntryPointFieldsEnd <= kSearchAreaLength) {
        const auto* entry = static_cast<const unsigned char*>(entryArea_) + offset;
        *tableAddress = ReadLittleEndian<DWORD>(entry + kTableAddressField);
        *tableLength = ReadLittleEndian<WORD>(entry + kTableLengthField);
        return true;
    }
    // The fields lie beyond the search area: map the entry point on its own.
    void* entry = mapMemory_(kSearchAreaAddress + offset, kEntryPointFieldsEnd);
    if (!entry) return false;
    *tableAddress = ReadLittleEndian<DWORD>(static_cast<const unsigned char*>(entry) + kTableAddressField);
    *tableLength = ReadLittleEndian<WORD>(static_cast<const unsigned char*>(entry) + kTableLengthField);
    unmapMemory_(entry);
    return true;
}

const unsigned char* DmiHelpByScanMem::MapTable(DWORD address, DWORD length) {
    // First from the 64 KB boundary below the table, then the table alone.
    const DWORD low = address & 0xFFFF;
    // The address 0x000F1230 gives low 0x1230: 0x000F0000 is mapped for 0x1230 + length bytes, and
    // the table begins 0x1230 into the mapping.
    tableMapping_ = mapMemory_(address - low, low + length);
    if (tableMapping_) return static_cast<const unsigned char*>(tableMapping_) + low;
    tableMapping_ = mapMemory_(address, length);
    return static_cast<const unsigned char*>(tableMapping_);
}

void DmiHelpByScanMem::ReleaseTable() {
    if (entryArea_) unmapMemory_(entryArea_);
    if (tableMapping_) unmapMemory_(tableMapping_);
    // The pointers are nulled so that a second call, such as the destructor's after a failed Open,
    // unmaps nothing twice.
    entryArea_ = nullptr;
    tableMapping_ = nullptr;
}

// ---- DmiReader -------------------------------------------------------------

namespace {

std::unique_ptr<DmiHelp> MakeHelp(MapMemoryFunction mapMemory, UnmapMemoryFunction unmapMemory) {
    if (SystemFirmwareTableFunction()) return std::make_unique<DmiHelpByAPI>(mapMemory, unmapMemory);
    return std::make_unique<DmiHelpByScanMem>(mapMemory, unmapMemory);
}

}  // namespace

DmiReader::DmiReader(MapMemoryFunction mapMemory, UnmapMemoryFunction unmapMemory)
    : dmiHelp_(MakeHelp(mapMemory, unmapMemory)) {}

DmiReader::~DmiReader() = default;

}  // namespace vq
