/*
 * Exercises the owners of platform/Handles.h against the real Win32 API. Each test creates a raw
 * GDI object, kernel handle, registry key, module, named mutex or COM pointer and hands it to an
 * owner. It then asks Windows itself (GetObjectType, GetHandleInformation, GetModuleHandleW,
 * OpenMutexA) whether the resource still lives after moves, reset or scope end. The accounting
 * tests run only when platform::handles::kAccounting is set. They compare LiveCount per Kind
 * before and after a scope, and capture the layer's consistency failures through Failures, whose
 * interception lasts exactly as long as that object.
 */
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <objbase.h>

#include "platform/Handles.h"

namespace {

using platform::handles::Kind;
using platform::handles::LiveCount;

// Collects the consistency failures the layer reports while it lives.
class Failures {
public:
    // Only failures raised on this thread are caught; other threads still reach the real reporter.
    // results_ is declared before reporter_, so the reporter is destroyed first and never writes
    // into an array that has already gone.
    Failures() : reporter_(::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results_) {}
    std::vector<std::string> texts() const {
        std::vector<std::string> texts;
        // Returns copies of the messages so a caller can keep them after this object, and with it
        // the interception, has ended.
        for (int i = 0; i < results_.size(); ++i) texts.push_back(results_.GetTestPartResult(i).message());
        return texts;
    }

private:
    ::testing::TestPartResultArray results_;
    ::testing::ScopedFakeTestPartResultReporter reporter_;
};

// GetHandleInformation fails for a handle that is no longer open in this process, which makes this
// a probe for whether an owner closed its handle.
bool IsOpenKernelHandle(HANDLE handle) {
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != FALSE;
}

// ---- Owners

TEST(Handles, GdiObjectOwnsMovesAndDeletesOnce) {
    // Created raw so its value can still be checked after every owner has gone.
    HBRUSH raw = CreateSolidBrush(RGB(1, 2, 3));
    {
        platform::GdiObject<HBRUSH> first(raw);
        platform::GdiObject<HBRUSH> second(std::move(first));
        // The moved-from owner converts to false: the move took the handle instead of sharing it,
        // so only one owner will delete it.
        EXPECT_FALSE(first);
        EXPECT_EQ(raw, second.get());
        platform::GdiObject<HBRUSH> third;
        third = std::move(second);
        EXPECT_EQ(raw, third.get());
        EXPECT_EQ(static_cast<DWORD>(OBJ_BRUSH), GetObjectType(raw));
    }
    // GetObjectType returns 0 for a deleted object; the single delete came from third's
    // destructor, first and second being empty by then.
    EXPECT_EQ(0u, GetObjectType(raw));
}

TEST(Handles, KernelHandleTakesNullAndInvalidAsNoneAndClosesTheRest) {
    EXPECT_FALSE(platform::KernelHandle());
    // Null and INVALID_HANDLE_VALUE both count as no handle, since kernel APIs return one or the
    // other on failure.
    EXPECT_FALSE(platform::KernelHandle(INVALID_HANDLE_VALUE));
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    {
        platform::KernelHandle owner(event);
        EXPECT_TRUE(owner);
        EXPECT_TRUE(IsOpenKernelHandle(event));
    }
    EXPECT_FALSE(IsOpenKernelHandle(event));

    platform::KernelHandle received;
    // receive() gives the API the address of the owner's own slot to write into. The
    // current-process pseudo-handle is duplicated into a real handle that must be closed.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), received.receive(), 0,
                                FALSE, DUPLICATE_SAME_ACCESS));
    const HANDLE copy = received.get();
    // reset() with no argument closes the held handle; copy keeps the raw value only for the check
    // below.
    received.reset();
    EXPECT_FALSE(IsOpenKernelHandle(copy));
}

TEST(Handles, RegKeyClosesTheKey) {
    platform::RegKey key;
    // HKEY_CURRENT_USER\Software exists for every user, so the open itself is not what is under
    // test.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, key.receive()));
    const HKEY raw = key.get();
    key.reset();
    DWORD subKeys = 0;
    // A query on the old HKEY fails, which shows reset() closed the key and did not just forget
    // it.
    EXPECT_NE(ERROR_SUCCESS, RegQueryInfoKeyW(raw, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, nullptr));
}

TEST(Handles, ModuleFreesTheLibraryItLoaded) {
    // A library nothing else of this program loads.
    const wchar_t name[] = L"cabinet.dll";
    // Were the library already loaded, FreeLibrary would only drop a reference and the final check
    // could not see the owner's release.
    ASSERT_EQ(nullptr, GetModuleHandleW(name)) << "the test needs a library that is not loaded yet";
    {
        platform::Module first(LoadLibraryW(name));
        ASSERT_TRUE(first);
        platform::Module second(std::move(first));
        EXPECT_FALSE(first);
        // A module handle is its base address, so the moved owner holds exactly what the loader
        // reports.
        EXPECT_EQ(second.get(), GetModuleHandleW(name));
    }
    // One LoadLibraryW, held only by second, so its single FreeLibrary unloads the library.
    EXPECT_EQ(nullptr, GetModuleHandleW(name));
}

std::string UniqueMutexName(const char* what) {
    // The process id keeps parallel runs of the test binary apart; the what argument keeps the
    // tests of one run apart.
    return "KorvaneHandlesTest-" + std::string(what) + "-" + std::to_string(GetCurrentProcessId());
}

// The other thread's wait: true when it got the mutex (and gave it back).
bool OtherThreadGets(HANDLE mutex) {
    bool got = false;
    // A mutex belongs to a thread, and the owner's own wait would succeed recursively, so the
    // probe runs on another thread; timeout 0 makes it a poll.
    std::thread other([&] {
        got = WaitForSingleObject(mutex, 0) == WAIT_OBJECT_0;
        // Released before the thread ends, so the mutex is not left abandoned.
        if (got) ReleaseMutex(mutex);
    });
    other.join();
    return got;
}

TEST(Handles, NamedMutexTellsNewFromExistingAndClosesItsHandle) {
    using Outcome = platform::NamedMutex::Outcome;
    const std::string name = UniqueMutexName("outcome");
    {
        platform::NamedMutex first;
        // New name with initialOwner true: the creating thread now holds the mutex.
        ASSERT_EQ(Outcome::created, first.Create(name.c_str(), true));
        EXPECT_FALSE(OtherThreadGets(first.get())) << "made new with initialOwner: this thread holds it";
        platform::NamedMutex second;
        // An existing name still yields a handle, but the outcome tells the caller it did not
        // create the mutex and so does not hold it.
        EXPECT_EQ(Outcome::existed, second.Create(name.c_str(), true));
        EXPECT_TRUE(second);
        second.reset();
        EXPECT_FALSE(second);
        // Resetting second left first open: each owner closes only its own handle.
        EXPECT_TRUE(IsOpenKernelHandle(first.get()));
    }
    // The last handle has gone, and with it the name.
    EXPECT_EQ(nullptr, OpenMutexA(SYNCHRONIZE, FALSE, name.c_str()));

    platform::NamedMutex free;
    // Created without initial ownership, so another thread can take it at once.
    ASSERT_EQ(Outcome::created, free.Create(name.c_str(), false));
    EXPECT_TRUE(OtherThreadGets(free.get()));
}

TEST(Handles, NamedMutexFailsOnANameOfAnotherKind) {
    const std::string name = UniqueMutexName("event");
    // The named event occupies the name, and kernel object names share one namespace, so the mutex
    // create on it fails.
    const platform::KernelHandle event(CreateEventA(nullptr, TRUE, FALSE, name.c_str()));
    ASSERT_TRUE(event);
    platform::NamedMutex mutex;
    EXPECT_EQ(platform::NamedMutex::Outcome::failed, mutex.Create(name.c_str(), true));
    EXPECT_FALSE(mutex);
}

TEST(Handles, NamedMutexLeftToTheProcessStaysOpen) {
    const std::string name = UniqueMutexName("left");
    HANDLE raw = nullptr;
    {
        platform::NamedMutex mutex;
        ASSERT_EQ(platform::NamedMutex::Outcome::created, mutex.Create(name.c_str(), true));
        raw = mutex.get();
        // LeaveToProcess drops the owner's claim without closing, so the handle lives on past the
        // owner's end.
        mutex.LeaveToProcess();
        EXPECT_FALSE(mutex);
    }
    EXPECT_TRUE(IsOpenKernelHandle(raw));
    const platform::KernelHandle opened(OpenMutexA(SYNCHRONIZE, FALSE, name.c_str()));
    EXPECT_TRUE(opened);
    // Closed by hand so the mutex does not outlive this test.
    CloseHandle(raw);
}

// Counts references without ever deleting itself, so the test can read references even after it
// reaches zero.
class CountedUnknown : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    // Starts at 1, as if the caller had been handed one reference already.
    ULONG references = 1;
};

TEST(Handles, ComPtrReleasesItsReferenceAndOutReleasesTheOldOneFirst) {
    CountedUnknown first;
    CountedUnknown second;
    {
        // Each out() releases the pointer already held before handing out its slot, and neither
        // assignment adds a reference. So the second out() drops first from 1 to 0.
        platform::ComPtr<IUnknown> pointer;
        *pointer.out() = &first;
        *pointer.out() = &second;
        EXPECT_EQ(0u, first.references);
        platform::ComPtr<IUnknown> moved(std::move(pointer));
        EXPECT_EQ(&second, moved.get());
        // The move transfers the reference without an AddRef, so second still counts one.
        EXPECT_EQ(1u, second.references);
    }
    EXPECT_EQ(0u, second.references);
}

TEST(Handles, MemoryDcPutsItsStockBitmapBackAndSelectedObjectRestores) {
    // Both outlive the DC below, so that its deselection at end can be checked.
    platform::GdiObject<HBITMAP> bitmap(CreateBitmap(2, 2, 1, 32, nullptr));
    platform::GdiObject<HBRUSH> brush(CreateSolidBrush(RGB(9, 9, 9)));
    {
        platform::MemoryDC dc(nullptr);
        ASSERT_TRUE(dc);
        // A fresh memory DC holds stock objects; they are recorded to check that they are put
        // back.
        const HGDIOBJ stockBitmap = GetCurrentObject(dc.get(), OBJ_BITMAP);
        const HGDIOBJ stockBrush = GetCurrentObject(dc.get(), OBJ_BRUSH);
        dc.SelectBitmap(bitmap.get());
        EXPECT_EQ(bitmap.get(), GetCurrentObject(dc.get(), OBJ_BITMAP));
        {
            platform::SelectedObject selected(dc.get(), brush.get());
            EXPECT_TRUE(selected);
            EXPECT_EQ(brush.get(), GetCurrentObject(dc.get(), OBJ_BRUSH));
        }
        EXPECT_EQ(stockBrush, GetCurrentObject(dc.get(), OBJ_BRUSH));
        // Selecting null puts the stock bitmap back instead of selecting nothing.
        dc.SelectBitmap(nullptr);
        EXPECT_EQ(stockBitmap, GetCurrentObject(dc.get(), OBJ_BITMAP));
        // Left selected on purpose: the DC's end must deselect it.
        dc.SelectBitmap(bitmap.get());
    }
    // Deselected by the DC's end: another DC can take it now.
    platform::MemoryDC other(nullptr);
    // A bitmap can be in only one DC at a time, so SelectObject would return null had the first DC
    // kept it.
    EXPECT_NE(nullptr, SelectObject(other.get(), bitmap.get()));
    // Deselected before other and bitmap end.
    other.SelectBitmap(nullptr);
}

TEST(Handles, DcPlacementMovesOriginAndClipAndPutsBothBack) {
    platform::MemoryDC dc(nullptr);
    platform::GdiObject<HBITMAP> bitmap(CreateBitmap(50, 50, 1, 32, nullptr));
    dc.SelectBitmap(bitmap.get());
    // A starting origin of (2, 3) shows the placement adds to the current origin instead of
    // replacing it.
    SetViewportOrgEx(dc.get(), 2, 3, nullptr);
    const struct {
        const char* name;
        bool withClip;
    } cases[] = {{"no clip before", false}, {"a clip before", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::GdiObject<HRGN> before(CreateRectRgn(0, 0, 20, 40));
        SelectClipRgn(dc.get(), c.withClip ? before.get() : nullptr);
        {
            // Box of 30x30 at (10, 5): the origin becomes (2+10, 3+5) = (12, 8), and the clip is
            // limited to the box.
            const platform::DcPlacement placement(dc.get(), 10, 5, 30, 30);
            POINT origin = {};
            GetViewportOrgEx(dc.get(), &origin);
            EXPECT_EQ(12, origin.x);
            EXPECT_EQ(8, origin.y);
            RECT box = {};
            GetClipBox(dc.get(), &box);  // logical: moved by the new origin
            EXPECT_EQ(0, box.left);
            EXPECT_EQ(0, box.top);
            // The earlier clip is device (0,0)-(20,40) and the box is device (12,8)-(42,38). Their
            // overlap has right edge 20, which is 20 − 12 = 8 in logical units; with no earlier
            // clip the box alone gives 30.
            EXPECT_EQ(c.withClip ? 8 : 30, box.right);
            EXPECT_EQ(30, box.bottom);
        }
        POINT origin = {};
        GetViewportOrgEx(dc.get(), &origin);
        EXPECT_EQ(2, origin.x);
        EXPECT_EQ(3, origin.y);
        platform::GdiObject<HRGN> after(CreateRectRgn(0, 0, 0, 0));
        // GetClipRgn returns 0 when the DC has no clip region and 1 when it copied one, so the
        // no-clip case must come back with no clip at all, not with the box.
        EXPECT_EQ(c.withClip ? 1 : 0, GetClipRgn(dc.get(), after.get()));
        if (c.withClip) {
            EXPECT_TRUE(EqualRgn(before.get(), after.get()));
        }
    }
    // bitmap was declared after dc and is destroyed first, so it is deselected here while the DC
    // still exists.
    SelectClipRgn(dc.get(), nullptr);
    dc.SelectBitmap(nullptr);
}

// ---- Accounting (test builds)

TEST(HandleAccounting, CountsLiveObjectsAndMemoryDcsByKind) {
    if (!platform::handles::kAccounting) GTEST_SKIP() << "a build without accounting";
    // Counts are compared with their values at entry, since other live objects may already be
    // counted.
    const long brushes = LiveCount(Kind::brush);
    const long regions = LiveCount(Kind::region);
    const long dcs = LiveCount(Kind::memoryDC);
    {
        platform::GdiObject<HBRUSH> brush(CreateSolidBrush(RGB(1, 1, 1)));
        platform::GdiObject<HRGN> region(CreateRectRgn(0, 0, 1, 1));
        platform::MemoryDC dc(nullptr);
        // Moving the brush transfers its record; a count of two or zero would mean the move added
        // or dropped one.
        platform::GdiObject<HBRUSH> moved(std::move(brush));  // still one
        EXPECT_EQ(brushes + 1, LiveCount(Kind::brush));
        EXPECT_EQ(regions + 1, LiveCount(Kind::region));
        EXPECT_EQ(dcs + 1, LiveCount(Kind::memoryDC));
    }
    EXPECT_EQ(brushes, LiveCount(Kind::brush));
    EXPECT_EQ(regions, LiveCount(Kind::region));
    EXPECT_EQ(dcs, LiveCount(Kind::memoryDC));

    // Given away and deleted elsewhere: no longer live once looked at again.
    HBRUSH given = platform::GdiObject<HBRUSH>(CreateSolidBrush(RGB(2, 2, 2))).release();
    // release() gives the handle away without removing it from the count.
    EXPECT_EQ(brushes + 1, LiveCount(Kind::brush));
    DeleteObject(given);
    // After DropVanished the brush deleted behind the layer's back is no longer counted.
    platform::handles::DropVanished();
    EXPECT_EQ(brushes, LiveCount(Kind::brush));
}

TEST(HandleAccounting, DeletingAnObjectStillSelectedIntoAKnownDcFails) {
    if (!platform::handles::kAccounting) GTEST_SKIP() << "a build without accounting";
    const struct {
        const char* name;
        bool borrowed;  // the DC is someone else's, borrowed meanwhile
    } cases[] = {{"own memory DC", false}, {"borrowed DC", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made outside any owner so both cases share the same cleanup; in the own case it is used
        // only for the final DeleteDC.
        HDC raw = CreateCompatibleDC(nullptr);
        platform::MemoryDC own;
        platform::BorrowedDC borrowed;
        HDC dc = raw;
        if (c.borrowed) {
            borrowed.reset(raw);
        } else {
            ASSERT_TRUE(own.Create());
            dc = own.get();
        }
        const HGDIOBJ stock = GetCurrentObject(dc, OBJ_BRUSH);
        platform::GdiObject<HBRUSH> brush(CreateSolidBrush(RGB(3, 3, 3)));
        // Selected raw, without SelectedObject, so the brush is still in the DC when it is
        // deleted.
        SelectObject(dc, brush.get());
        std::vector<std::string> texts;
        {
            Failures failures;
            // The delete must report exactly one failure, caught by failures only inside this
            // block.
            brush.reset();
            texts = failures.texts();
        }
        EXPECT_THAT(texts, ::testing::ElementsAre(::testing::HasSubstr("deleting a brush that is still selected")));
        // The stock brush goes back and the borrow ends before the raw DC is deleted.
        SelectObject(dc, stock);
        borrowed.reset();
        DeleteDC(raw);
    }

    // Put out first: no failure.
    platform::MemoryDC dc(nullptr);
    platform::GdiObject<HBRUSH> brush(CreateSolidBrush(RGB(4, 4, 4)));
    Failures failures;
    {
        // SelectedObject puts the old brush back on leaving, so the later delete finds the brush
        // in no DC.
        platform::SelectedObject selected(dc.get(), brush.get());
    }
    brush.reset();
    EXPECT_TRUE(failures.texts().empty());
}

}  // namespace
