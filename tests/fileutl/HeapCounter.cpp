// Replaces the global allocation functions of this test program.
#include "HeapCounter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Counts usable block sizes as reported by _msize, which may exceed the sizes requested. peak
// holds the highest value of live since the last ResetPeak.
std::atomic<std::size_t> live{0};
std::atomic<std::size_t> peak{0};

void* Allocate(std::size_t size) noexcept {
    // A zero-byte request still gets a real one-byte block, so it returns a distinct non-null
    // pointer.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) return nullptr;
    // now is live right after this block is added. The compare-exchange loop raises peak only
    // while now is higher, and it reloads highest each time another thread got there first.
    const std::size_t now = live += _msize(block);
    std::size_t highest = peak.load();
    while (now > highest && !peak.compare_exchange_weak(highest, now)) {
    }
    return block;
}

void Release(void* block) noexcept {
    if (block == nullptr) return;
    // Subtracts the same _msize that Allocate added, so a matched new and delete leave live
    // unchanged.
    live -= _msize(block);
    std::free(block);
}

void* AllocateOrThrow(std::size_t size) {
    void* block = Allocate(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

}  // namespace

namespace heapcount {

std::size_t LiveBytes() { return live.load(); }
std::size_t PeakBytes() { return peak.load(); }
// Sets peak to the current live value, so PeakBytes then measures only growth from this point on.
void ResetPeak() { peak = live.load(); }

}  // namespace heapcount

// The throwing forms raise bad_alloc on failure and the nothrow forms return null. Every delete
// form goes through Release.
void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }
