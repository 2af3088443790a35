/*
 * Loads ZnIO.dll from the Windows system folder and fills the global function pointers with its
 * exports; any export the library lacks leaves its pointer null. LoadPortIoLibrary must run before
 * a pointer is used. It binds only while no library handle is held, and then calls ZNIO_Open(0).
 * The two memory wrappers check their entry point before calling, so callers need no check of
 * their own.
 */
#include "system/Iohelp.h"

#include <string>

HMODULE PortIoLibrary = nullptr;

ZNIO_OpenFunction ZNIO_Open = nullptr;
ZNIO_ReadMSRFunction ZNIO_ReadMSR = nullptr;
ZNIO_WriteMSRFunction ZNIO_WriteMSR = nullptr;
ZNIO_InPortBFunction ZNIO_InPortB = nullptr;
ZNIO_OutPortBFunction ZNIO_OutPortB = nullptr;
ZNIO_InPortDFunction ZNIO_InPortD = nullptr;
ZNIO_OutPortDFunction ZNIO_OutPortD = nullptr;
MapPhysToLinFunction MapPhysToLin = nullptr;
UnmapPhysicalMemoryFunction UnmapPhysicalMemory = nullptr;
ZNIO_MapMemFunction ZNIO_MapMem = nullptr;
ZNIO_UnmapMemFunction ZNIO_UnmapMem = nullptr;

namespace {

template <typename Function>
void Bind(Function& pointer, const char* name) {
    // GetProcAddress gives null for a missing export, so that pointer ends up null.
    const FARPROC found = GetProcAddress(PortIoLibrary, name);
    // Goes through void(*)() so that the FARPROC reaches the target type by a cast between
    // function pointer types.
    pointer = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

std::wstring PortIoLibraryPath() {
    wchar_t systemFolder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(systemFolder, MAX_PATH);
    // A folder that does not fit leaves the buffer unfilled: no path.
    if (length == 0 || length >= MAX_PATH) return std::wstring();
    // A full path makes LoadLibraryW take the file from the system folder alone.
    return std::wstring(systemFolder, length) + L"\\ZnIO.dll";
}

}  // namespace

void LoadPortIoLibrary() {
    // Once loaded, a later call does nothing, and ZNIO_Open is not called again.
    if (PortIoLibrary) return;
    const std::wstring path = PortIoLibraryPath();
    if (path.empty()) return;
    // Kept loaded for the rest of the process: the bound entry points stay in use.
    PortIoLibrary = LoadLibraryW(path.c_str());
    if (!PortIoLibrary) return;
    Bind(ZNIO_Open, "ZNIO_Open");
    Bind(ZNIO_ReadMSR, "ZNIO_ReadMSR");
    Bind(ZNIO_WriteMSR, "ZNIO_WriteMSR");
    Bind(ZNIO_InPortB, "ZNIO_InPortB");
    Bind(ZNIO_OutPortB, "ZNIO_OutPortB");
    Bind(ZNIO_InPortD, "ZNIO_InPortD");
    Bind(ZNIO_OutPortD, "ZNIO_OutPortD");
    Bind(MapPhysToLin, "MapPhysToLin");
    Bind(UnmapPhysicalMemory, "UnmapPhysicalMemory");
    Bind(ZNIO_MapMem, "ZNIO_MapMem");
    Bind(ZNIO_UnmapMem, "ZNIO_UnmapMem");
    // Called only after every bind, and only when the library exports it.
    if (ZNIO_Open) ZNIO_Open(0);
}

void* PortIoMapMemory(DWORD physicalAddress, DWORD length) {
    return ZNIO_MapMem ? ZNIO_MapMem(physicalAddress, length) : nullptr;
}

void PortIoUnmapMemory(void* mapping) {
    // A null mapping is skipped, so a failed PortIoMapMemory result can be passed back without a
    // check.
    if (ZNIO_UnmapMem && mapping) ZNIO_UnmapMem(mapping, 0);
}
