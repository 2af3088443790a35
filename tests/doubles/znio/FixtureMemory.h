// "Physical memory" for tests of the SMBIOS reader's memory scan: a few
// segments of bytes at chosen physical addresses. Every mapping is a fresh
// read-only copy of the asked range, placed so that a no-access page follows
// its last byte: a reader that looks one byte past what it mapped faults at
// once, and the fault is reported and ends the process with
// kReadPastMappingExitCode instead of hanging in a crash dialog.
//
// Used by the port-I/O library double (which loads the segments from an image
// file) and directly by the reader's unit tests.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fixturememory {

constexpr UINT kReadPastMappingExitCode = 86;

struct Segment {
    uint32_t address;
    std::string bytes;
};

// Image file: per segment a little-endian 32-bit address, a 32-bit size and
// the bytes.
inline std::string SerializeImage(const std::vector<Segment>& segments) {
    std::string image;
    auto put32 = [&image](uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) image.push_back(static_cast<char>((value >> shift) & 0xFF));
    };
    for (const Segment& segment : segments) {
        put32(segment.address);
        put32(static_cast<uint32_t>(segment.bytes.size()));
        image += segment.bytes;
    }
    return image;
}

inline bool ParseImage(const std::string& image, std::vector<Segment>* segments) {
    auto get32 = [&image](size_t at) {
        uint32_t value = 0;
        for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(image[at + i]);
        return value;
    };
    segments->clear();
    size_t at = 0;
    while (at < image.size()) {
        if (image.size() - at < 8) return false;
        const uint32_t address = get32(at);
        const uint32_t size = get32(at + 4);
        at += 8;
        if (image.size() - at < size) return false;
        segments->push_back({address, image.substr(at, size)});
        at += size;
    }
    return true;
}

// The pages that follow the mappings; the fault handler looks here.
inline std::vector<std::pair<uintptr_t, uintptr_t>>& GuardPages() {
    static std::vector<std::pair<uintptr_t, uintptr_t>> pages;
    return pages;
}

inline LONG CALLBACK ReportReadPastMapping(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    if (record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record->NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;
    const uintptr_t address = static_cast<uintptr_t>(record->ExceptionInformation[1]);
    for (const auto& page : GuardPages()) {
        if (address >= page.first && address < page.second) {
            std::fprintf(stderr, "Read past the end of a mapping of fixture memory (guard page at %p)\n",
                         reinterpret_cast<void*>(page.first));
            std::fflush(stderr);
            TerminateProcess(GetCurrentProcess(), kReadPastMappingExitCode);
        }
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

class FixtureMemory {
public:
    struct Request {
        uint32_t address;
        uint32_t length;
        bool operator==(const Request& other) const {
            return address == other.address && length == other.length;
        }
    };

    FixtureMemory() {
        static PVOID handler = AddVectoredExceptionHandler(1, ReportReadPastMapping);
        (void)handler;
    }
    ~FixtureMemory() {
        for (auto& mapping : live_) Release(mapping.second);
    }
    FixtureMemory(const FixtureMemory&) = delete;
    FixtureMemory& operator=(const FixtureMemory&) = delete;

    void SetSegments(std::vector<Segment> segments) { segments_ = std::move(segments); }

    // A copy of [address, address + length) when one segment holds all of
    // it, otherwise null. Every request is logged.
    void* Map(uint32_t address, uint32_t length) {
        requests_.push_back({address, length});
        const Segment* segment = Holding(address, length);
        if (!segment) return nullptr;
        const SIZE_T page = PageSize();
        const SIZE_T dataPages = (length + page - 1) / page + (length == 0 ? 1 : 0);
        const SIZE_T total = (dataPages + 1) * page;
        auto* base = static_cast<unsigned char*>(VirtualAlloc(nullptr, total, MEM_RESERVE | MEM_COMMIT,
                                                              PAGE_READWRITE));
        if (!base) return nullptr;
        unsigned char* guard = base + dataPages * page;
        unsigned char* data = guard - length;
        std::memcpy(data, segment->bytes.data() + (address - segment->address), length);
        DWORD old = 0;
        VirtualProtect(base, dataPages * page, PAGE_READONLY, &old);
        VirtualProtect(guard, page, PAGE_NOACCESS, &old);
        GuardPages().push_back({reinterpret_cast<uintptr_t>(guard), reinterpret_cast<uintptr_t>(guard) + page});
        live_[data] = Mapping{base, reinterpret_cast<uintptr_t>(guard)};
        return data;
    }

    // False when pointer is not a live mapping of this memory.
    bool Unmap(void* pointer) {
        auto found = live_.find(pointer);
        if (found == live_.end()) return false;
        Release(found->second);
        live_.erase(found);
        return true;
    }

    size_t LiveMappings() const { return live_.size(); }
    const std::vector<Request>& Requests() const { return requests_; }
    void ClearRequests() { requests_.clear(); }

private:
    static SIZE_T PageSize() {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return info.dwPageSize;
    }

    const Segment* Holding(uint32_t address, uint32_t length) const {
        for (const Segment& segment : segments_) {
            const uint64_t start = segment.address;
            const uint64_t end = start + segment.bytes.size();
            if (address >= start && uint64_t{address} + length <= end) return &segment;
        }
        return nullptr;
    }

    struct Mapping {
        void* base;
        uintptr_t guard;
    };

    static void Release(const Mapping& mapping) {
        auto& pages = GuardPages();
        for (size_t i = 0; i < pages.size(); ++i) {
            if (pages[i].first == mapping.guard) {
                pages.erase(pages.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
        VirtualFree(mapping.base, 0, MEM_RELEASE);
    }

    std::vector<Segment> segments_;
    std::map<void*, Mapping> live_;  // by the pointer handed out
    std::vector<Request> requests_;
};

}  // namespace fixturememory
