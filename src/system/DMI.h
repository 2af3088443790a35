// SMBIOS structure table reader.
//
//   vq::DmiReader         a walk over the structures: type, formatted data, strings
//   vq::DmiHelp           the walk itself over a table fetched by a subclass
//   vq::DmiHelpByAPI      table from the system's firmware-table function
//   vq::DmiHelpByScanMem  table found by scanning physical memory through
//                         map and unmap functions handed in by the caller
//
// The form is chosen by whether the firmware-table function was found at
// program start. Every read stays inside the table, however malformed it is.
#pragma once

#include <windows.h>

#include <memory>

namespace vq {

// Maps a range of physical memory for reading; null when it cannot.
using MapMemoryFunction = void* (*)(DWORD physicalAddress, DWORD length);
// Releases a mapping, given the pointer the map function returned.
using UnmapMemoryFunction = void (*)(void* mapping);

using FirmwareTableFunction = UINT(WINAPI*)(DWORD providerSignature, DWORD tableId, PVOID buffer,
                                            DWORD bufferSize);

// GetSystemFirmwareTable as looked up at program start; null when the system
// lacks it.
FirmwareTableFunction SystemFirmwareTableFunction();
// Replaces the looked-up function (null forces the memory scan); returns the
// one it replaces. For tests: readers created afterwards take the new form.
FirmwareTableFunction ReplaceSystemFirmwareTableFunction(FirmwareTableFunction function);

class DmiHelp {
public:
    DmiHelp(MapMemoryFunction mapMemory, UnmapMemoryFunction unmapMemory);
    virtual ~DmiHelp();
    DmiHelp(const DmiHelp&) = delete;
    DmiHelp& operator=(const DmiHelp&) = delete;

    bool Open();
    bool IsOpen() const;
    bool IsDone() const;
    void Next();
    unsigned char GetType() const;
    const unsigned char* GetData() const;
    // How many bytes from GetData() on lie inside the table.
    int GetAvailableLength() const;
    // The n-th string (from 1) of the current structure; "" when there is none.
    const char* GetString(int n) const;

protected:
    // Fetches the table: its first byte, its length through the argument;
    // null when there is none.
    virtual const unsigned char* GetTable(int* length) = 0;
    virtual void ReleaseTable();

    MapMemoryFunction mapMemory_;
    UnmapMemoryFunction unmapMemory_;

private:
    const unsigned char* TableEnd() const { return tableStart_ + tableLength_; }
    // Whether the current structure's length byte lies inside the table.
    bool HasHeader() const { return TableEnd() - current_ >= 2; }

    const unsigned char* tableStart_ = nullptr;
    const unsigned char* current_ = nullptr;
    int tableLength_ = 0;
};

class DmiHelpByAPI : public DmiHelp {
public:
    using DmiHelp::DmiHelp;
    ~DmiHelpByAPI() override;

protected:
    const unsigned char* GetTable(int* length) override;
    void ReleaseTable() override;

private:
    std::unique_ptr<unsigned char[]> buffer_;
};

class DmiHelpByScanMem : public DmiHelp {
public:
    using DmiHelp::DmiHelp;
    ~DmiHelpByScanMem() override;

protected:
    const unsigned char* GetTable(int* length) override;
    void ReleaseTable() override;

private:
    // Offset of the first entry-point anchor in the search area, or -1.
    int FindAnchor() const;
    bool ReadEntryPoint(int anchorOffset, DWORD* tableAddress, WORD* tableLength);
    const unsigned char* MapTable(DWORD address, DWORD length);

    void* entryArea_ = nullptr;
    void* tableMapping_ = nullptr;
};

class DmiReader {
public:
    DmiReader(MapMemoryFunction mapMemory, UnmapMemoryFunction unmapMemory);
    ~DmiReader();
    DmiReader(const DmiReader&) = delete;
    DmiReader& operator=(const DmiReader&) = delete;

    bool Open() { return dmiHelp_->Open(); }
    bool IsDone() const { return dmiHelp_->IsDone(); }
    void Next() { dmiHelp_->Next(); }
    unsigned char GetType() const { return dmiHelp_->GetType(); }
    const unsigned char* GetData() const { return dmiHelp_->GetData(); }
    int GetAvailableLength() const { return dmiHelp_->GetAvailableLength(); }
    const char* GetString(int n) const { return dmiHelp_->GetString(n); }

private:
    std::unique_ptr<DmiHelp> dmiHelp_;
};

}  // namespace vq
