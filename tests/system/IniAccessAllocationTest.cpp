// The reader's open reports an allocation failure as false. To make the
// scratch buffer's allocation fail, this program's array new can be told to
// refuse the next block of a given size on the calling thread; unarmed it is
// the ordinary allocation.
#include <gtest/gtest.h>

#include <cstddef>
#include <new>

#include "support/TestSupport.h"
#include "system/IniAccess.h"

namespace {
thread_local std::size_t refusedArraySize = 0;
}  // namespace

void* operator new[](std::size_t size) {
    if (refusedArraySize != 0 && size == refusedArraySize) {
        refusedArraySize = 0;
        throw std::bad_alloc();
    }
    return ::operator new(size);
}

namespace {

TEST(IniAccessor, FailedAllocationLeavesTheReaderClosed) {
    testsupport::TempDir dir;
    const std::string path = dir / "a.ini";
    ASSERT_TRUE(testsupport::WriteFileBytes(path, "[S]\r\nK=value\r\n"));

    vq::IniAccessor reader;
    refusedArraySize = 128;
    EXPECT_FALSE(reader.Open(path.c_str()));
    refusedArraySize = 0;
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(0u, reader.BufferSize());

    // Closed, so it may be opened again.
    ASSERT_TRUE(reader.Open(path.c_str()));
    std::string out;
    reader.ReadString("S", "K", "", out);
    EXPECT_EQ("value", out);
}

// A refused enlargement leaves the reader with its old block and size, so a
// later read never writes past the block.
TEST(IniAccessor, FailedEnlargementKeepsBlockAndSizeTogether) {
    testsupport::TempDir dir;
    const std::string path = dir / "a.ini";
    ASSERT_TRUE(testsupport::WriteFileBytes(path, "[S]\r\nLong=" + std::string(200, 'x') + "\r\nShort=abc\r\n"));

    vq::IniAccessor reader;
    ASSERT_TRUE(reader.Open(path.c_str()));
    std::string out = "stale";
    refusedArraySize = 256;
    EXPECT_THROW(reader.ReadString("S", "Long", "", out), std::bad_alloc);
    refusedArraySize = 0;
    EXPECT_EQ("stale", out);
    EXPECT_TRUE(reader.IsOpen());
    EXPECT_EQ(128u, reader.BufferSize());

    reader.ReadString("S", "Short", "", out);
    EXPECT_EQ("abc", out);
    reader.ReadString("S", "Long", "", out);
    EXPECT_EQ(std::string(200, 'x'), out);
}

}  // namespace
