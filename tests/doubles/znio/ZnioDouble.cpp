// Stand-in for the maker's port-I/O library. It drives no hardware: it counts
// ZNIO_Open calls and serves ZNIO_MapMem from an image of "physical memory"
// whose file the environment variable ZNIO_DOUBLE_MEMORY names (read anew at
// every map request). The Test* exports let a test read what it was asked.
#include <windows.h>

#include <string>
#include <vector>

#include "FixtureMemory.h"

namespace {

LONG g_openCalls = 0;
DWORD g_lastOpenArgument = 0xFFFFFFFF;
LONG g_badUnmaps = 0;

fixturememory::FixtureMemory& Memory() {
    static fixturememory::FixtureMemory memory;
    return memory;
}

std::vector<fixturememory::Segment> LoadImage() {
    std::vector<fixturememory::Segment> segments;
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"ZNIO_DOUBLE_MEMORY", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return segments;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return segments;
    std::string image;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof(chunk), &got, nullptr) && got > 0) image.append(chunk, got);
    CloseHandle(file);
    if (!fixturememory::ParseImage(image, &segments)) segments.clear();
    return segments;
}

}  // namespace

extern "C" {

BOOL WINAPI ZNIO_Open(DWORD flags) {
    ++g_openCalls;
    g_lastOpenArgument = flags;
    return TRUE;
}

BOOL WINAPI ZNIO_ReadMSR(DWORD, DWORD* low, DWORD* high) {
    if (low) *low = 0;
    if (high) *high = 0;
    return FALSE;
}
BOOL WINAPI ZNIO_WriteMSR(DWORD, DWORD, DWORD) { return FALSE; }
BYTE WINAPI ZNIO_InPortB(WORD) { return 0xFF; }
BOOL WINAPI ZNIO_OutPortB(WORD, BYTE) { return FALSE; }
DWORD WINAPI ZNIO_InPortD(WORD) { return 0xFFFFFFFF; }
BOOL WINAPI ZNIO_OutPortD(WORD, DWORD) { return FALSE; }
void* WINAPI MapPhysToLin(DWORD, DWORD, HANDLE* memoryHandle) {
    if (memoryHandle) *memoryHandle = nullptr;
    return nullptr;
}
BOOL WINAPI UnmapPhysicalMemory(HANDLE, void*) { return FALSE; }

void* WINAPI ZNIO_MapMem(DWORD physicalAddress, DWORD length) {
    Memory().SetSegments(LoadImage());
    return Memory().Map(physicalAddress, length);
}

BOOL WINAPI ZNIO_UnmapMem(void* mapping, DWORD reserved) {
    if (reserved != 0 || !Memory().Unmap(mapping)) {
        ++g_badUnmaps;
        return FALSE;
    }
    return TRUE;
}

// What the test reads back.
LONG WINAPI TestOpenCalls(DWORD* lastArgument) {
    if (lastArgument) *lastArgument = g_lastOpenArgument;
    return g_openCalls;
}

LONG WINAPI TestMapRequestCount() { return static_cast<LONG>(Memory().Requests().size()); }

BOOL WINAPI TestMapRequest(LONG index, DWORD* physicalAddress, DWORD* length) {
    const auto& requests = Memory().Requests();
    if (index < 0 || static_cast<size_t>(index) >= requests.size()) return FALSE;
    *physicalAddress = requests[static_cast<size_t>(index)].address;
    *length = requests[static_cast<size_t>(index)].length;
    return TRUE;
}

void WINAPI TestClearMapRequests() { Memory().ClearRequests(); }

LONG WINAPI TestLiveMappings() { return static_cast<LONG>(Memory().LiveMappings()); }

// Unmap requests with an unknown pointer or a second argument other than 0.
LONG WINAPI TestBadUnmaps() { return g_badUnmaps; }

}  // extern "C"
