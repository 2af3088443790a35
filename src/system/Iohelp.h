// Binding of the maker's port-I/O library "ZnIO.dll" in the Windows system
// folder. The binding is process-wide and happens once; every entry point
// that the library does not export stays null.
#pragma once

#include <windows.h>

// Entry points, in the order they are bound.
using ZNIO_OpenFunction = BOOL(WINAPI*)(DWORD flags);
using ZNIO_ReadMSRFunction = BOOL(WINAPI*)(DWORD index, DWORD* low, DWORD* high);
using ZNIO_WriteMSRFunction = BOOL(WINAPI*)(DWORD index, DWORD low, DWORD high);
using ZNIO_InPortBFunction = BYTE(WINAPI*)(WORD port);
using ZNIO_OutPortBFunction = BOOL(WINAPI*)(WORD port, BYTE value);
using ZNIO_InPortDFunction = DWORD(WINAPI*)(WORD port);
using ZNIO_OutPortDFunction = BOOL(WINAPI*)(WORD port, DWORD value);
using MapPhysToLinFunction = void*(WINAPI*)(DWORD physicalAddress, DWORD length, HANDLE* memoryHandle);
using UnmapPhysicalMemoryFunction = BOOL(WINAPI*)(HANDLE memoryHandle, void* linearAddress);
using ZNIO_MapMemFunction = void*(WINAPI*)(DWORD physicalAddress, DWORD length);
using ZNIO_UnmapMemFunction = BOOL(WINAPI*)(void* mapping, DWORD reserved);

// Null until the library is loaded; it is never freed.
extern HMODULE PortIoLibrary;

extern ZNIO_OpenFunction ZNIO_Open;
extern ZNIO_ReadMSRFunction ZNIO_ReadMSR;
extern ZNIO_WriteMSRFunction ZNIO_WriteMSR;
extern ZNIO_InPortBFunction ZNIO_InPortB;
extern ZNIO_OutPortBFunction ZNIO_OutPortB;
extern ZNIO_InPortDFunction ZNIO_InPortD;
extern ZNIO_OutPortDFunction ZNIO_OutPortD;
extern MapPhysToLinFunction MapPhysToLin;
extern UnmapPhysicalMemoryFunction UnmapPhysicalMemory;
extern ZNIO_MapMemFunction ZNIO_MapMem;
extern ZNIO_UnmapMemFunction ZNIO_UnmapMem;

// Loads the library from the system folder, binds its entry points and calls
// ZNIO_Open(0). Does nothing once bound; a failed load is tried again by a
// later call.
void LoadPortIoLibrary();

// The physical-memory map and unmap of the bound library, in the form the
// SMBIOS reader takes them: a missing library or entry point maps nothing and
// releases nothing.
void* PortIoMapMemory(DWORD physicalAddress, DWORD length);
void PortIoUnmapMemory(void* mapping);
